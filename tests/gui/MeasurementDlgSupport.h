#pragma once
// Driving the measuring dialogs through the simulated instrument's panel, as a user without
// the hardware does.

#include <QPushButton>
#include <QTest>

#include <memory>

#include "gui/ColourPatch.h"
#include "gui/GuiTestSupport.h"
#include "gui/MeasurementDlg.h"
#include "gui/SimulatorPanel.h"
#include "instrument/InstrumentDriver.h"
#include "instrument/SimulatedInstrument.h"

namespace vellicor::guitest {

// A fresh simulator for each test, so that no press or failure leaks from one to the next.
inline SimulatedInstrument* FreshSimulator() {
    SetActiveInstrumentDriver(std::make_unique<SimulatedInstrument>());
    return ActiveSimulator();
}

// Sets the colour on the panel, presses its button and waits for the dialog's polling to
// measure it (the selection moves on, or the press is taken).
inline void MeasureWithPanel(CMeasurementDlg* dialog, double l, double a, double b) {
    CSimulatorPanel* panel = dialog->SimulatorPanel();
    QVERIFY(panel != nullptr);
    QVERIFY(panel->isVisible());
    panel->SetSampleLab(l, a, b);
    Click(panel, "simPress");
    QTRY_COMPARE_WITH_TIMEOUT(ActiveSimulator()->PendingPresses(), 0, kGuardMs);
}

inline ColourPatch* Patch(QWidget* dialog, int id) {
    return dialog->findChild<ColourPatch*>(QStringLiteral("patch") + QString::number(id));
}

}  // namespace vellicor::guitest
