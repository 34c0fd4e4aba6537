#pragma once
// The conversion between a device-to-Lab table's own codes and the engine's node units (L
// 0..255, a and b + 128), through the curves that follow the table and the PCS encoding of its
// type.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour/LabEncoding.h"
#include "icc/LutTag.h"

namespace vellicor {

// Why the curves after the table (and its matrix) cannot carry a change back to the table, or
// empty when they can.
std::string WhyNotInvertible(const LutTag& table);

// Converts one table's nodes between its CLUT codes and stored node values: node units times
// 1 for lut8 tables, times 256 for all others. Built once per table (it allocates, except where
// every channel's value is its code); the conversions themselves allocate nothing.
class NodeCodec {
  public:
    // `xyz`: the profile connects through XYZ, so the table's codes hold XYZ, which the
    // codec turns into the engine's Lab node values and back.
    explicit NodeCodec(const LutTag& table, bool xyz = false);

    // The layout the codec was built from.
    const LutTag& Layout() const { return table_; }
    int32_t ValueBytes() const { return valueBytes_; }
    // True when each channel's value depends on that channel's code alone (no matrix, Lab).
    bool Separable() const { return separable_; }
    uint32_t CodeMax() const { return codeMax_; }
    // The range each channel's stored value can take, from the table's lowest to its highest
    // code (L no higher than L* 100).
    std::array<int32_t, 3> ValueMin() const { return valueMin_; }
    std::array<int32_t, 3> ValueMax() const { return valueMax_; }

    // Inline for separable tables: a read-back decodes every node of a table several times.
    void Decode(const std::array<uint32_t, 3>& codes, std::array<int32_t, 3>* values) const {
        if (separable_) {
            for (size_t ch = 0; ch < 3; ++ch) {
                const uint32_t code = std::min(codes[ch], codeMax_);
                (*values)[ch] = direct_[ch] ? static_cast<int32_t>(code) : decoded_[ch][code];
            }
            return;
        }
        DecodeMixed(codes, values);
    }
    // Tables of the inverse for the value range, which make Encode a look-up where the
    // channels are independent. Allocates; once is enough.
    void PrepareEncoding();
    // The codes that come nearest the values, within the codes' range.
    void Encode(const std::array<int32_t, 3>& values, std::array<uint32_t, 3>* codes) const {
        if (separable_ && prepared_) {
            const int32_t top = valueBytes_ == 2 ? 0xFFFF : 0xFF;
            for (size_t ch = 0; ch < 3; ++ch) {
                const int32_t v = std::clamp(values[ch], 0, top);
                (*codes)[ch] =
                    direct_[ch] ? static_cast<uint32_t>(v) : encoded_[ch][static_cast<size_t>(v)];
            }
            return;
        }
        EncodeUntabulated(values, codes);
    }
    // One channel's tables of a separable table whose encoding was prepared, for passes that
    // keep them in locals: a null table means the value is the code.
    struct ChannelCoding {
        const uint16_t* decoded = nullptr;  // the value of every code up to CodeMax()
        const uint16_t* encoded = nullptr;  // the code of every value up to the values' top
    };
    // Whether Channels() may be used: the table is separable and its encoding prepared.
    bool Tabulated() const { return separable_ && prepared_; }
    std::array<ChannelCoding, 3> Channels() const {
        std::array<ChannelCoding, 3> channels{};
        for (size_t ch = 0; ch < 3; ++ch) {
            if (!direct_[ch]) {
                channels[ch] = ChannelCoding{decoded_[ch].data(), encoded_[ch].data()};
            }
        }
        return channels;
    }

    // How far, per channel in stored values, a colour encoded as `codes` may lie from what the
    // codes decode to and still be carried faithfully: what one step of each code moves the
    // decoded colour, summed over the codes, plus one for the curves' rounding.
    std::array<int32_t, 3> Tolerance(const std::array<uint32_t, 3>& codes) const {
        if (!separable_) {
            return MixedTolerance(codes);
        }
        // Each code moves its own channel alone.
        std::array<int32_t, 3> tolerance{1, 1, 1};
        for (size_t ch = 0; ch < 3; ++ch) {
            if (direct_[ch]) {
                ++tolerance[ch];  // neighbouring codes are neighbouring values
                continue;
            }
            const std::vector<uint16_t>& decoded = decoded_[ch];
            const uint32_t code = std::min(codes[ch], codeMax_);
            const int32_t at = decoded[code];
            int32_t step = 0;
            if (code > 0) {
                step = std::abs(int32_t{decoded[code - 1]} - at);
            }
            if (code < codeMax_) {
                step = std::max(step, std::abs(int32_t{decoded[code + 1]} - at));
            }
            tolerance[ch] += step;
        }
        return tolerance;
    }

    // Whether the connection space holds the colour at all: always for Lab, whose range the
    // stored values already keep; for XYZ not where a component would fall below zero (a
    // hue asked of black) or past the encoding's top. Encode gives the nearest it holds.
    bool Encodable(const std::array<int32_t, 3>& values) const;

  private:
    // Decode and Tolerance for tables whose matrix mixes the channels.
    void DecodeMixed(const std::array<uint32_t, 3>& codes, std::array<int32_t, 3>* values) const;
    std::array<int32_t, 3> MixedTolerance(const std::array<uint32_t, 3>& codes) const;
    void EncodeUntabulated(const std::array<int32_t, 3>& values,
                           std::array<uint32_t, 3>* codes) const;
    double ToNormalised(int32_t value) const;
    int32_t FromNormalised(double y) const;
    // One channel of a separable table: code to normalised PCS value, and back.
    double ChannelForward(size_t channel, uint32_t code) const;
    uint32_t ChannelInverse(size_t channel, double y) const;
    uint32_t ToCode(double x) const;
    // Between the connection space's normalised triple and stored values.
    void ValuesFromPcs(const std::array<double, 3>& y, std::array<int32_t, 3>* values) const;
    std::array<double, 3> PcsFromValues(const std::array<int32_t, 3>& values) const;

    LutTag table_;
    LabEncoding encoding_;
    int32_t valueBytes_;
    uint32_t codeMax_;
    bool xyz_;
    bool separable_;
    // For separable tables: stored value of every code, and the code of every stored value.
    // Both fit 16 bits (codes and values reach 0xFFFF at most): half the memory to touch and
    // to hold in cache. Empty for a direct channel, whose stored value is its code (an identity
    // curve over codes as wide as the values): 65,536 curve evaluations and two 128 KiB tables
    // per channel of a 16-bit table that a small start need not pay for.
    std::array<bool, 3> direct_{};
    bool prepared_ = false;
    std::array<std::vector<uint16_t>, 3> decoded_;
    std::array<std::vector<uint16_t>, 3> encoded_;
    std::array<double, 9> inverse_{};
    std::array<int32_t, 3> valueMin_{};
    std::array<int32_t, 3> valueMax_{};
};

}  // namespace vellicor
