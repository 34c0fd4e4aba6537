#include "icc/DescTag.h"

#include <algorithm>

#include "icc/ByteOrder.h"

namespace vellicor {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The code point of the UTF-8 sequence at `at`, advancing `at`; false when it is not one.
bool NextUtf8(std::string_view text, size_t* at, uint32_t* code) {
    // Going through unsigned char keeps bytes from 0x80 up from turning negative where char is
    // signed. The caller must make sure that the position is inside the text.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    size_t length = 0;
    uint32_t value = 0;
    if (lead < 0x80) {
        *code = lead;
        ++*at;
        return true;
    }
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and 0xF5 and above would pass
    // 0x10FFFF, so neither is accepted as a lead byte.
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        value = lead & 0x07;
    } else {
        return false;
    }
    if (*at + length > text.size()) {
        return false;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(*at + i);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Each length has a smallest value it may carry, so a character has just one accepted
    // encoding: E0 80 80 decodes to 0 and is refused. Surrogate values are refused too, since they
    // are halves of UTF-16 pairs and not characters. The position and code are written only after
    // these checks.
    const uint32_t shortest = length == 2 ? 0x80 : (length == 3 ? 0x800 : 0x10000);
    if (value < shortest || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
        return false;
    }
    *code = value;
    *at += length;
    return true;
}

// What ASCII shows of U+00A0 .. U+017F: the letter without its accent, or a spelling.
constexpr const char* kLatinInAscii[] = {
    " ",   "!",   "c",  "GBP", "?",  "JPY", "|", "S", "\"", "(C)", "a",  "<<", "-",  "-",   "(R)",
    "-",   "deg", "+-", "2",   "3",  "'",   "u", "P", ".",  ",",   "1",  "o",  ">>", "1/4", "1/2",
    "3/4", "?",   "A",  "A",   "A",  "A",   "A", "A", "AE", "C",   "E",  "E",  "E",  "E",   "I",
    "I",   "I",   "I",  "D",   "N",  "O",   "O", "O", "O",  "O",   "x",  "O",  "U",  "U",   "U",
    "U",   "Y",   "Th", "ss",  "a",  "a",   "a", "a", "a",  "a",   "ae", "c",  "e",  "e",   "e",
    "e",   "i",   "i",  "i",   "i",  "d",   "n", "o", "o",  "o",   "o",  "o",  "/",  "o",   "u",
    "u",   "u",   "u",  "y",   "th", "y",   "A", "a", "A",  "a",   "A",  "a",  "C",  "c",   "C",
    "c",   "C",   "c",  "C",   "c",  "D",   "d", "D", "d",  "E",   "e",  "E",  "e",  "E",   "e",
    "E",   "e",   "E",  "e",   "G",  "g",   "G", "g", "G",  "g",   "G",  "g",  "H",  "h",   "H",
    "h",   "I",   "i",  "I",   "i",  "I",   "i", "I", "i",  "I",   "i",  "IJ", "ij", "J",   "j",
    "K",   "k",   "k",  "L",   "l",  "L",   "l", "L", "l",  "L",   "l",  "L",  "l",  "N",   "n",
    "N",   "n",   "N",  "n",   "'n", "N",   "n", "O", "o",  "O",   "o",  "O",  "o",  "OE",  "oe",
    "R",   "r",   "R",  "r",   "R",  "r",   "S", "s", "S",  "s",   "S",  "s",  "S",  "s",   "T",
    "t",   "T",   "t",  "T",   "t",  "U",   "u", "U", "u",  "U",   "u",  "U",  "u",  "U",   "u",
    "U",   "u",   "W",  "w",   "Y",  "y",   "Y", "Z", "z",  "Z",   "z",  "Z",  "z",  "s",
};
constexpr uint32_t kLatinFirst = 0xA0;

std::string_view AsciiOf(uint32_t code) {
    if (code < 0x80) {
        return {};  // itself
    }
    if (code >= kLatinFirst && code < kLatinFirst + std::size(kLatinInAscii)) {
        return kLatinInAscii[code - kLatinFirst];
    }
    switch (code) {
        case 0x2018:
        case 0x2019:
        case 0x201A:
            return "'";
        case 0x201C:
        case 0x201D:
        case 0x201E:
            return "\"";
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
            return "-";
        case 0x2026:
            return "...";
        case 0x20AC:
            return "EUR";
        default:
            return "?";
    }
}

// The code points of a name given as UTF-8; bytes that are not UTF-8 stand for themselves
// (as in ISO 8859-1).
std::vector<uint32_t> CodePoints(std::string_view name) {
    std::vector<uint32_t> codes;
    for (size_t at = 0; at < name.size();) {
        uint32_t code = 0;
        if (!NextUtf8(name, &at, &code)) {
            codes.clear();
            for (const char c : name) {
                codes.push_back(static_cast<unsigned char>(c));
            }
            break;
        }
        codes.push_back(code);
    }
    return codes;
}

}  // namespace

std::string NameToAscii(std::string_view name) {
    if (IsAscii(name)) {
        return std::string(name);
    }
    std::string ascii;
    for (const uint32_t code : CodePoints(name)) {
        const std::string_view shown = AsciiOf(code);
        if (code < 0x80) {
            ascii.push_back(static_cast<char>(code));
        } else {
            ascii.append(shown);
        }
    }
    return ascii;
}

std::vector<uint16_t> NameToUtf16(std::string_view name) {
    std::vector<uint16_t> units;
    for (const uint32_t code : CodePoints(name)) {
        if (code >= 0x10000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(code));
        }
    }
    return units;
}

std::vector<uint8_t> BuildDescTag(std::string_view name) {
    // The ASCII part holds 7-bit ASCII only. Other programs show the Unicode description
    // when there is one; a name that ASCII cannot carry goes there whole, with its
    // terminating zero, and its ASCII rendering into the ASCII part.
    const std::string ascii = NameToAscii(name);
    const size_t n = ascii.size();
    std::vector<uint16_t> unicode;
    if (!IsAscii(name)) {
        unicode = NameToUtf16(name);
        unicode.push_back(0);
    }
    const size_t unicodeBytes = 2 * unicode.size();
    const size_t rounded = (91 + n + unicodeBytes + 3) / 4 * 4;
    std::vector<uint8_t> tag(rounded, 0);
    const uint32_t signature = IccSignature("desc");
    StoreBe32(tag, 0, signature);
    StoreBe32(tag, 8, static_cast<uint32_t>(n + 1));
    std::copy(ascii.begin(), ascii.end(), tag.begin() + 12);
    // The Unicode language code stays zero.
    StoreBe32(tag, 17 + n, static_cast<uint32_t>(unicode.size()));
    for (size_t i = 0; i < unicode.size(); ++i) {
        StoreBe16(tag, 21 + n + 2 * i, unicode[i]);
    }
    // ScriptCode code and count stay zero.
    const size_t mac = 24 + n + unicodeBytes;
    const size_t macBytes = std::min<size_t>(n, 66);
    std::copy_n(ascii.begin(), macBytes, tag.begin() + static_cast<long>(mac));
    return tag;
}

std::vector<uint8_t> BuildMlucDescTag(std::string_view name) {
    const std::vector<uint16_t> text = NameToUtf16(name);
    // Text follows the 16-byte head and the single 12-byte record. The offset counts from the
    // start of the tag, and the length is in bytes, with no terminator.
    constexpr size_t kTextOffset = 28;
    const size_t length = 2 * text.size();
    std::vector<uint8_t> tag((kTextOffset + length + 3) / 4 * 4, 0);
    StoreBe32(tag, 0, IccSignature("mluc"));
    StoreBe32(tag, 8, 1);    // one record
    StoreBe32(tag, 12, 12);  // of 12 bytes
    StoreBe16(tag, 16, static_cast<uint16_t>(('e' << 8) | 'n'));
    StoreBe16(tag, 18, static_cast<uint16_t>(('U' << 8) | 'S'));
    StoreBe32(tag, 20, static_cast<uint32_t>(length));
    StoreBe32(tag, 24, kTextOffset);
    for (size_t i = 0; i < text.size(); ++i) {
        StoreBe16(tag, kTextOffset + 2 * i, text[i]);
    }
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

// UTF-16 text of `length` bytes at `offset`, up to its terminating zero, as UTF-8; the caller
// has checked that the range lies inside the tag.
std::string Utf16Text(std::span<const uint8_t> tag, uint64_t offset, uint64_t length) {
    std::string text;
    for (uint64_t at = offset; at + 1 < offset + length; at += 2) {
        uint16_t unit = 0;
        LoadBe16(tag, at, &unit);
        uint32_t code = unit;
        uint16_t low = 0;
        if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < offset + length &&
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

// The Unicode description where there is one, which says more than the ASCII part can;
// otherwise the ASCII part.
std::string TextDescription(std::span<const uint8_t> tag) {
    uint32_t count = 0;
    if (!LoadBe32(tag, 8, &count) || count > tag.size() - 12) {
        return {};
    }
    const uint64_t unicodeAt = uint64_t{12} + count + 4;
    uint32_t units = 0;
    if (LoadBe32(tag, unicodeAt, &units) && units > 0 &&
        uint64_t{units} * 2 <= tag.size() - (unicodeAt + 4)) {
        const std::string unicode = Utf16Text(tag, unicodeAt + 4, uint64_t{units} * 2);
        if (!unicode.empty()) {
            return unicode;
        }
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
    return Utf16Text(tag, offset, length);
}

}  // namespace

std::string ReadDescription(const IccProfile& profile) {
    uint32_t size = 0;
    const uint32_t signature = IccSignature("desc");
    if (!IccFindTag(profile, signature, &size, nullptr) || size < 12) {
        return {};
    }
    std::vector<uint8_t> tag(size);
    if (IccGetTagBytes(profile, signature, 0, size, tag.data()) != kOk) {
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
    // std::tm counts years from 1900 and months from 0, so 124 and 4 become 2024 and 5. The order
    // of the six values is the order in which the header stores them.
    profile->dateTime = {
        static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
        static_cast<uint16_t>(local.tm_mday),        static_cast<uint16_t>(local.tm_hour),
        static_cast<uint16_t>(local.tm_min),         static_cast<uint16_t>(local.tm_sec)};
}

void SetProfileDateTime(IccProfile* profile) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct instead of a shared static one, so another
    // thread's conversion cannot overwrite it.
    localtime_r(&now, &local);
    SetProfileDateTimeFrom(profile, local);
}

}  // namespace vellicor
