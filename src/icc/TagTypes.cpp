#include "icc/TagTypes.h"

#include <algorithm>
#include <array>

#include "icc/CurveTag.h"
#include "icc/DescTag.h"

namespace vellicor {
namespace {

constexpr std::array<uint32_t, 1> kDescriptionTags{IccSignature("desc")};

constexpr TableLabEncoding kNoLab = TableLabEncoding::kNone;

// The order of the tables is the order messages list them in. Version 4 profiles describe
// themselves in a multiLocalizedUnicodeType; the text description of version 2 is not valid
// there.
constexpr TagType kTagTypes[] = {
    {kLut8Type, "lut8", TableHandler{ReadLut8, StoreLutColourTable}, kTableTags,
     TableLabEncoding::kEightBit},
    {kLut16Type, "lut16", TableHandler{ReadLut16, StoreLutColourTable}, kTableTags,
     TableLabEncoding::kLegacy16},
    {kLutAtoBType, "lutAtoB", TableHandler{ReadLutAtoB, StoreLutColourTable}, kDeviceToPcsTags,
     TableLabEncoding::kVersion4},
    {kLutBtoAType, "lutBtoA", TableHandler{ReadLutBtoA, StoreLutColourTable}, kPcsToDeviceTags,
     TableLabEncoding::kVersion4},
    {kCurveType, "curv", CurveHandler{ReadCurveElement}, {}, kNoLab},
    {kParametricCurveType, "para", CurveHandler{ReadParametricCurveElement}, {}, kNoLab},
    {kTextDescriptionType, "desc", TextHandler{BuildDescTag}, kDescriptionTags, kNoLab, 0, 3},
    {kMultiLocalizedUnicodeType, "mluc", TextHandler{BuildMlucDescTag}, kDescriptionTags, kNoLab, 4,
     0xFF},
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
    return SignatureText(type);
}

uint32_t TypeToWrite(uint32_t signature, uint32_t profileVersion) {
    const uint32_t major = profileVersion >> 24;
    for (const TagType& row : kTagTypes) {
        if (row.writtenToVersion != 0 && major >= row.writtenFromVersion &&
            major <= row.writtenToVersion && TagMayHold(signature, row.signature)) {
            return row.signature;
        }
    }
    return 0;
}

TableLabEncoding LabEncodingOfType(uint32_t type) {
    const TagType* row = FindTagType(type);
    return row == nullptr ? TableLabEncoding::kNone : row->labEncoding;
}

std::vector<uint8_t> WriteTextTag(uint32_t type, std::string_view text) {
    const TextHandler* handler = FindHandler<TextHandler>(type);
    return handler == nullptr ? std::vector<uint8_t>{} : handler->write(text);
}

}  // namespace vellicor
