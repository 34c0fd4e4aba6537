#pragma once
// The table tag types of CMYK printer profiles, lut8 ('mft1'), lut16 ('mft2'), lutAtoB ('mAB ')
// and lutBtoA ('mBA '): where a tag keeps its colour table and curves, and the colour table's
// codes read and written in place. What the codes mean is left to the reader of the layout.
// Device-to-Lab tags (A2B) hold 4 inputs and 3 outputs, Lab-to-device tags (B2A) 3 and 4.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "icc/IccProfile.h"
#include "icc/ToneCurve.h"

namespace vellicor {

struct LutTag {
    uint32_t type = 0;
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    int32_t gridPoints = 0;     // per input; lutAtoB tables must have the same on each
    int32_t clutPrecision = 0;  // bytes per CLUT value: 1 or 2
    uint64_t clutOffset = 0;    // from the start of the tag
    uint64_t clutBytes = 0;
    // Curves past a table's channel count are identities.
    std::array<ToneCurve, 4> inputCurves{};  // input tables, A curves (lutAtoB), B curves (lutBtoA)
    // The three-channel side of lutAtoB and lutBtoA, between the colour table and the Lab
    // curves: after the colour table in lutAtoB, before it in lutBtoA. The matrix is 3 x 3
    // then the offsets.
    bool hasMCurves = false;
    std::array<ToneCurve, 3> mCurves{};
    bool hasMatrix = false;  // a matrix other than the identity without offsets
    std::array<double, 12> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Output tables, B curves (lutAtoB) or A curves (lutBtoA).
    std::array<ToneCurve, 4> outputCurves{};
};

// Whether `signature` is one of the Lab-to-device tags B2A0, B2A1 and B2A2.
bool IsPcsToDeviceTag(uint32_t signature);

// Reads the layout of the table tag `signature` (e.g. 'A2B0') from its data. False, with a
// reason, when the tag is malformed or is not a table of a type that tag may hold, of 4 inputs
// and 3 outputs (A2B) or 3 and 4 (B2A), whose colour table lies inside the tag; whatever was read
// before the fault (type, counts) is left in `table`.
bool ParseLutTag(std::span<const uint8_t> tag, uint32_t signature, LutTag* table,
                 std::string* reason);

// Writes a colour table, in its tag's own codes, back into the profile's tag `signature` whose
// layout is `table`. Returns kOk, or kIccFailed when it is not the size of the layout's colour
// table or does not fit the tag.
int32_t WriteLutColourTable(IccProfile* profile, uint32_t signature, const LutTag& table,
                            std::span<const uint8_t> clut);

// The colour table of the table tag `signature` whose layout is `table`, in the profile's own
// bytes, for its codes to be rewritten where they lie: a large table is not copied to be
// written. Empty when it does not lie inside the tag. Valid until the profile changes.
std::span<uint8_t> LutColourTableInPlace(IccProfile* profile, uint32_t signature,
                                         const LutTag& table);

// Value `index` of a run of big-endian values `precision` (1 or 2) bytes wide, as colour
// tables hold them; the caller keeps `index` inside the run.
inline uint32_t LoadClutCode(std::span<const uint8_t> clut, size_t index, int32_t precision) {
    if (precision == 1) {
        return clut[index];
    }
    return (uint32_t{clut[2 * index]} << 8) | clut[2 * index + 1];
}

inline void StoreClutCode(std::span<uint8_t> clut, size_t index, int32_t precision, uint32_t code) {
    if (precision == 1) {
        clut[index] = static_cast<uint8_t>(code);
        return;
    }
    clut[2 * index] = static_cast<uint8_t>(code >> 8);
    clut[2 * index + 1] = static_cast<uint8_t>(code);
}

// The readers and the writer of the four types, for the table of tag types. A reader is given
// the layout with the common header (type, channels, grid points) read.
bool ReadLut8(std::span<const uint8_t> tag, LutTag* table, std::string* reason);
bool ReadLut16(std::span<const uint8_t> tag, LutTag* table, std::string* reason);
bool ReadLutAtoB(std::span<const uint8_t> tag, LutTag* table, std::string* reason);
bool ReadLutBtoA(std::span<const uint8_t> tag, LutTag* table, std::string* reason);
int32_t StoreLutColourTable(IccProfile* profile, uint32_t signature, const LutTag& table,
                            std::span<const uint8_t> clut);

}  // namespace vellicor
