#pragma once
// What the measurement dialogs keep beside the work record: the corrections and the
// main form read it after the dialogs have closed. The application's session holds one
// of each, and whoever reads it is passed it explicitly.

#include <array>
#include <cstdint>

namespace vellicor {

// Rows the dialogs show. The flag arrays hold as many rows as the record, so that a
// measurement file read outside the dialogs (the command line) can mark all of them.
inline constexpr int kAccurateRows = 3;
inline constexpr int kSpotRows = 10;
inline constexpr int kSheetRows = 256;

struct AccurateSheetState {
    std::array<int32_t, kSheetRows> accurateTargetMeasured{};
    std::array<int32_t, kSheetRows> accuratePrinterMeasured{};
    std::array<int32_t, kSheetRows> accurateAdjustedMeasured{};
    int32_t accurateUseAdjusted = 0;
    int32_t accurateSelectedCell = 0;  // column x 3 + row
};

struct SpotSheetState {
    std::array<int32_t, kSheetRows> spotTargetMeasured{};
    std::array<int32_t, kSheetRows> spotPrinterMeasured{};
    std::array<int32_t, kSheetRows> spotAdjustedMeasured{};
    std::array<int32_t, kSheetRows> spotCmykEntered{};
    int32_t spotUseAdjusted = 0;
    int32_t spotSelectedCell = 0;  // column x 10 + row
};

}  // namespace vellicor
