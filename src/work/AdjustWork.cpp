#include "work/AdjustWork.h"

#include <algorithm>

namespace vellicor {

int32_t InitAdjustWork(AdjustWork* work) {
    work->keepPaperWhite = 1;
    work->keepLightness = 0;
    work->applySmoothing = 0;
    work->adjustMode = kModeQuick;
    work->accuratePatchCount = 0;
    work->accurateTargetCount = 0;
    work->accuratePrinterCount = 0;
    work->accurateAdjustedCount = 0;
    work->spotCount = 0;
    work->spotTargetCount = 0;
    work->spotPrinterCount = 0;
    work->spotAdjustedCount = 0;
    return 0;
}

void SetIdentityInputTables(LutSlot* slot) {
    for (auto& table : slot->inputTables) {
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<uint8_t>(i);
        }
    }
}

bool SetPathField(std::array<char, kPathCapacity>* field, std::string_view path) {
    field->fill('\0');
    if (path.size() >= field->size() || path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::copy(path.begin(), path.end(), field->begin());
    return true;
}

}  // namespace vellicor
