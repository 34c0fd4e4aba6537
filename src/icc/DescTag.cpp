#include "icc/DescTag.h"

#include <algorithm>

#include "icc/ByteOrder.h"

namespace vellicor {

std::vector<uint8_t> BuildDescTag(std::string_view name) {
    const size_t n = name.size();
    const size_t rounded = (91 + n + 3) / 4 * 4;
    std::vector<uint8_t> tag(rounded, 0);
    const uint32_t signature = IccSignature("desc");
    StoreBe32(tag, 0, signature);
    StoreBe32(tag, 8, static_cast<uint32_t>(n + 1));
    std::copy(name.begin(), name.end(), tag.begin() + 12);
    // Unicode language code and count, ScriptCode code and count stay zero.
    const size_t mac = 24 + n;
    const size_t macBytes = std::min<size_t>(n, 66);
    std::copy_n(name.begin(), macBytes, tag.begin() + static_cast<long>(mac));
    return tag;
}

void SetProfileDateTimeFrom(IccProfile* profile, const std::tm& local) {
    profile->dateTime = {
        static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
        static_cast<uint16_t>(local.tm_mday),        static_cast<uint16_t>(local.tm_hour),
        static_cast<uint16_t>(local.tm_min),         static_cast<uint16_t>(local.tm_sec)};
}

void SetProfileDateTime(IccProfile* profile) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SetProfileDateTimeFrom(profile, local);
}

}  // namespace vellicor
