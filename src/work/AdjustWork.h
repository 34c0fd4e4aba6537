#pragma once
// The adjustment work record: all state of one profile adjustment. The application
// holds one instance in static storage; tests allocate theirs on the heap (it is
// several megabytes). Every core operation receives a pointer to it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "icc/IccProfile.h"

namespace vellicor {

inline constexpr int32_t kModeAccurate = 1;
inline constexpr int32_t kModeQuick = 2;
inline constexpr int32_t kModeSpot = 4;

inline constexpr int kMaxGridPoints = 11;     // the engine's grid model
inline constexpr int kDeltaGridPoints = 24;   // declared capacity of deltaGrid per axis
inline constexpr int kClutCapacity = 45764;   // bytes of one slot's CLUT
inline constexpr int kMeasurementRows = 256;  // rows of each measurement array
inline constexpr int kLutSlotCount = 6;       // slots 0..2 are used
inline constexpr int kTableCount = 3;         // A2B0, A2B1, A2B2
inline constexpr int kPathCapacity = 256;     // path fields, terminating zero included

struct NodeDelta {
    int32_t dL = 0;
    int32_t da = 0;
    int32_t db = 0;
    int32_t reserved = 0;
};

struct LutSlot {
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    int32_t gridPoints = 0;
    std::array<uint8_t, kClutCapacity> clut{};
    // The table's input curves, one per input channel (lut8: 256 entries each), as
    // read from the tag: spot colours are placed on the grid through them.
    std::array<std::array<uint8_t, 256>, 4> inputTables{};
};

// Fills the input curves of a slot with the identity (what a table without shaping has).
void SetIdentityInputTables(LutSlot* slot);

struct SpotEntry {
    std::array<double, 3> targetLab{};
    std::array<double, 3> printerLab{};
    std::array<double, 3> adjustedLab{};
    std::array<double, 3> gain{};
    std::array<int32_t, 4> cmyk{};
    int32_t reduceStrength = 0;
};

using LabRows = std::array<std::array<float, 3>, kMeasurementRows>;
using DeltaGrid =
    std::array<std::array<std::array<std::array<NodeDelta, kDeltaGridPoints>, kDeltaGridPoints>,
                          kDeltaGridPoints>,
               kDeltaGridPoints>;

struct AdjustWork {
    // Head and preferences.
    int32_t adjustMode = 0;
    IccProfile workProfile;
    IccProfile sourceProfile;
    int32_t keepPaperWhite = 0;
    int32_t keepLightness = 0;
    int32_t applySmoothing = 0;
    DeltaGrid deltaGrid{};

    // Accurate mode.
    float accurateLightnessGamma = 0;
    int32_t accuratePatchCount = 0;
    int32_t accurateTargetCount = 0;
    int32_t accuratePrinterCount = 0;
    int32_t accurateAdjustedCount = 0;
    float accurateDeltaA = 0;
    float accurateDeltaB = 0;
    LabRows accurateTargetLab{};
    LabRows accuratePrinterLab{};
    LabRows accurateAdjustedLab{};
    float accurateLightBandHigh = 0;
    float accurateLightBandLow = 0;
    float accurateChromaBandHigh = 0;
    float accurateChromaBandLow = 0;
    int32_t accurateLightBandHighByte = 0;
    int32_t accurateLightBandLowByte = 0;
    int32_t accurateChromaBandHighByte = 0;
    int32_t accurateChromaBandLowByte = 0;

    // Quick mode.
    float quickLightnessGamma = 0;
    float quickLevel = 0;
    float quickHueAngle = 0;
    float quickLightBandHigh = 0;
    float quickLightBandLow = 0;
    float quickChromaBandHigh = 0;
    float quickChromaBandLow = 0;
    int32_t quickLightBandHighByte = 0;
    int32_t quickLightBandLowByte = 0;
    int32_t quickChromaBandHighByte = 0;
    int32_t quickChromaBandLowByte = 0;

    // Spot colour mode.
    int32_t spotCount = 0;
    int32_t spotTargetCount = 0;
    int32_t spotPrinterCount = 0;
    int32_t spotAdjustedCount = 0;
    std::array<SpotEntry, kMeasurementRows> spotEntries{};

    // Tables and paths.
    int32_t currentTable = 0;
    std::array<LutSlot, kLutSlotCount> lutSlots{};
    std::array<char, kPathCapacity> outputPath{};
    std::array<char, kPathCapacity> inputPath{};

    // Why the last failing operation failed (which tag, which offset, which line),
    // so that the window can keep its fixed message and the command line add the cause.
    std::string lastError;
};

// Sets the mode and preferences of a fresh form and clears the measurement counts;
// nothing else is reset. Returns 0.
int32_t InitAdjustWork(AdjustWork* work);

// Copies a path into a fixed path field. Returns false, leaving the field empty,
// when it does not fit (255 bytes and the terminating zero).
bool SetPathField(std::array<char, kPathCapacity>* field, std::string_view path);

}  // namespace vellicor
