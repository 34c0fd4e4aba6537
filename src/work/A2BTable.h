#pragma once
// The device-to-Lab tables of CMYK printer profiles in their three tag types, lut8 ('mft1'),
// lut16 ('mft2') and lutAtoB ('mAB '): where a tag keeps its colour table and curves, and the
// conversion between the table's own codes and the engine's node units (L 0..255, a and b
// + 128), through the curves that follow the table and the PCS encoding of its type.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "work/ToneCurve.h"

namespace vellicor {

inline constexpr uint32_t kLut8Type = 0x6D667431;     // 'mft1'
inline constexpr uint32_t kLut16Type = 0x6D667432;    // 'mft2'
inline constexpr uint32_t kLutAtoBType = 0x6D414220;  // 'mAB '

// How a table encodes Lab: lut8 with 8 bits, lut16 with the legacy 16-bit encoding (L* 100 at
// 0xFF00, a* 0 at 0x8000), lutAtoB with the version 4 one (L* 100 at 0xFFFF, a* 0 at 0x8080).
enum class LabEncoding { kEightBit, kLegacy16, kVersion4 };

struct A2BTable {
    uint32_t type = 0;
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    int32_t gridPoints = 0;     // per input; lutAtoB tables must have the same on each
    int32_t clutPrecision = 0;  // bytes per CLUT value: 1 or 2
    uint64_t clutOffset = 0;    // from the start of the tag
    uint64_t clutBytes = 0;
    LabEncoding encoding = LabEncoding::kEightBit;
    std::array<ToneCurve, 4> inputCurves{};  // input tables, or A curves
    // What follows the CLUT: M curves, the matrix (3 x 3 then the offsets) and B curves for
    // lutAtoB; for lut8 and lut16 only the output tables, as `outputCurves`.
    bool hasMCurves = false;
    std::array<ToneCurve, 3> mCurves{};
    bool hasMatrix = false;  // a matrix other than the identity without offsets
    std::array<double, 12> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::array<ToneCurve, 3> outputCurves{};
};

// Reads the layout of one A2B tag. False, with a reason, when the tag is malformed or is not
// a 4-input, 3-output table of a known type whose colour table lies inside the tag; whatever
// was read before the fault (type, counts) is left in `table`.
bool ParseA2BTable(std::span<const uint8_t> tag, A2BTable* table, std::string* reason);

// Why the curves after the table (and its matrix) cannot carry a change back to the table, or
// empty when they can.
std::string WhyNotInvertible(const A2BTable& table);

// "lut8", "lut16", "lutAtoB" or the type's four letters.
std::string TableTypeName(uint32_t type);

// Converts one table's nodes between its CLUT codes and stored node values: node units times
// 1 for lut8 tables, times 256 for all others. Built once per table (it allocates); the
// conversions themselves allocate nothing.
class NodeCodec {
  public:
    explicit NodeCodec(const A2BTable& table);

    int32_t ValueBytes() const { return valueBytes_; }
    // True when each channel's value depends on that channel's code alone (no matrix).
    bool Separable() const { return separable_; }
    uint32_t CodeMax() const { return codeMax_; }
    // The range each channel's stored value can take, from the table's lowest to its highest
    // code (L no higher than L* 100).
    std::array<int32_t, 3> ValueMin() const { return valueMin_; }
    std::array<int32_t, 3> ValueMax() const { return valueMax_; }

    void Decode(const std::array<uint32_t, 3>& codes, std::array<int32_t, 3>* values) const;
    // Tables of the inverse for the value range, which make Encode a look-up where the
    // channels are independent. Allocates.
    void PrepareEncoding();
    // The codes that come nearest the values, within the codes' range.
    void Encode(const std::array<int32_t, 3>& values, std::array<uint32_t, 3>* codes) const;

  private:
    double ToNormalised(int32_t value) const;
    int32_t FromNormalised(double y) const;
    // One channel of a separable table: code to normalised PCS value, and back.
    double ChannelForward(size_t channel, uint32_t code) const;
    uint32_t ChannelInverse(size_t channel, double y) const;
    uint32_t ToCode(double x) const;

    A2BTable table_;
    int32_t valueBytes_;
    uint32_t codeMax_;
    bool separable_;
    // For separable tables: stored value of every code, and the code of every stored value.
    std::array<std::vector<int32_t>, 3> decoded_;
    std::array<std::vector<uint32_t>, 3> encoded_;
    std::array<double, 9> inverse_{};
    std::array<int32_t, 3> valueMin_{};
    std::array<int32_t, 3> valueMax_{};
};

}  // namespace vellicor
