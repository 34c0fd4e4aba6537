#pragma once
// The instrument choice of the Preference menu: the simulated instrument or a real one
// through ArgyllCMS spotread. The choice is remembered between runs; VELLICOR_INSTRUMENT,
// when set, wins over it for the run.

#include <QString>

class QMenu;

namespace vellicor {

// Where the choice is kept in the application's settings.
inline constexpr char kInstrumentSettingKey[] = "instrument/driver";

// Makes the remembered driver the active one, unless the environment names one.
void ApplyRememberedInstrument();

// Adds "Instrument" with one checkable item per driver to `preference`.
void AddInstrumentChoice(QMenu* preference);

}  // namespace vellicor
