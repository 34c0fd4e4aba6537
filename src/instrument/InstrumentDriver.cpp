#include "instrument/InstrumentDriver.h"

#include <cstdlib>
#include <utility>

#include "instrument/SimulatedInstrument.h"
#include "instrument/SpotreadInstrument.h"
#include "instrument/TorvexLib.h"

namespace vellicor {
namespace {

struct DriverChoice {
    std::unique_ptr<InstrumentDriver> driver;
    bool chosen = false;
    Failure failure;
};

DriverChoice& Choice() {
    static DriverChoice choice;
    return choice;
}

std::function<void()>& WaitHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

std::function<void()> SetInstrumentWaitHook(std::function<void()> hook) {
    return std::exchange(WaitHook(), std::move(hook));
}

namespace {

bool& WaitCancelled() {
    static bool cancelled = false;
    return cancelled;
}

}  // namespace

void CancelInstrumentWait() {
    WaitCancelled() = true;
}

bool TakeInstrumentWaitCancel() {
    return std::exchange(WaitCancelled(), false);
}

void RunInstrumentWaitHook() {
    if (WaitHook()) {
        WaitHook()();
    }
}

std::unique_ptr<InstrumentDriver> CreateInstrumentDriver(std::string_view name, Failure* failure) {
    if (name.empty() || name == kSimulatorDriverName) {
        return std::make_unique<SimulatedInstrument>();
    }
    if (name == kSpotreadDriverName) {
        return std::make_unique<SpotreadInstrument>();
    }
    Fail(failure, kNoDriverStatus,
         std::string("unknown instrument driver \"") + std::string(name) + "\" in " +
             kInstrumentDriverVariable + " (known drivers: " + kSimulatorDriverName + ", " +
             kSpotreadDriverName + ")");
    return nullptr;
}

InstrumentDriver* ActiveInstrumentDriver() {
    DriverChoice& choice = Choice();
    if (!choice.chosen) {
        choice.chosen = true;
        choice.failure = Failure{};
        const char* name = std::getenv(kInstrumentDriverVariable);
        choice.driver = CreateInstrumentDriver(name != nullptr ? name : "", &choice.failure);
    }
    return choice.driver.get();
}

void SetActiveInstrumentDriver(std::unique_ptr<InstrumentDriver> driver) {
    DriverChoice& choice = Choice();
    choice.chosen = driver != nullptr;
    choice.driver = std::move(driver);
    choice.failure = Failure{};
}

Failure InstrumentDriverFailure() {
    ActiveInstrumentDriver();
    return Choice().failure;
}

}  // namespace vellicor
