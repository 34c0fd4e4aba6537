#pragma once
// The Lab-to-device tables (B2A0..2) of a profile, beside the device-to-Lab ones of
// ProfileTables: reading them for following, the device-to-Lab tables as read for looking up
// what the original pair gave, and writing a followed table's colour table back.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "icc/IccProfile.h"
#include "icc/LutTag.h"
#include "icc/TagTypes.h"
#include "work/AdjustWork.h"
#include "work/NodeCodec.h"
#include "work/TableEvaluator.h"

namespace vellicor {

// The Lab-to-device tag of each table index.
inline uint32_t B2ASignature(int table) {
    return kPcsToDeviceTags[static_cast<size_t>(table)];
}

// L*, a*, b*; and C, M, Y, K in [0, 1].
using LabValues = std::array<double, 3>;
using InkValues = std::array<double, 4>;

// Whether the profile has B2A `table`, and the earlier B2A whose data it shares (-1: none).
bool HasB2ATable(const IccProfile& profile, int table);
int32_t B2ASharedWith(const IccProfile& profile, int table);

// A Lab-to-device table of a profile, as read for following: its input side (Lab encoding of its
// type, input or B curves, lutBtoA's M curves), its colour table as values in [0, 1], and its
// output curves.
class LabToDevice {
  public:
    LabToDevice(std::span<const uint8_t> tag, const LutTag& layout)
        : layout_(layout),
          n_(layout.gridPoints),
          encoding_(LabEncodingOf(layout.type)),
          codeMax_(layout.clutPrecision == 1 ? 0xFF : 0xFFFF) {
        const std::span<const uint8_t> clut = tag.subspan(layout.clutOffset, layout.clutBytes);
        codes_ = clut;
        const size_t values = layout.clutBytes / static_cast<size_t>(layout.clutPrecision);
        std::vector<float> nodes(values);
        for (size_t i = 0; i < values; ++i) {
            nodes[i] = static_cast<float>(LoadClutCode(clut, i, layout.clutPrecision)) /
                       static_cast<float>(codeMax_);
        }
        table_ = TableEvaluator<3, 4>(
            TableUse::kProfileLookup, n_, std::move(nodes),
            {layout.inputCurves[0], layout.inputCurves[1], layout.inputCurves[2]});
        if (layout.hasMCurves) {
            table_.SetSecondInputCurves(layout.mCurves);
        }
        table_.SetOutputCurves(layout.outputCurves);
    }

    // Why the table cannot follow, or empty.
    std::string WhyNot() const {
        if (layout_.hasMatrix) {
            return "its matrix before the colour table is not followed";
        }
        for (size_t ch = 0; ch < 3; ++ch) {
            if (!layout_.inputCurves[ch].IsMonotone() ||
                (layout_.hasMCurves && !layout_.mCurves[ch].IsMonotone())) {
                return "its input curve " + std::to_string(ch + 1) +
                       " is not monotone, so its nodes have no one colour";
            }
        }
        return {};
    }

    const LutTag& Layout() const { return layout_; }
    // The colour table's codes where the tag holds them.
    std::span<const uint8_t> Codes() const { return codes_; }
    int32_t GridPoints() const { return n_; }
    uint32_t CodeMax() const { return codeMax_; }
    const std::vector<float>& Values() const { return table_.Nodes(); }

    // The LabValues of node (i, j, k).
    LabValues NodeLab(int32_t i, int32_t j, int32_t k) const {
        const std::array<int32_t, 3> index{i, j, k};
        std::array<double, 3> y{};
        for (size_t ch = 0; ch < 3; ++ch) {
            double g = static_cast<double>(index[ch]) / (n_ - 1);
            if (layout_.hasMCurves) {
                g = layout_.mCurves[ch].Invert(g);
            }
            y[ch] = layout_.inputCurves[ch].Invert(g);
        }
        return LabFromNormalised(encoding_, y);
    }

    // The colour-table values (before the output curves) at LabValues.
    std::array<double, 4> ValuesAt(const LabValues& lab) const {
        return table_.GridValuesAt(NormalisedFromLab(encoding_, lab));
    }

    InkValues InksOf(const std::array<double, 4>& values) const { return table_.OutputOf(values); }

    bool StraightOutput() const {
        return std::all_of(layout_.outputCurves.begin(), layout_.outputCurves.begin() + 4,
                           [](const ToneCurve& c) { return c.IsIdentity(); });
    }
    // Whether inks can be taken back through the output curves to colour-table values.
    bool CanInvertOutput() const {
        return std::all_of(layout_.outputCurves.begin(), layout_.outputCurves.begin() + 4,
                           [](const ToneCurve& c) { return c.IsMonotone(); });
    }
    // The colour-table values that give `inks` through the output curves. Where a curve
    // saturates, full ink is met at the first value that gives it: a value further up the flat
    // top would add ink to every colour interpolated toward it.
    std::array<double, 4> ValuesOf(const InkValues& inks) const {
        std::array<double, 4> values{};
        for (size_t ch = 0; ch < 4; ++ch) {
            const ToneCurve& curve = layout_.outputCurves[ch];
            const double top = std::max(curve.Evaluate(0.0), curve.Evaluate(1.0));
            values[ch] = curve.Invert(std::min(inks[ch], top - 1e-7));
        }
        return values;
    }

  private:
    LutTag layout_;
    int32_t n_;
    LabEncoding encoding_;
    uint32_t codeMax_;
    std::span<const uint8_t> codes_;
    TableEvaluator<3, 4> table_;
};

// B2A `table` of `profile` as read; nothing, with a reason, when it is malformed. Valid while
// `profile` stays as it is: its codes are read where the profile holds them.
std::optional<LabToDevice> ReadB2ATable(const IccProfile& profile, int table, std::string* reason);

// A node's colour in node units (L 0..255, a and b + 128) as the lookup tables hold it: L*, a*,
// b* in floats.
inline std::array<float, 3> LookupLab(double l, double a, double b) {
    return {static_cast<float>(l * 100.0 / 255), static_cast<float>(a - 128.0),
            static_cast<float>(b - 128.0)};
}

// A device-to-Lab table looked up in L*a*b*: node colours (L*, a* and b* as three floats a node, in
// grid order) and input curves that others hold, interpolated as colour systems will look up the
// written profile. Valid while what it looks at is.
class DeviceToLabLookup {
  public:
    DeviceToLabLookup(int32_t points, std::span<const float> lab,
                      const std::array<ToneCurve, 4>* inputCurves)
        : points_(points), lab_(lab), inputCurves_(inputCurves) {}

    bool Usable() const { return points_ >= 2; }

    LabValues operator()(const InkValues& inks) const {
        std::array<AxisPlace, 4> place{};
        for (size_t i = 0; i < 4; ++i) {
            place[i] = PlaceOnAxis((*inputCurves_)[i].Evaluate(inks[i]) * (points_ - 1), points_);
        }
        return GridAt<3>(TableUse::kProfileLookup, place, points_, [this](size_t node) {
            const float* p = &lab_[node * 3];
            return std::array<double, 3>{p[0], p[1], p[2]};
        });
    }

  private:
    int32_t points_ = 0;
    std::span<const float> lab_;
    const std::array<ToneCurve, 4>* inputCurves_ = nullptr;
};

// A2B `table` of a profile as it was read, for looking up what the original pair gave: its layout,
// read once, and its node colours decoded when asked into memory the caller holds.
class OriginalA2B {
  public:
    // Through `codec`, the record's codec of the table (work/AdjustWork.h: tableCodecs), whose
    // curves are the tag's. Nothing when the tag cannot be read, has fewer than two grid points
    // or there is no codec. Allocates; the table is valid while `profile` stays as it is.
    static std::optional<OriginalA2B> Read(const IccProfile& profile, int table,
                                           std::shared_ptr<const NodeCodec> codec);

    int32_t GridPoints() const { return layout_.gridPoints; }
    size_t NodeCount() const {
        return layout_.clutBytes / 3 / static_cast<size_t>(layout_.clutPrecision);
    }
    const std::array<ToneCurve, 4>& InputCurves() const { return layout_.inputCurves; }
    // The node colours as L*, a* and b*, three floats a node, into the first 3 * NodeCount()
    // of `lab`. Allocates nothing.
    void DecodeLab(std::span<float> lab) const;

  private:
    OriginalA2B(std::span<const uint8_t> clut, const LutTag& layout,
                std::shared_ptr<const NodeCodec> codec)
        : clut_(clut), layout_(layout), codec_(std::move(codec)) {}

    std::span<const uint8_t> clut_;
    LutTag layout_;
    std::shared_ptr<const NodeCodec> codec_;
};

// Writes a followed B2A's colour-table codes into `workProfile`'s tag `table`, whose layout is
// `layout`. Returns 0, or 104 with `lastError` saying why.
int32_t WriteB2AColourTable(AdjustWork* work, int table, const LutTag& layout,
                            std::span<const uint8_t> codes);

}  // namespace vellicor
