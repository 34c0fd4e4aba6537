/*
 * Reads the A2B tag of a CMYK profile into an A2BTable and translates CLUT codes to node values
 * and back. ParseA2BTable reads the fields at the head of the tag, then one parser per type finds
 * the CLUT and fills the curves. NodeCodec keeps a copy of that table and, when no matrix mixes
 * the channels, tabulates the decoded value of each code once. PrepareEncoding has to run before
 * Encode if Encode is to be a look-up; otherwise Encode inverts the curves on each call. Writing
 * back rests on monotone curves and an invertible matrix, which WhyNotInvertible tests and
 * NodeCodec takes for granted.
 */
#include "work/A2BTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "icc/ByteOrder.h"

namespace vellicor {
namespace {

constexpr uint32_t kLut8HeadSize = 48;
constexpr uint32_t kLut8TableEntries = 256;
constexpr uint32_t kLut16HeadSize = 52;
constexpr uint32_t kLut16MinEntries = 2;
constexpr uint32_t kLut16MaxEntries = 4096;
constexpr int32_t kInputs = 4;
constexpr int32_t kOutputs = 3;

// Cannot wrap for a grid count read from one byte: 255^4 * 3 * 2 is about 25 billion, past 32 bits
// but far inside 64.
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

// The offset is compared first so that the subtraction cannot go below zero. Offset and count are
// not added, because their sum could wrap. A count of 0 at the very end of the tag fits.
bool Fits(std::span<const uint8_t> tag, uint64_t offset, uint64_t count) {
    return offset <= tag.size() && count <= tag.size() - offset;
}

// Reads without a bounds check, so the caller must have tested the range. The bytes keep their own
// scale, with 255 as full output, instead of being widened to 16 bits.
ToneCurve Lut8Curve(std::span<const uint8_t> tag, uint64_t offset) {
    std::vector<uint16_t> samples(kLut8TableEntries);
    for (uint32_t i = 0; i < kLut8TableEntries; ++i) {
        samples[i] = tag[offset + i];
    }
    return ToneCurve(std::move(samples), 255);
}

// The caller has already tested that the entries lie inside the tag, which is why the result of
// LoadBe16 is not looked at.
ToneCurve Lut16Curve(std::span<const uint8_t> tag, uint64_t offset, uint32_t entries) {
    std::vector<uint16_t> samples(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        LoadBe16(tag, offset + 2 * uint64_t{i}, &samples[i]);
    }
    return ToneCurve(std::move(samples), 0xFFFF);
}

bool ParseLut8(std::span<const uint8_t> tag, A2BTable* t, std::string* reason) {
    t->clutPrecision = 1;
    t->encoding = LabEncoding::kEightBit;
    const uint64_t inputBytes = uint64_t{kLut8TableEntries} * kInputs;
    // The input tables stand between head and CLUT, so the CLUT starts at 48 + 4 * 256 = 1072. A
    // 17-point grid then takes 17^4 * 3 = 250563 bytes.
    t->clutOffset = kLut8HeadSize + inputBytes;
    t->clutBytes = Power(static_cast<uint64_t>(t->gridPoints), kInputs) * kOutputs;
    // The output tables come last, so these two tests cover the input tables in front of the CLUT
    // as well, and the curve reads below stay inside the tag.
    if (!Fits(tag, t->clutOffset, t->clutBytes) ||
        !Fits(tag, t->clutOffset + t->clutBytes, uint64_t{kLut8TableEntries} * kOutputs)) {
        return Fail(reason, "its colour table runs past the end of the tag");
    }
    for (size_t i = 0; i < t->inputCurves.size(); ++i) {
        t->inputCurves[i] = Lut8Curve(tag, kLut8HeadSize + kLut8TableEntries * i);
    }
    for (size_t o = 0; o < t->outputCurves.size(); ++o) {
        t->outputCurves[o] = Lut8Curve(tag, t->clutOffset + t->clutBytes + kLut8TableEntries * o);
    }
    return true;
}

bool ParseLut16(std::span<const uint8_t> tag, A2BTable* t, std::string* reason) {
    t->clutPrecision = 2;
    t->encoding = LabEncoding::kLegacy16;
    uint16_t inEntries = 0;
    uint16_t outEntries = 0;
    // The two entry counts fill the four bytes between the 48-byte head, which lut8 has too, and
    // the first input curve at 52.
    if (!LoadBe16(tag, 48, &inEntries) || !LoadBe16(tag, 50, &outEntries)) {
        return Fail(reason, "the tag is too short");
    }
    if (inEntries < kLut16MinEntries || inEntries > kLut16MaxEntries ||
        outEntries < kLut16MinEntries || outEntries > kLut16MaxEntries) {
        return Fail(reason, "its curves have " + std::to_string(inEntries) + " and " +
                                std::to_string(outEntries) + " entries, not 2 to 4096");
    }
    const uint64_t inputBytes = uint64_t{inEntries} * 2 * kInputs;
    // With 256 entries per input curve the CLUT starts at 52 + 256 * 2 * 4 = 2100.
    t->clutOffset = kLut16HeadSize + inputBytes;
    t->clutBytes = Power(static_cast<uint64_t>(t->gridPoints), kInputs) * kOutputs * 2;
    if (!Fits(tag, t->clutOffset, t->clutBytes) ||
        !Fits(tag, t->clutOffset + t->clutBytes, uint64_t{outEntries} * 2 * kOutputs)) {
        return Fail(reason, "its colour table runs past the end of the tag");
    }
    for (size_t i = 0; i < t->inputCurves.size(); ++i) {
        t->inputCurves[i] =
            Lut16Curve(tag, kLut16HeadSize + uint64_t{inEntries} * 2 * i, inEntries);
    }
    // Output curves have an entry count of their own, so their stride can differ from that of the
    // input curves.
    for (size_t o = 0; o < t->outputCurves.size(); ++o) {
        t->outputCurves[o] = Lut16Curve(
            tag, t->clutOffset + t->clutBytes + uint64_t{outEntries} * 2 * o, outEntries);
    }
    return true;
}

// Only the first curve of a set has an offset in the tag; each later one is found by adding up the
// sizes ParseCurveElement reports. Curves can differ in length, so they must be parsed in order,
// and the first unreadable one ends the set.
template <size_t kCount>
bool ParseCurveSet(std::span<const uint8_t> tag, uint32_t offset,
                   std::array<ToneCurve, kCount>* out, const char* name, std::string* reason) {
    uint64_t at = offset;
    for (size_t i = 0; i < kCount; ++i) {
        uint64_t size = 0;
        std::string why;
        if (!ParseCurveElement(tag, at, &(*out)[i], &size, &why)) {
            return Fail(reason, std::string("its ") + name + " curves are unreadable: " + why);
        }
        at += size;
    }
    return true;
}

bool ParseLutAtoB(std::span<const uint8_t> tag, A2BTable* t, std::string* reason) {
    t->encoding = LabEncoding::kVersion4;
    // Offsets count from the start of the tag, and 0 stands for an absent part. The CLUT and the B
    // curves are required; M curves, matrix and A curves may be missing.
    uint32_t offsetB = 0, offsetMatrix = 0, offsetM = 0, offsetClut = 0, offsetA = 0;
    if (!LoadBe32(tag, 12, &offsetB) || !LoadBe32(tag, 16, &offsetMatrix) ||
        !LoadBe32(tag, 20, &offsetM) || !LoadBe32(tag, 24, &offsetClut) ||
        !LoadBe32(tag, 28, &offsetA)) {
        return Fail(reason, "the tag is too short");
    }
    if (offsetClut == 0) {
        return Fail(reason, "it has no colour table");
    }
    // The CLUT has a 20-byte head of its own: grid counts from byte 0, the precision at byte 16,
    // the values from byte 20. This test must precede the indexed reads below.
    if (!Fits(tag, offsetClut, 20)) {
        return Fail(reason, "its colour table lies outside the tag");
    }
    const int32_t grid = tag[offsetClut];
    for (int32_t i = 1; i < kInputs; ++i) {
        if (tag[offsetClut + static_cast<uint32_t>(i)] != grid) {
            return Fail(reason, "its grid has different numbers of points per input");
        }
    }
    // Replaces the count ParseA2BTable took from byte 10, which is not where this type keeps its
    // grid.
    t->gridPoints = grid;
    t->clutPrecision = tag[offsetClut + 16];
    if (t->clutPrecision != 1 && t->clutPrecision != 2) {
        return Fail(reason, "its colour table has a precision of " +
                                std::to_string(t->clutPrecision) + " bytes");
    }
    t->clutOffset = uint64_t{offsetClut} + 20;
    t->clutBytes = Power(static_cast<uint64_t>(grid), kInputs) * kOutputs *
                   static_cast<uint64_t>(t->clutPrecision);
    if (!Fits(tag, t->clutOffset, t->clutBytes)) {
        return Fail(reason, "its colour table runs past the end of the tag");
    }
    if (offsetB == 0) {
        return Fail(reason, "it has no B curves");
    }
    if (!ParseCurveSet(tag, offsetB, &t->outputCurves, "B", reason)) {
        return false;
    }
    if (offsetM != 0) {
        t->hasMCurves = true;
        if (!ParseCurveSet(tag, offsetM, &t->mCurves, "M", reason)) {
            return false;
        }
    }
    if (offsetMatrix != 0) {
        for (size_t i = 0; i < t->matrix.size(); ++i) {
            uint32_t raw = 0;
            if (!LoadBe32(tag, uint64_t{offsetMatrix} + 4 * i, &raw)) {
                return Fail(reason, "its matrix lies outside the tag");
            }
            // Signed 16.16 fixed point: the cast restores the sign before the division. 0x00010000
            // gives 1 and 0xFFFF8000 gives -0.5.
            t->matrix[i] = static_cast<int32_t>(raw) / 65536.0;
        }
        // An identity without offsets counts as no matrix, so that NodeCodec can treat the
        // channels separately and use its look-up tables. Comparing exactly is enough, since 0 and
        // 1 have exact 16.16 forms.
        const std::array<double, 12> identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        t->hasMatrix = t->matrix != identity;
    }
    // Without A curves the input curves stay as A2BTable{} made them.
    if (offsetA != 0 && !ParseCurveSet(tag, offsetA, &t->inputCurves, "A", reason)) {
        return false;
    }
    return true;
}

// Covers the 3 x 3 part, stored row by row. The offsets in m[9] to m[11] have no bearing on
// whether the matrix can be inverted.
double Determinant(const std::array<double, 12>& m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

}  // namespace

bool ParseA2BTable(std::span<const uint8_t> tag, A2BTable* table, std::string* reason) {
    *table = A2BTable{};
    // The type is loaded before the length is judged, so a tag of 4 to 11 bytes still leaves its
    // type in the table. Twelve bytes cover the reads at 8, 9 and 10.
    if (!LoadBe32(tag, 0, &table->type) || tag.size() < 12) {
        return Fail(reason, "the tag is too short");
    }
    table->inputChannels = tag[8];
    table->outputChannels = tag[9];
    if (table->type != kLut8Type && table->type != kLut16Type && table->type != kLutAtoBType) {
        return Fail(reason, "its type '" + TableTypeName(table->type) +
                                "' is not one of lut8, lut16 or lutAtoB");
    }
    if (table->inputChannels != kInputs || table->outputChannels != kOutputs) {
        return Fail(reason, "it has " + std::to_string(table->inputChannels) + " inputs and " +
                                std::to_string(table->outputChannels) +
                                " outputs, not CMYK to Lab");
    }
    // Must be set before the parsers run: lut8 and lut16 work out the size of their CLUT from it.
    table->gridPoints = tag[10];
    bool parsed = false;
    switch (table->type) {
        case kLut8Type:
            parsed = ParseLut8(tag, table, reason);
            break;
        case kLut16Type:
            parsed = ParseLut16(tag, table, reason);
            break;
        default:
            parsed = ParseLutAtoB(tag, table, reason);
            break;
    }
    if (!parsed) {
        return false;
    }
    // Tested after the parsers because ParseLutAtoB replaces the count. A count of 0 makes an
    // empty CLUT that passes their range tests, so it is turned down here.
    if (table->gridPoints < 2) {
        return Fail(reason, "its grid has " + std::to_string(table->gridPoints) + " points");
    }
    return true;
}

std::string WhyNotInvertible(const A2BTable& table) {
    const char* outputName = table.type == kLutAtoBType ? "B curve" : "output curve";
    for (size_t i = 0; i < table.outputCurves.size(); ++i) {
        if (!table.outputCurves[i].IsMonotone()) {
            return std::string("its ") + outputName + " " + std::to_string(i + 1) +
                   " is not monotone, so a change cannot be written back";
        }
    }
    if (table.hasMCurves) {
        for (size_t i = 0; i < table.mCurves.size(); ++i) {
            if (!table.mCurves[i].IsMonotone()) {
                return "its M curve " + std::to_string(i + 1) +
                       " is not monotone, so a change cannot be written back";
            }
        }
    }
    // A determinant this close to zero counts as singular, since NodeCodec divides by it to get
    // the inverse Encode needs.
    if (table.hasMatrix && std::fabs(Determinant(table.matrix)) < 1e-9) {
        return "its matrix cannot be inverted, so a change cannot be written back";
    }
    return {};
}

std::string TableTypeName(uint32_t type) {
    switch (type) {
        case kLut8Type:
            return "lut8";
        case kLut16Type:
            return "lut16";
        case kLutAtoBType:
            return "lutAtoB";
        default: {
            std::string name;
            // Takes the highest byte first, the order of the letters in the tag. Bytes outside
            // printable ASCII become '?', so 0x00414243 reads "?ABC".
            for (int shift = 24; shift >= 0; shift -= 8) {
                const char c = static_cast<char>((type >> shift) & 0xFF);
                name.push_back(c >= 0x20 && c < 0x7F ? c : '?');
            }
            return name;
        }
    }
}

// The width of a value follows the table's type, that of a code its precision, and the two can
// differ: a lutAtoB table with 1-byte codes has codes 0..255 but values in the 256 times finer
// units.
NodeCodec::NodeCodec(const A2BTable& table)
    : table_(table),
      valueBytes_(table.type == kLut8Type ? 1 : 2),
      codeMax_(table.clutPrecision == 1 ? 0xFF : 0xFFFF),
      separable_(!table.hasMatrix) {
    // L* 100 is 255 in node units, so 255 * 256 = 65280 in the finer ones, below the 65535 that a
    // and b may reach.
    const int32_t lightnessMax = 255 * (valueBytes_ == 2 ? 256 : 1);
    const int32_t fullMax = valueBytes_ == 2 ? 0xFFFF : 0xFF;
    if (separable_) {
        for (size_t ch = 0; ch < 3; ++ch) {
            decoded_[ch].resize(size_t{codeMax_} + 1);
            for (uint32_t code = 0; code <= codeMax_; ++code) {
                decoded_[ch][code] = FromNormalised(ChannelForward(ch, code));
            }
            // Searches all codes instead of taking the two ends, because a curve may fall as the
            // code rises or may not be monotone.
            const auto [low, high] = std::minmax_element(decoded_[ch].begin(), decoded_[ch].end());
            valueMin_[ch] = *low;
            valueMax_[ch] = *high;
        }
    } else {
        // With a matrix each value depends on all three codes, so no channel has a range of its
        // own and the whole encoding is allowed.
        valueMin_ = {0, 0, 0};
        valueMax_ = {fullMax, fullMax, fullMax};
        // The matrix's inverse, for Encode.
        const auto& m = table_.matrix;
        const double det = Determinant(m);
        // The adjugate divided by the determinant, row by row. The offsets are not part of it;
        // Encode subtracts them beforehand.
        inverse_ = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                    (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                    (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                    (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                    (m[0] * m[4] - m[1] * m[3]) / det};
    }
    // Full output of a lut16 curve decodes to 65535, which lies beyond L* 100, so the top for L is
    // held at 65280.
    valueMax_[0] = std::min(valueMax_[0], lightnessMax);
    for (size_t ch = 0; ch < 3; ++ch) {
        // The cap above can fall below the lowest L a table encodes. With a minimum of 65300 the
        // maximum becomes 65300 too, which keeps the range valid for a clamp.
        valueMax_[ch] = std::max(valueMax_[ch], valueMin_[ch]);
    }
}

// The version 4 encoding puts L* 100 at full scale, hence the factor 257/256: 65280 becomes 65535
// and so 1.0, and the neutral 32768 becomes 32896, or 0x8080.
double NodeCodec::ToNormalised(int32_t value) const {
    switch (table_.encoding) {
        case LabEncoding::kEightBit:
            return value / 255.0;
        case LabEncoding::kLegacy16:
            return value / 65535.0;
        default:
            return value * (257.0 / 256.0) / 65535.0;
    }
}

// Undoes ToNormalised, rounding to the nearest value. Input outside 0..1 is clamped first, so a
// version 4 table decodes to 65280 at most, in a and b as well.
int32_t NodeCodec::FromNormalised(double y) const {
    const double v = std::clamp(y, 0.0, 1.0);
    switch (table_.encoding) {
        case LabEncoding::kEightBit:
            return static_cast<int32_t>(std::lround(v * 255.0));
        case LabEncoding::kLegacy16:
            return static_cast<int32_t>(std::lround(v * 65535.0));
        default:
            return static_cast<int32_t>(std::lround(v * 65535.0 * (256.0 / 257.0)));
    }
}

// Applies the curves in the order M, then B for lutAtoB; without M curves the code is only scaled
// to 0..1. The matrix between them is left out, so this holds for separable tables alone.
double NodeCodec::ChannelForward(size_t channel, uint32_t code) const {
    if (table_.type != kLutAtoBType) {
        return table_.outputCurves[channel].EvaluateCode(code, codeMax_);
    }
    const double m = table_.hasMCurves ? table_.mCurves[channel].EvaluateCode(code, codeMax_)
                                       : static_cast<double>(code) / codeMax_;
    return table_.outputCurves[channel].Evaluate(m);
}

// The clamp keeps the result within 0..codeMax_ even when an inverse overshoots. With codeMax_
// 255, 0.5 gives 127.5 and rounds to 128.
uint32_t NodeCodec::ToCode(double x) const {
    return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * codeMax_));
}

// Undoes ChannelForward from the far end: the output or B curve first, then the M curve.
uint32_t NodeCodec::ChannelInverse(size_t channel, double y) const {
    double x = table_.outputCurves[channel].Invert(y);
    if (table_.type == kLutAtoBType && table_.hasMCurves) {
        x = table_.mCurves[channel].Invert(x);
    }
    return ToCode(x);
}

void NodeCodec::Decode(const std::array<uint32_t, 3>& codes, std::array<int32_t, 3>* values) const {
    if (separable_) {
        for (size_t ch = 0; ch < 3; ++ch) {
            (*values)[ch] = decoded_[ch][std::min(codes[ch], codeMax_)];
        }
        return;
    }
    // The long way for matrix tables: M curves, matrix, B curves. All three M results must be
    // ready before the first row is computed, as each row uses all of them.
    std::array<double, 3> m{};
    for (size_t ch = 0; ch < 3; ++ch) {
        const uint32_t code = std::min(codes[ch], codeMax_);
        m[ch] = table_.hasMCurves ? table_.mCurves[ch].EvaluateCode(code, codeMax_)
                                  : static_cast<double>(code) / codeMax_;
    }
    const auto& k = table_.matrix;
    for (size_t ch = 0; ch < 3; ++ch) {
        // One matrix row plus its offset. The sum can leave 0..1, so it is clamped before it
        // enters the B curve.
        const double v = k[3 * ch] * m[0] + k[3 * ch + 1] * m[1] + k[3 * ch + 2] * m[2] + k[9 + ch];
        (*values)[ch] = FromNormalised(table_.outputCurves[ch].Evaluate(std::clamp(v, 0.0, 1.0)));
    }
}

// Does nothing for matrix tables, where one value alone does not determine a code; Encode computes
// those each time.
void NodeCodec::PrepareEncoding() {
    if (!separable_) {
        return;
    }
    // Decoding is monotone in the code, so one sweep over the codes, in the order of their
    // values, finds for every value the code whose decoded value lies nearest.
    const int32_t top = valueBytes_ == 2 ? 0xFFFF : 0xFF;
    for (size_t ch = 0; ch < 3; ++ch) {
        const std::vector<int32_t>& decoded = decoded_[ch];
        // A falling curve is walked from its last code back, so that valueAt rises with i either
        // way. With codeMax_ 255, i = 0 then means code 255.
        const bool rising = decoded.back() >= decoded.front();
        const auto codeAt = [&](uint32_t i) { return rising ? i : codeMax_ - i; };
        const auto valueAt = [&](uint32_t i) { return decoded[codeAt(i)]; };
        encoded_[ch].resize(static_cast<size_t>(top) + 1);
        uint32_t i = 0;
        for (int32_t v = 0; v <= top; ++v) {
            // i moves only forward over the whole sweep, so the cost is the number of codes plus
            // the number of values, not their product.
            while (i < codeMax_ && valueAt(i + 1) <= v) {
                ++i;
            }
            uint32_t best = i;
            // Picks the nearer neighbour, and the lower one on a tie. Between decoded values 100
            // and 104, 102 keeps the lower code and 103 takes the upper. Values beyond either end
            // of the curve get the code at that end.
            if (i < codeMax_ && std::abs(valueAt(i + 1) - v) < std::abs(valueAt(i) - v)) {
                best = i + 1;
            }
            encoded_[ch][static_cast<size_t>(v)] = codeAt(best);
        }
    }
}

void NodeCodec::Encode(const std::array<int32_t, 3>& values, std::array<uint32_t, 3>* codes) const {
    const int32_t top = valueBytes_ == 2 ? 0xFFFF : 0xFF;
    if (separable_) {
        // The clamp keeps v a valid index. An empty look-up table means PrepareEncoding has not
        // run, and the curves are inverted instead.
        for (size_t ch = 0; ch < 3; ++ch) {
            const int32_t v = std::clamp(values[ch], 0, top);
            (*codes)[ch] = encoded_[ch].empty() ? ChannelInverse(ch, ToNormalised(v))
                                                : encoded_[ch][static_cast<size_t>(v)];
        }
        return;
    }
    std::array<double, 3> v{};
    // Runs Decode backwards: undo the B curves, take off the offsets, then multiply by the
    // inverse. All three must be done before the loop below mixes them.
    for (size_t ch = 0; ch < 3; ++ch) {
        v[ch] = table_.outputCurves[ch].Invert(ToNormalised(std::clamp(values[ch], 0, top))) -
                table_.matrix[9 + ch];
    }
    for (size_t ch = 0; ch < 3; ++ch) {
        double m =
            inverse_[3 * ch] * v[0] + inverse_[3 * ch + 1] * v[1] + inverse_[3 * ch + 2] * v[2];
        // A colour the matrix cannot reach from codes in range lands outside 0..1 and is moved to
        // the edge before the M curve is inverted.
        m = std::clamp(m, 0.0, 1.0);
        if (table_.hasMCurves) {
            m = table_.mCurves[ch].Invert(m);
        }
        (*codes)[ch] = ToCode(m);
    }
}

}  // namespace vellicor
