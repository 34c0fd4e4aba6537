#include "icc/LutTag.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "icc/ByteOrder.h"
#include "icc/CurveTag.h"
#include "icc/TagTypes.h"

namespace vellicor {
namespace {

constexpr uint32_t kLut8HeadSize = 48;
constexpr uint32_t kLut8TableEntries = 256;
constexpr uint32_t kLut16HeadSize = 52;
constexpr uint32_t kLut16MinEntries = 2;
constexpr uint32_t kLut16MaxEntries = 4096;
constexpr uint32_t kAtoBHeadSize = 32;
constexpr int32_t kDeviceChannels = 4;
constexpr int32_t kPcsChannels = 3;

// Cannot overflow with the values used here: a grid count comes from one byte and ParseLutTag
// admits at most 4 inputs, so the largest result is 255^4 = 4,228,250,625, which leaves ample room
// in 64 bits for the factors for outputs and precision.
uint64_t Power(uint64_t base, int32_t exponent) {
    uint64_t result = 1;
    for (int32_t i = 0; i < exponent; ++i) {
        result *= base;
    }
    return result;
}

bool Fail(std::string* reason, std::string text) {
    *reason = std::move(text);
    return false;
}

// The offset is tested first so that the subtraction cannot wrap. Comparing offset + count with
// the size instead could overflow on large values.
bool Fits(std::span<const uint8_t> tag, uint64_t offset, uint64_t count) {
    return offset <= tag.size() && count <= tag.size() - offset;
}

// Indexes the tag without a bounds check, so the caller must have tested the whole 256-byte range.
ToneCurve Lut8Curve(std::span<const uint8_t> tag, uint64_t offset) {
    std::vector<uint16_t> samples(kLut8TableEntries);
    for (uint32_t i = 0; i < kLut8TableEntries; ++i) {
        samples[i] = tag[offset + i];
    }
    return ToneCurve(std::move(samples), 255);
}

ToneCurve Lut16Curve(std::span<const uint8_t> tag, uint64_t offset, uint32_t entries) {
    std::vector<uint16_t> samples(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        // The result is ignored because ReadLut16 tests the range of all curves before it builds
        // the first one.
        LoadBe16(tag, offset + 2 * uint64_t{i}, &samples[i]);
    }
    return ToneCurve(std::move(samples), 0xFFFF);
}

// Reads `count` curves that start at `offset`, one after the other; `*end` is where the last
// ends.
bool ParseCurveSet(std::span<const uint8_t> tag, uint32_t offset, std::span<ToneCurve> curves,
                   int32_t count, const char* name, uint64_t* end, std::string* reason) {
    uint64_t at = offset;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        uint64_t size = 0;
        std::string why;
        if (!ParseCurveElement(tag, at, &curves[i], &size, &why)) {
            return Fail(reason, std::string("its ") + name + " curves are unreadable: curve " +
                                    std::to_string(i + 1) + ": " + why);
        }
        at += size;
    }
    *end = at;
    return true;
}

// One part of a lutAtoB tag's data, the bytes from `begin` to `end`.
struct Element {
    const char* name;
    uint64_t begin;
    uint64_t end;
};

// Writing the colour table in place must change nothing else, so no two parts may share a
// byte: curves inside the colour table would be rewritten with it.
bool ElementsApart(std::span<const Element> elements, std::string* reason) {
    for (size_t i = 0; i < elements.size(); ++i) {
        for (size_t j = i + 1; j < elements.size(); ++j) {
            const Element& a = elements[i];
            const Element& b = elements[j];
            // The ranges are half-open, so parts that merely touch are apart: B curves starting at
            // 32 follow the header 0 to 32, while B curves starting at 20 overlap it. Two curve
            // sets that share one offset are refused too.
            if (a.begin < b.end && b.begin < a.end) {
                return Fail(reason,
                            std::string("its ") + a.name + " and its " + b.name + " overlap");
            }
        }
    }
    return true;
}

}  // namespace

// ParseLutTag takes its direction from this list: a signature not on it is read as device to Lab.
bool IsPcsToDeviceTag(uint32_t signature) {
    return std::find(kPcsToDeviceTags.begin(), kPcsToDeviceTags.end(), signature) !=
           kPcsToDeviceTags.end();
}

// The parts have no stored offsets; each follows from the sizes before it. With 4 inputs, 3
// outputs and 9 grid points, the colour table starts at 48 + 4 x 256 = 1072 and takes 9^4 x 3 =
// 19683 bytes, so the output curves run from 20755 to 21523. Channel counts and gridPoints must be
// set before the call.
bool ReadLut8(std::span<const uint8_t> tag, LutTag* t, std::string* reason) {
    t->clutPrecision = 1;
    const auto inputs = static_cast<uint32_t>(t->inputChannels);
    const auto outputs = static_cast<uint32_t>(t->outputChannels);
    const uint64_t inputBytes = uint64_t{kLut8TableEntries} * inputs;
    t->clutOffset = kLut8HeadSize + inputBytes;
    t->clutBytes = Power(static_cast<uint64_t>(t->gridPoints), t->inputChannels) * outputs;
    // The input curves end where the colour table starts, so these two tests cover them as well,
    // and the loops below can index freely.
    if (!Fits(tag, t->clutOffset, t->clutBytes) ||
        !Fits(tag, t->clutOffset + t->clutBytes, uint64_t{kLut8TableEntries} * outputs)) {
        return Fail(reason, "its colour table runs past the end of the tag");
    }
    for (size_t i = 0; i < inputs; ++i) {
        t->inputCurves[i] = Lut8Curve(tag, kLut8HeadSize + kLut8TableEntries * i);
    }
    for (size_t o = 0; o < outputs; ++o) {
        t->outputCurves[o] = Lut8Curve(tag, t->clutOffset + t->clutBytes + kLut8TableEntries * o);
    }
    return true;
}

// Same layout as lut8, but with 2-byte values and curve lengths stored in the tag. With 4 inputs
// of 256 entries, the colour table starts at 52 + 256 x 2 x 4 = 2100.
bool ReadLut16(std::span<const uint8_t> tag, LutTag* t, std::string* reason) {
    t->clutPrecision = 2;
    uint16_t inEntries = 0;
    uint16_t outEntries = 0;
    if (!LoadBe16(tag, 48, &inEntries) || !LoadBe16(tag, 50, &outEntries)) {
        return Fail(reason, "the tag is too short");
    }
    if (inEntries < kLut16MinEntries || inEntries > kLut16MaxEntries ||
        outEntries < kLut16MinEntries || outEntries > kLut16MaxEntries) {
        return Fail(reason, "its curves have " + std::to_string(inEntries) + " and " +
                                std::to_string(outEntries) + " entries, not 2 to 4096");
    }
    const auto inputs = static_cast<uint32_t>(t->inputChannels);
    const auto outputs = static_cast<uint32_t>(t->outputChannels);
    const uint64_t inputBytes = uint64_t{inEntries} * 2 * inputs;
    t->clutOffset = kLut16HeadSize + inputBytes;
    t->clutBytes = Power(static_cast<uint64_t>(t->gridPoints), t->inputChannels) * outputs * 2;
    if (!Fits(tag, t->clutOffset, t->clutBytes) ||
        !Fits(tag, t->clutOffset + t->clutBytes, uint64_t{outEntries} * 2 * outputs)) {
        return Fail(reason, "its colour table runs past the end of the tag");
    }
    for (size_t i = 0; i < inputs; ++i) {
        t->inputCurves[i] =
            Lut16Curve(tag, kLut16HeadSize + uint64_t{inEntries} * 2 * i, inEntries);
    }
    for (size_t o = 0; o < outputs; ++o) {
        t->outputCurves[o] = Lut16Curve(
            tag, t->clutOffset + t->clutBytes + uint64_t{outEntries} * 2 * o, outEntries);
    }
    return true;
}

// lutAtoB and lutBtoA share their layout: five offsets, then curves, matrix and colour table
// anywhere in the tag. `deviceToPcs` tells which side the A curves stand on: lutAtoB has A
// curves (device) before the colour table and M curves, matrix and B curves (Lab) after it;
// lutBtoA has B curves, matrix and M curves (Lab) before it and A curves (device) after it.
bool ReadLutAB(std::span<const uint8_t> tag, LutTag* t, bool deviceToPcs, std::string* reason) {
    // An offset of 0 means that the part is absent. Colour table and B curves are required here; M
    // curves, matrix and A curves are optional.
    uint32_t offsetB = 0, offsetMatrix = 0, offsetM = 0, offsetClut = 0, offsetA = 0;
    if (!LoadBe32(tag, 12, &offsetB) || !LoadBe32(tag, 16, &offsetMatrix) ||
        !LoadBe32(tag, 20, &offsetM) || !LoadBe32(tag, 24, &offsetClut) ||
        !LoadBe32(tag, 28, &offsetA)) {
        return Fail(reason, "the tag is too short");
    }
    if (offsetClut == 0) {
        return Fail(reason, "it has no colour table");
    }
    // The colour table has a 20-byte head of its own: grid points per input from byte 0, the
    // precision at byte 16, the values from byte 20. This test must come before the direct
    // indexing below.
    if (!Fits(tag, offsetClut, 20)) {
        return Fail(reason, "its colour table lies outside the tag");
    }
    if (offsetClut < kAtoBHeadSize) {
        return Fail(reason, "its colour table offset " + std::to_string(offsetClut) +
                                " lies inside the tag's header");
    }
    const int32_t inputs = t->inputChannels;
    const int32_t grid = tag[offsetClut];
    // LutTag holds one grid count for all inputs, and the table's size is computed as a power of
    // it, so a grid such as 9, 9, 9, 17 is refused.
    for (int32_t i = 1; i < inputs; ++i) {
        if (tag[offsetClut + static_cast<uint32_t>(i)] != grid) {
            std::string counts;
            for (int32_t j = 0; j < inputs; ++j) {
                counts += (j == 0 ? "" : ", ") +
                          std::to_string(tag[offsetClut + static_cast<uint32_t>(j)]);
            }
            return Fail(reason,
                        "its grid has different numbers of points per input (" + counts + ")");
        }
    }
    t->gridPoints = grid;
    t->clutPrecision = tag[offsetClut + 16];
    if (t->clutPrecision != 1 && t->clutPrecision != 2) {
        return Fail(reason, "its colour table has a precision of " +
                                std::to_string(t->clutPrecision) + " bytes");
    }
    t->clutOffset = uint64_t{offsetClut} + 20;
    t->clutBytes = Power(static_cast<uint64_t>(grid), inputs) *
                   static_cast<uint64_t>(t->outputChannels) *
                   static_cast<uint64_t>(t->clutPrecision);
    if (!Fits(tag, t->clutOffset, t->clutBytes)) {
        return Fail(reason, "its colour table runs past the end of the tag");
    }
    if (offsetB == 0) {
        return Fail(reason, "it has no B curves");
    }
    // Room for the most parts there can be: header, colour table, B curves, M curves, matrix and A
    // curves.
    std::array<Element, 6> elements{};
    size_t count = 0;
    elements[count++] = {"header", 0, kAtoBHeadSize};
    // Starts at the table's head, not at clutOffset, so that a part lying over the grid counts or
    // the precision is also found.
    elements[count++] = {"colour table", offsetClut, t->clutOffset + t->clutBytes};
    // The curves on the Lab side are the table's outputs in lutAtoB, its inputs in lutBtoA.
    const std::span<ToneCurve> bCurves =
        deviceToPcs ? std::span<ToneCurve>(t->outputCurves) : std::span<ToneCurve>(t->inputCurves);
    const std::span<ToneCurve> aCurves =
        deviceToPcs ? std::span<ToneCurve>(t->inputCurves) : std::span<ToneCurve>(t->outputCurves);
    const int32_t aCount = deviceToPcs ? t->inputChannels : t->outputChannels;
    uint64_t end = 0;
    if (!ParseCurveSet(tag, offsetB, bCurves, kPcsChannels, "B", &end, reason)) {
        return false;
    }
    elements[count++] = {"B curves", offsetB, end};
    if (offsetM != 0) {
        t->hasMCurves = true;
        if (!ParseCurveSet(tag, offsetM, t->mCurves, kPcsChannels, "M", &end, reason)) {
            return false;
        }
        elements[count++] = {"M curves", offsetM, end};
    }
    if (offsetMatrix != 0) {
        for (size_t i = 0; i < t->matrix.size(); ++i) {
            uint32_t raw = 0;
            if (!LoadBe32(tag, uint64_t{offsetMatrix} + 4 * i, &raw)) {
                return Fail(reason, "its matrix lies outside the tag");
            }
            // The numbers are signed 16.16 fixed point, so the cast to int32_t must come before
            // the division: 0x00010000 gives 1.0 and 0xFFFF0000 gives -1.0.
            t->matrix[i] = static_cast<int32_t>(raw) / 65536.0;
        }
        // Nine coefficients row by row, then three offsets. An identity matrix changes nothing and
        // is reported as no matrix; the comparison can be exact because dividing by 65536 loses
        // nothing in a double. Its 48 bytes still count in the overlap test.
        const std::array<double, 12> identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        t->hasMatrix = t->matrix != identity;
        elements[count++] = {"matrix", offsetMatrix, uint64_t{offsetMatrix} + 4 * t->matrix.size()};
    }
    if (offsetA != 0) {
        if (!ParseCurveSet(tag, offsetA, aCurves, aCount, "A", &end, reason)) {
            return false;
        }
        elements[count++] = {"A curves", offsetA, end};
    }
    // Runs last because where a curve set ends is known only after parsing it.
    return ElementsApart(std::span(elements).first(count), reason);
}

bool ReadLutAtoB(std::span<const uint8_t> tag, LutTag* table, std::string* reason) {
    return ReadLutAB(tag, table, true, reason);
}

bool ReadLutBtoA(std::span<const uint8_t> tag, LutTag* table, std::string* reason) {
    return ReadLutAB(tag, table, false, reason);
}

int32_t StoreLutColourTable(IccProfile* profile, uint32_t signature, const LutTag& table,
                            std::span<const uint8_t> clut) {
    // A colour table of another size would leave part of the old one, or spoil what follows.
    if (clut.size() != table.clutBytes) {
        return kIccFailed;
    }
    return IccSetTagBytes(profile, signature, table.clutOffset, clut.size(), clut.data());
}

// On failure `*table` may be partly filled and must not be used; `reason` must not be null.
bool ParseLutTag(std::span<const uint8_t> tag, uint32_t signature, LutTag* table,
                 std::string* reason) {
    *table = LutTag{};
    // The type is loaded first, so it is set even when a tag of 4 to 11 bytes is then refused. The
    // size test protects the reads of bytes 8 to 10.
    if (!LoadBe32(tag, 0, &table->type) || tag.size() < 12) {
        return Fail(reason, "the tag is too short");
    }
    table->inputChannels = tag[8];
    table->outputChannels = tag[9];
    const TableHandler* handler = FindHandler<TableHandler>(table->type);
    if (handler == nullptr || !TagMayHold(signature, table->type)) {
        return Fail(reason, "its type '" + TableTypeName(table->type) + "' is not one of " +
                                TypeNamesFor(signature));
    }
    const bool toDevice = IsPcsToDeviceTag(signature);
    const int32_t inputs = toDevice ? kPcsChannels : kDeviceChannels;
    const int32_t outputs = toDevice ? kDeviceChannels : kPcsChannels;
    // The readers use these counts as loop limits over the curve arrays without testing them
    // again, so this check must come before the handler runs.
    if (table->inputChannels != inputs || table->outputChannels != outputs) {
        return Fail(reason, "it has " + std::to_string(table->inputChannels) + " inputs and " +
                                std::to_string(table->outputChannels) + " outputs, not " +
                                (toDevice ? "Lab to CMYK" : "CMYK to Lab"));
    }
    // Final for lut8 and lut16; ReadLutAB replaces it with the count from the colour table's own
    // head.
    table->gridPoints = tag[10];
    if (!handler->read(tag, table, reason)) {
        return false;
    }
    // Tested after the read because only then is the count final for every layout. A grid of 0 or
    // 1 passes the readers' size tests, but has no two points to interpolate between.
    if (table->gridPoints < 2) {
        return Fail(reason, "its grid has " + std::to_string(table->gridPoints) + " points");
    }
    return true;
}

int32_t WriteLutColourTable(IccProfile* profile, uint32_t signature, const LutTag& table,
                            std::span<const uint8_t> clut) {
    const TableHandler* handler = FindHandler<TableHandler>(table.type);
    // A handler without a write function marks a type that can be read but not written.
    if (handler == nullptr || handler->write == nullptr) {
        return kIccFailed;
    }
    return handler->write(profile, signature, table, clut);
}

// Lets a caller change the table without a second buffer. The span points into the profile's
// block, so it must not be used after anything that moves or resizes that block.
std::span<uint8_t> LutColourTableInPlace(IccProfile* profile, uint32_t signature,
                                         const LutTag& table) {
    const std::span<uint8_t> tag = IccTagDataInPlace(profile, signature);
    // Tested again because the profile may have changed since `table` was parsed. A mismatch gives
    // an empty span, which callers must check for.
    if (table.clutOffset > tag.size() || table.clutBytes > tag.size() - table.clutOffset) {
        return {};
    }
    return tag.subspan(table.clutOffset, table.clutBytes);
}

}  // namespace vellicor
