#pragma once
// Every tag type the program reads or writes, one row each: its signature, its name, what reads
// and writes it, and the tags it may stand in. Readers and writers find their type here rather
// than in switches of their own, so that a new type is one row and its functions.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "icc/IccProfile.h"
#include "icc/LutTag.h"
#include "icc/ToneCurve.h"

namespace vellicor {

inline constexpr uint32_t kLut8Type = IccSignature("mft1");
inline constexpr uint32_t kLut16Type = IccSignature("mft2");
inline constexpr uint32_t kLutAtoBType = IccSignature("mAB ");
inline constexpr uint32_t kLutBtoAType = IccSignature("mBA ");
inline constexpr uint32_t kCurveType = IccSignature("curv");
inline constexpr uint32_t kParametricCurveType = IccSignature("para");
inline constexpr uint32_t kTextDescriptionType = IccSignature("desc");
inline constexpr uint32_t kMultiLocalizedUnicodeType = IccSignature("mluc");

// The table tags, by table index (0 perceptual, 1 colorimetric, 2 saturation): the
// device-to-Lab tables the correction adjusts and the Lab-to-device tables that may follow them.
inline constexpr std::array<uint32_t, 3> kDeviceToPcsTags{
    IccSignature("A2B0"), IccSignature("A2B1"), IccSignature("A2B2")};
inline constexpr std::array<uint32_t, 3> kPcsToDeviceTags{
    IccSignature("B2A0"), IccSignature("B2A1"), IccSignature("B2A2")};
inline constexpr std::array<uint32_t, 6> kTableTags{IccSignature("A2B0"), IccSignature("A2B1"),
                                                    IccSignature("A2B2"), IccSignature("B2A0"),
                                                    IccSignature("B2A1"), IccSignature("B2A2")};

// How a table type encodes L*a*b* values (colour/LabEncoding.h converts them; the container
// knows no colour, so it names them only): 8 bits; the legacy 16 bits, L* 100 at 0xFF00 and
// a* 0 at 0x8000; version 4's 16 bits, L* 100 at 0xFFFF and a* 0 at 0x8080.
enum class TableLabEncoding { kNone, kEightBit, kLegacy16, kVersion4 };

// Colour tables: read into their layout once the common header is read (ParseLutTag), and
// written back only by their colour table, in place, since nothing else of a table changes.
struct TableHandler {
    bool (*read)(std::span<const uint8_t> tag, LutTag* table, std::string* reason);
    int32_t (*write)(IccProfile* profile, uint32_t signature, const LutTag& table,
                     std::span<const uint8_t> clut);
};
// Curves, as elements inside a table's data: read at an offset, giving the element's length
// without padding (ParseCurveElement).
struct CurveHandler {
    bool (*read)(std::span<const uint8_t> tag, uint64_t offset, ToneCurve* curve, uint64_t* length,
                 std::string* reason);
};
// Texts, written whole (WriteTextTag).
struct TextHandler {
    std::vector<uint8_t> (*write)(std::string_view text);
};

struct TagType {
    uint32_t signature;
    // How messages name the type; types known by their signature alone give it here.
    const char* name;
    std::variant<TableHandler, CurveHandler, TextHandler> handler;
    // The tags whose data the program reads or writes in this type; none for types that only
    // stand inside other tags' data.
    std::span<const uint32_t> tags;
    // Of a table type: how its values encode L*a*b*.
    TableLabEncoding labEncoding = TableLabEncoding::kNone;
    // The profile versions (major numbers, inclusive) for which a tag is written new in this
    // type; none (both 0) for types never written whole: tables are rewritten in their own.
    uint32_t writtenFromVersion = 0;
    uint32_t writtenToVersion = 0;
};

// The row of a type; null for a type the program does not handle.
const TagType* FindTagType(uint32_t type);

// The handler of a type when it is of that kind; null otherwise.
template <typename Handler>
const Handler* FindHandler(uint32_t type) {
    const TagType* row = FindTagType(type);
    return row == nullptr ? nullptr : std::get_if<Handler>(&row->handler);
}

// Whether tag `signature` may hold data of `type`.
bool TagMayHold(uint32_t signature, uint32_t type);
// The names of the types tag `signature` may hold, for messages: "lut8, lut16 or lutAtoB".
std::string TypeNamesFor(uint32_t signature);
// "lut8", "lut16", "lutAtoB", "lutBtoA" or the type's four letters.
std::string TableTypeName(uint32_t type);

// The type tag `signature` is written in, new, in a profile of `profileVersion` (the header's
// version field); 0 when no type is written whole for that tag and version.
uint32_t TypeToWrite(uint32_t signature, uint32_t profileVersion);
// The Lab encoding of table type `type`; kNone for other types.
TableLabEncoding LabEncodingOfType(uint32_t type);

// `text` as a tag of the text type `type`; empty when `type` is not one.
std::vector<uint8_t> WriteTextTag(uint32_t type, std::string_view text);

}  // namespace vellicor
