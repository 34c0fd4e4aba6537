#pragma once
// A loaded table as the source profile holds it, read in place: the values its slot held right
// after the load, decoded from the file's own codes node by node when asked. What a correction
// changed is told against it, so the table as it was is never copied before it is corrected.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "icc/LutTag.h"
#include "work/AdjustWork.h"
#include "work/NodeCodec.h"

namespace vellicor {

class SourceTable {
  public:
    // Table `table` (0..2) of `work` as loaded. It shows no nodes when the table was not
    // loaded, shares another's data, or the source profile no longer holds it in the shape
    // its slot has. Allocates (the tag's layout is read); valid while the record's source
    // profile and codecs stay as they are.
    SourceTable(const AdjustWork& work, int table);
    // The same table as `profile` holds it, through the record's codec: the working profile's,
    // once the table is written there, is the table as written, read where it lies.
    SourceTable(const AdjustWork& work, int table, const IccProfile& profile);

    int32_t GridPoints() const { return points_; }
    int32_t NodeCount() const { return points_ * points_ * points_ * points_; }
    // The slot's units: bytes per value (1 or 2); values are node units times Scale().
    int32_t ValueBytes() const { return valueBytes_; }
    int32_t Scale() const { return valueBytes_ == 2 ? 256 : 1; }
    // Node `node`'s L, a and b as its slot held them after the load. Inline: a comparison
    // reads every node of a large table.
    std::array<int32_t, 3> Stored(size_t node) const {
        std::array<uint32_t, 3> codes{};
        for (size_t ch = 0; ch < 3; ++ch) {
            codes[ch] = LoadClutCode(clut_, node * 3 + ch, precision_);
        }
        std::array<int32_t, 3> values{};
        codec_->Decode(codes, &values);
        // As the load stored them: in the slot's width.
        const int32_t mask = valueBytes_ == 2 ? 0xFFFF : 0xFF;
        for (int32_t& value : values) {
            value &= mask;
        }
        return values;
    }
    // Gives `slot` (the table's, of the same shape) back the values of the load.
    void Restore(LutSlot* slot) const;

  private:
    std::span<const uint8_t> clut_;
    const NodeCodec* codec_ = nullptr;
    int32_t precision_ = 0;
    int32_t points_ = 0;
    int32_t valueBytes_ = 1;
};

}  // namespace vellicor
