#include "gui/InstrumentMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>

#include <array>
#include <cstdlib>
#include <string>

#include "instrument/InstrumentDriver.h"
#include "instrument/SimulatedInstrument.h"
#include "instrument/SpotreadInstrument.h"

namespace vellicor {
namespace {

struct DriverItem {
    const char* name;  // as VELLICOR_INSTRUMENT names it
    const char* text;
    const char* objectName;
};

constexpr std::array<DriverItem, 2> kDriverItems = {{
    {kSimulatorDriverName, "Simulated instrument", "instrumentSimulator"},
    {kSpotreadDriverName, "Instrument through ArgyllCMS spotread", "instrumentSpotread"},
}};

bool EnvironmentChooses() {
    const char* named = std::getenv(kInstrumentDriverVariable);
    return named != nullptr && *named != '\0';
}

// The name of the driver in use, from the active driver itself.
std::string ActiveDriverName() {
    InstrumentDriver* driver = ActiveInstrumentDriver();
    if (dynamic_cast<SpotreadInstrument*>(driver) != nullptr) {
        return kSpotreadDriverName;
    }
    return driver != nullptr ? kSimulatorDriverName : "";
}

void Choose(const std::string& name) {
    if (auto driver = CreateInstrumentDriver(name, nullptr)) {
        SetActiveInstrumentDriver(std::move(driver));
    }
}

}  // namespace

void ApplyRememberedInstrument() {
    if (EnvironmentChooses()) {
        return;
    }
    const QString saved = QSettings().value(QString::fromLatin1(kInstrumentSettingKey)).toString();
    for (const DriverItem& item : kDriverItems) {
        if (saved == QString::fromLatin1(item.name) && ActiveDriverName() != item.name) {
            Choose(item.name);
        }
    }
}

void AddInstrumentChoice(QMenu* preference) {
    QMenu* menu = preference->addMenu(QStringLiteral("Instrument"));
    menu->setObjectName(QStringLiteral("menuInstrument"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const DriverItem& item : kDriverItems) {
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setObjectName(QString::fromLatin1(item.objectName));
        action->setCheckable(true);
        group->addAction(action);
        const std::string name = item.name;
        QObject::connect(action, &QAction::triggered, menu, [name] {
            QSettings().setValue(QString::fromLatin1(kInstrumentSettingKey),
                                 QString::fromStdString(name));
            // The choice applies from the next measuring dialog; an open instrument is
            // closed with the driver it belongs to.
            if (ActiveDriverName() != name) {
                Choose(name);
            }
        });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        const std::string active = ActiveDriverName();
        for (size_t i = 0; i < kDriverItems.size(); ++i) {
            menu->actions()
                .at(static_cast<qsizetype>(i))
                ->setChecked(active == kDriverItems[i].name);
        }
    });
}

}  // namespace vellicor
