#include "work/B2ATables.h"

#include "work/NodeCodec.h"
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

std::optional<TableEvaluator<4, 3>> ReadA2BForLookup(const IccProfile& profile, int table) {
    const uint32_t signature = TableSignature(table);
    const std::span<const uint8_t> tag = IccTagData(profile, signature);
    LutTag layout;
    std::string why;
    if (!ParseLutTag(tag, signature, &layout, &why)) {
        return std::nullopt;
    }
    if (layout.gridPoints < 2) {
        return TableEvaluator<4, 3>();
    }
    NodeCodec codec(layout);
    // 16-bit values are 256 times finer than node units.
    const double scale = codec.ValueBytes() == 2 ? 256.0 : 1.0;
    const std::span<const uint8_t> clut = tag.subspan(layout.clutOffset, layout.clutBytes);
    const size_t nodes = layout.clutBytes / 3 / static_cast<size_t>(layout.clutPrecision);
    std::vector<float> lab(nodes * 3);
    std::array<uint32_t, 3> codes{};
    std::array<int32_t, 3> values{};
    for (size_t node = 0; node < nodes; ++node) {
        for (size_t ch = 0; ch < 3; ++ch) {
            codes[ch] = LoadClutCode(clut, node * 3 + ch, layout.clutPrecision);
        }
        codec.Decode(codes, &values);
        const std::array<float, 3> colour =
            LookupLab(values[0] / scale, values[1] / scale, values[2] / scale);
        std::copy(colour.begin(), colour.end(), lab.begin() + static_cast<long>(node * 3));
    }
    return TableEvaluator<4, 3>(TableUse::kProfileLookup, layout.gridPoints, std::move(lab),
                                layout.inputCurves);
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
