#pragma once
// Every instrument test talks to a fresh simulator and starts from zero instrument state.

#include <gtest/gtest.h>

#include <memory>

#include "instrument/InstrumentControl.h"
#include "instrument/InstrumentDriver.h"
#include "instrument/SimulatedInstrument.h"

namespace vellicor {

class SimulatorFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        auto simulator = std::make_unique<SimulatedInstrument>();
        sim_ = simulator.get();
        SetActiveInstrumentDriver(std::move(simulator));
        instrumentHasButton = 0;
        instrumentMode = 0;
        instrumentDataType = 0;
        SetInstrumentBeepHook({});
    }

    void TearDown() override {
        SetInstrumentBeepHook({});
        SetActiveInstrumentDriver(nullptr);
    }

    SimulatedInstrument* sim_ = nullptr;
};

}  // namespace vellicor
