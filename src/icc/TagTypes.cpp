#include "icc/TagTypes.h"

#include <algorithm>
#include <array>

#include "icc/CurveTag.h"
#include "icc/DescTag.h"

namespace vellicor {
namespace {

constexpr std::array<uint32_t, 3> kDeviceToPcsTags{IccSignature("A2B0"), IccSignature("A2B1"),
                                                   IccSignature("A2B2")};
constexpr std::array<uint32_t, 3> kPcsToDeviceTags{IccSignature("B2A0"), IccSignature("B2A1"),
                                                   IccSignature("B2A2")};
constexpr std::array<uint32_t, 6> kTableTags{IccSignature("A2B0"), IccSignature("A2B1"),
                                             IccSignature("A2B2"), IccSignature("B2A0"),
                                             IccSignature("B2A1"), IccSignature("B2A2")};
constexpr std::array<uint32_t, 1> kDescriptionTags{IccSignature("desc")};

// The order of the tables is the order messages list them in.
constexpr TagType kTagTypes[] = {
    {kLut8Type, "lut8", TableHandler{ReadLut8, StoreLutColourTable}, kTableTags},
    {kLut16Type, "lut16", TableHandler{ReadLut16, StoreLutColourTable}, kTableTags},
    {kLutAtoBType, "lutAtoB", TableHandler{ReadLutAtoB, StoreLutColourTable}, kDeviceToPcsTags},
    {kLutBtoAType, "lutBtoA", TableHandler{ReadLutBtoA, StoreLutColourTable}, kPcsToDeviceTags},
    {kCurveType, "curv", CurveHandler{ReadCurveElement}, {}},
    {kParametricCurveType, "para", CurveHandler{ReadParametricCurveElement}, {}},
    {kTextDescriptionType, "desc", TextHandler{BuildDescTag}, kDescriptionTags},
    {kMultiLocalizedUnicodeType, "mluc", TextHandler{BuildMlucDescTag}, kDescriptionTags},
};

}  // namespace

const TagType* FindTagType(uint32_t type) {
    for (const TagType& row : kTagTypes) {
        if (row.signature == type) {
            return &row;
        }
    }
    return nullptr;
}

bool TagMayHold(uint32_t signature, uint32_t type) {
    const TagType* row = FindTagType(type);
    return row != nullptr &&
           std::find(row->tags.begin(), row->tags.end(), signature) != row->tags.end();
}

std::string TypeNamesFor(uint32_t signature) {
    std::vector<const char*> names;
    for (const TagType& row : kTagTypes) {
        if (TagMayHold(signature, row.signature)) {
            names.push_back(row.name);
        }
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? " or " : ", ";
        }
        text += names[i];
    }
    return text;
}

std::string TableTypeName(uint32_t type) {
    if (const TagType* row = FindTagType(type)) {
        return row->name;
    }
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((type >> shift) & 0xFF);
        name.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return name;
}

std::vector<uint8_t> WriteTextTag(uint32_t type, std::string_view text) {
    const TextHandler* handler = FindHandler<TextHandler>(type);
    return handler == nullptr ? std::vector<uint8_t>{} : handler->write(text);
}

}  // namespace vellicor
