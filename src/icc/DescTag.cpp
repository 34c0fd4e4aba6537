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

namespace {

void AppendUtf8(std::string* out, uint32_t code) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string TextDescription(std::span<const uint8_t> tag) {
    uint32_t count = 0;
    if (!LoadBe32(tag, 8, &count) || count > tag.size() - 12) {
        return {};
    }
    std::string text(tag.begin() + 12, tag.begin() + 12 + count);
    return text.substr(0, text.find('\0'));
}

std::string MultiLocalizedDescription(std::span<const uint8_t> tag) {
    uint32_t records = 0;
    uint32_t recordSize = 0;
    uint32_t length = 0;
    uint32_t offset = 0;
    if (!LoadBe32(tag, 8, &records) || records == 0 || !LoadBe32(tag, 12, &recordSize) ||
        recordSize < 12 || !LoadBe32(tag, 20, &length) || !LoadBe32(tag, 24, &offset) ||
        offset > tag.size() || length > tag.size() - offset) {
        return {};
    }
    std::string text;
    for (uint64_t at = offset; at + 1 < uint64_t{offset} + length; at += 2) {
        uint16_t unit = 0;
        LoadBe16(tag, at, &unit);
        uint32_t code = unit;
        uint16_t low = 0;
        if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < uint64_t{offset} + length &&
            LoadBe16(tag, at + 2, &low) && low >= 0xDC00 && low < 0xE000) {
            code = 0x10000 + ((uint32_t{unit} - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        if (code == 0) {
            break;
        }
        AppendUtf8(&text, code);
    }
    return text;
}

}  // namespace

std::string ReadDescription(const IccProfile& profile) {
    uint32_t size = 0;
    const uint32_t signature = IccSignature("desc");
    if (!IccFindTag(profile, signature, &size, nullptr) || size < 12) {
        return {};
    }
    std::vector<uint8_t> tag(size);
    if (IccGetTagBytes(profile, signature, 0, size, tag.data()) != kIccOk) {
        return {};
    }
    uint32_t type = 0;
    LoadBe32(tag, 0, &type);
    if (type == IccSignature("desc")) {
        return TextDescription(tag);
    }
    if (type == IccSignature("mluc")) {
        return MultiLocalizedDescription(tag);
    }
    return {};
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
