#pragma once
// What the measurement dialogs keep beside the work record: the corrections and the
// main form read it after the dialogs have closed. The application holds one of
// each and passes it explicitly to whoever reads it.

#include <array>
#include <cstdint>

namespace vellicor {

inline constexpr int kAccurateRows = 3;
inline constexpr int kSpotRows = 10;

struct AccurateSheetState {
    std::array<int32_t, kAccurateRows> accurateTargetMeasured{};
    std::array<int32_t, kAccurateRows> accuratePrinterMeasured{};
    std::array<int32_t, kAccurateRows> accurateAdjustedMeasured{};
    int32_t accurateUseAdjusted = 0;
    int32_t accurateSelectedCell = 0;  // column x 3 + row
};

struct SpotSheetState {
    std::array<int32_t, kSpotRows> spotTargetMeasured{};
    std::array<int32_t, kSpotRows> spotPrinterMeasured{};
    std::array<int32_t, kSpotRows> spotAdjustedMeasured{};
    std::array<int32_t, kSpotRows> spotCmykEntered{};
    int32_t spotUseAdjusted = 0;
    int32_t spotSelectedCell = 0;  // column x 10 + row
};

}  // namespace vellicor
