#include "work/B2ATables.h"

#include <algorithm>

#include "work/ProfileTables.h"

namespace vellicor {

bool HasB2ATable(const IccProfile& profile, int table) {
    return IccFindTag(profile, B2ASignature(table), nullptr, nullptr);
}

int32_t B2ASharedWith(const IccProfile& profile, int table) {
    // The nearest: its summary is already the one its group was followed with.
    const std::vector<int32_t> sharers =
        IccEarlierSharers(profile, kPcsToDeviceTags, static_cast<size_t>(table));
    return sharers.empty() ? -1 : sharers.back();
}

std::optional<LabToDevice> ReadB2ATable(const IccProfile& profile, int table, std::string* reason) {
    const uint32_t signature = B2ASignature(table);
    const std::span<const uint8_t> tag = IccTagData(profile, signature);
    LutTag layout;
    if (!ParseLutTag(tag, signature, &layout, reason)) {
        return std::nullopt;
    }
    return LabToDevice(tag, layout);
}

std::optional<OriginalA2B> OriginalA2B::Read(const IccProfile& profile, int table,
                                             std::shared_ptr<const NodeCodec> codec) {
    const uint32_t signature = TableSignature(table);
    const std::span<const uint8_t> tag = IccTagData(profile, signature);
    LutTag layout;
    std::string why;
    if (!codec || !ParseLutTag(tag, signature, &layout, &why) || layout.gridPoints < 2) {
        return std::nullopt;
    }
    return OriginalA2B(tag.subspan(layout.clutOffset, layout.clutBytes), layout, std::move(codec));
}

void OriginalA2B::DecodeLab(std::span<float> lab) const {
    // 16-bit values are 256 times finer than node units.
    const double scale = codec_->ValueBytes() == 2 ? 256.0 : 1.0;
    const size_t nodes = NodeCount();
    std::array<uint32_t, 3> codes{};
    std::array<int32_t, 3> values{};
    for (size_t node = 0; node < nodes; ++node) {
        for (size_t ch = 0; ch < 3; ++ch) {
            codes[ch] = LoadClutCode(clut_, node * 3 + ch, layout_.clutPrecision);
        }
        codec_->Decode(codes, &values);
        const std::array<float, 3> colour =
            LookupLab(values[0] / scale, values[1] / scale, values[2] / scale);
        std::copy(colour.begin(), colour.end(), lab.begin() + static_cast<long>(node * 3));
    }
}

int32_t WriteB2AColourTable(AdjustWork* work, int table, const LutTag& layout,
                            std::span<const uint8_t> codes) {
    if (WriteLutColourTable(&work->workProfile, B2ASignature(table), layout, codes) != kOk) {
        work->lastError =
            std::string("the colour table of ") + TableName(table) + "'s B2A does not fit its tag";
        return kProfileCannotWrite;
    }
    return kOk;
}

}  // namespace vellicor
