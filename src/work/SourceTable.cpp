#include "work/SourceTable.h"

#include <string>

#include "icc/LutTag.h"
#include "work/NodeCodec.h"
#include "work/ProfileTables.h"

namespace vellicor {

SourceTable::SourceTable(const AdjustWork& work, int table)
    : SourceTable(work, table, work.sourceProfile) {}

SourceTable::SourceTable(const AdjustWork& work, int table, const IccProfile& profile) {
    if (table < 0 || table >= kTableCount) {
        return;
    }
    const LutSlot& slot = work.lutSlots[static_cast<size_t>(table)];
    const NodeCodec* codec = work.tableCodecs[static_cast<size_t>(table)].get();
    if (slot.gridPoints < 1 || slot.sharedWith >= 0 || codec == nullptr ||
        codec->ValueBytes() != slot.valueBytes) {
        return;
    }
    const uint32_t signature = TableSignature(table);
    const std::span<const uint8_t> tag = IccTagData(profile, signature);
    LutTag layout;
    std::string reason;
    if (!ParseLutTag(tag, signature, &layout, &reason) || layout.gridPoints != slot.gridPoints) {
        return;
    }
    const uint64_t points = static_cast<uint64_t>(layout.gridPoints);
    const uint64_t codes = points * points * points * points * 3;
    if (layout.clutBytes < codes * static_cast<uint64_t>(layout.clutPrecision)) {
        return;
    }
    clut_ = tag.subspan(layout.clutOffset, layout.clutBytes);
    codec_ = codec;
    precision_ = layout.clutPrecision;
    points_ = layout.gridPoints;
    valueBytes_ = slot.valueBytes;
}

void SourceTable::Restore(LutSlot* slot) const {
    const std::span<uint8_t> values(slot->clut);
    const size_t nodes = static_cast<size_t>(NodeCount());
    for (size_t node = 0; node < nodes; ++node) {
        const std::array<int32_t, 3> stored = Stored(node);
        for (size_t ch = 0; ch < 3; ++ch) {
            StoreClutCode(values, node * 3 + ch, valueBytes_, static_cast<uint32_t>(stored[ch]));
        }
    }
}

}  // namespace vellicor
