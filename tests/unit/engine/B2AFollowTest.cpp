// B2A tables following the corrected A2B tables: on the synthetic printer in each table type,
// and on real profiles read from their installed paths. LittleCMS is the judge of what the
// written profile does: its own round trip Lab -> B2A -> A2B.

#include "engine/B2AFollow.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "icc/LutTag.h"
#include "icc/TagTypes.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::GeneratorOptions;
using fixtures::TableType;
using fixtures::TempDir;

constexpr uint32_t kB2A1 = IccSignature("B2A1");

// Quick mode, All, Red +2, lightness +1.
void SetRedPlusTwo(AdjustWork* work) {
    work->adjustMode = kModeQuick;
    work->quickHueAngle = 40.0f;
    work->quickLevel = 1.2f;
    work->quickLightnessGamma = 0.9f;
    work->quickChromaBandLow = work->quickLightBandLow = 0;
    work->quickChromaBandHigh = work->quickLightBandHigh = 100;
}

std::unique_ptr<AdjustWork> Adjusted(const std::string& path, bool correct) {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    SetRedPlusTwo(work.get());
    EXPECT_TRUE(SetPathField(&work->inputPath, path));
    EXPECT_EQ(LoadProfileTables(work.get()), kOk) << work->lastError;
    for (int32_t table = 0; correct && table < kTableCount; ++table) {
        if (work->lutSlots[static_cast<size_t>(table)].sharedWith >= 0) {
            continue;
        }
        work->currentTable = table;
        EXPECT_EQ(RunQuickAdjustment(work.get()), 0);
        ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    }
    return work;
}

// Sizes the following's workspace for `work` and follows, as Choose Profile does.
int32_t Follow(AdjustWork* work, B2AFollowResult* result) {
    B2AFollowWorkspace space;
    SizeB2AFollow(*work, &space);
    return FollowB2ATables(work, &space, result);
}

// The profile written with the B2A tables followed or kept.
std::string Write(const std::string& input, bool follow, const TempDir& dir, const char* name,
                  bool correct = true) {
    auto work = Adjusted(input, correct);
    if (follow) {
        B2AFollowResult result;
        EXPECT_EQ(Follow(work.get(), &result), 0);
        EXPECT_TRUE(result[1].followed) << result[1].reason;
        // The nodes in gamut meet their own Lab; those beyond it aim at what may be out of reach.
        EXPECT_GT(result[1].inGamutChanged, 0);
        EXPECT_LT(result[1].inGamutMeanMiss, 0.5);
        EXPECT_LT(result[1].inGamutMeanMiss, result[1].restMeanMiss);
    }
    const std::string output = dir.File(name);
    EXPECT_EQ(WriteAdjustedProfileTo(work.get(), output), kOk) << work->lastError;
    return output;
}

struct RoundTrip {
    double mean = 0;
    double p95 = 0;
    double max = 0;
    size_t count = 0;
};

// CMYK on a grid, within `inkLimit`, -> A2B1 -> Lab -> B2A1 -> A2B1: delta E 2000 of the two
// Labs, over the colours `keep` accepts (by their original round trip, when given).
std::vector<double> RoundTrips(const std::string& path, double inkLimit) {
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsHTRANSFORM toCmyk = cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    std::vector<double> out;
    constexpr int kSteps = 7;
    for (int c = 0; c < kSteps; ++c) {
        for (int m = 0; m < kSteps; ++m) {
            for (int y = 0; y < kSteps; ++y) {
                for (int k = 0; k < kSteps; ++k) {
                    double cmyk[4] = {100.0 * c / (kSteps - 1), 100.0 * m / (kSteps - 1),
                                      100.0 * y / (kSteps - 1), 100.0 * k / (kSteps - 1)};
                    if (cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3] > inkLimit) {
                        continue;
                    }
                    cmsCIELab first;
                    cmsCIELab second;
                    double back[4];
                    cmsDoTransform(toLab, cmyk, &first, 1);
                    cmsDoTransform(toCmyk, &first, back, 1);
                    cmsDoTransform(toLab, back, &second, 1);
                    out.push_back(cmsCIE2000DeltaE(&first, &second, 1, 1, 1));
                }
            }
        }
    }
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(toCmyk);
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return out;
}

// The most total ink (percent) B2A1 gives any Lab of a grid, nodes or not, as LittleCMS
// interpolates it: output curves that saturate can lift the colours between nodes.
double MostInkOverLab(const std::string& path) {
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toCmyk = cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    double most = 0;
    constexpr int kSteps = 25;
    for (int l = 0; l < kSteps; ++l) {
        for (int a = 0; a < kSteps; ++a) {
            for (int b = 0; b < kSteps; ++b) {
                const cmsCIELab wanted{100.0 * l / (kSteps - 1), -128.0 + 255.0 * a / (kSteps - 1),
                                       -128.0 + 255.0 * b / (kSteps - 1)};
                double cmyk[4];
                cmsDoTransform(toCmyk, &wanted, cmyk, 1);
                most = std::max(most, cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3]);
            }
        }
    }
    cmsDeleteTransform(toCmyk);
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return most;
}

RoundTrip Summary(const std::vector<double>& all, const std::vector<double>& original) {
    std::vector<double> kept;
    for (size_t i = 0; i < all.size(); ++i) {
        if (original[i] <= 1.0) {
            kept.push_back(all[i]);
        }
    }
    RoundTrip r;
    r.count = kept.size();
    if (kept.empty()) {
        return r;
    }
    std::sort(kept.begin(), kept.end());
    r.mean = std::accumulate(kept.begin(), kept.end(), 0.0) / static_cast<double>(kept.size());
    r.p95 = kept[std::min(kept.size() - 1, kept.size() * 95 / 100)];
    r.max = kept.back();
    return r;
}

LutTag Layout(const IccProfile& profile, uint32_t signature) {
    LutTag layout;
    std::string reason;
    EXPECT_TRUE(ParseLutTag(IccTagData(profile, signature), signature, &layout, &reason)) << reason;
    return layout;
}

IccProfile Read(const std::string& path) {
    IccProfile profile;
    EXPECT_EQ(IccParseProfile(fixtures::ReadFileBytes(path), &profile), kOk) << path;
    return profile;
}

// The inks of every node of a B2A tag, 0..1.
std::vector<std::array<double, 4>> NodeInks(const IccProfile& profile, uint32_t signature) {
    const LutTag layout = Layout(profile, signature);
    const std::span<const uint8_t> clut =
        IccTagData(profile, signature).subspan(layout.clutOffset, layout.clutBytes);
    const double codeMax = layout.clutPrecision == 1 ? 255.0 : 65535.0;
    std::vector<std::array<double, 4>> inks(layout.clutBytes / 4 /
                                            static_cast<size_t>(layout.clutPrecision));
    for (size_t node = 0; node < inks.size(); ++node) {
        for (size_t ch = 0; ch < 4; ++ch) {
            inks[node][ch] = layout.outputCurves[ch].Evaluate(
                LoadClutCode(clut, node * 4 + ch, layout.clutPrecision) / codeMax);
        }
    }
    return inks;
}

double Total(const std::array<double, 4>& inks) {
    return inks[0] + inks[1] + inks[2] + inks[3];
}

// What a followed B2A must keep of the original, and how much nearer it comes to the
// corrected A2B than the B2A carried over.
struct Goals {
    double meanAllowance;  // over the original's own mean
    double p95;
    double max;
    double black95;  // 95th percentile of the change of K
};

void CheckFollowing(const std::string& input, const Goals& goals) {
    TempDir dir;
    const std::string kept = Write(input, false, dir, "kept.icc");
    const std::string followed = Write(input, true, dir, "followed.icc");
    const IccProfile source = Read(input);
    const IccProfile keptProfile = Read(kept);
    const IccProfile followedProfile = Read(followed);

    // Kept: byte for byte. Followed: the same type, grid and curves, codes alone changed.
    for (const uint32_t signature : kPcsToDeviceTags) {
        SCOPED_TRACE(signature);
        const std::span<const uint8_t> was = IccTagData(source, signature);
        const std::span<const uint8_t> same = IccTagData(keptProfile, signature);
        EXPECT_TRUE(std::equal(was.begin(), was.end(), same.begin(), same.end()));
        const std::span<const uint8_t> now = IccTagData(followedProfile, signature);
        ASSERT_EQ(now.size(), was.size());
        const LutTag layout = Layout(source, signature);
        EXPECT_TRUE(std::equal(was.begin(), was.begin() + static_cast<long>(layout.clutOffset),
                               now.begin()));
        const size_t end = layout.clutOffset + layout.clutBytes;
        EXPECT_TRUE(std::equal(was.begin() + static_cast<long>(end), was.end(),
                               now.begin() + static_cast<long>(end)));
        EXPECT_FALSE(std::equal(was.begin(), was.end(), now.begin()));
    }

    // The printer's choices: paper white, total ink, black generation.
    const auto before = NodeInks(source, kB2A1);
    const auto after = NodeInks(followedProfile, kB2A1);
    ASSERT_EQ(before.size(), after.size());
    double limit = 0;
    double newLimit = 0;
    std::vector<double> blackMoves;
    for (size_t node = 0; node < before.size(); ++node) {
        limit = std::max(limit, Total(before[node]));
        newLimit = std::max(newLimit, Total(after[node]));
        if (Total(before[node]) == 0) {
            EXPECT_EQ(Total(after[node]), 0) << node;
        }
        blackMoves.push_back(std::fabs(after[node][3] - before[node][3]));
    }
    EXPECT_LE(newLimit, limit + 1e-4);
    // Between nodes too, where output curves saturate (Ghostscript's): values past a curve's top
    // lifted it by 6 %, nodes solved up to the limit by 1.5 %.
    EXPECT_LE(MostInkOverLab(followed), std::max(MostInkOverLab(input), 100.0 * limit) + 0.05);
    // Black generation: a node keeps its K, but where the corrected printer cannot make its
    // colour with it.
    std::sort(blackMoves.begin(), blackMoves.end());
    EXPECT_LE(blackMoves[blackMoves.size() * 95 / 100], goals.black95)
        << blackMoves[blackMoves.size() * 95 / 100];

    // The round trip through LittleCMS, over the colours the original reproduced within 1.
    const double inkLimit = limit * 100.0;
    const std::vector<double> original = RoundTrips(input, inkLimit);
    const RoundTrip own = Summary(original, original);
    const RoundTrip stale = Summary(RoundTrips(kept, inkLimit), original);
    const RoundTrip fresh = Summary(RoundTrips(followed, inkLimit), original);
    ASSERT_GT(own.count, 50u);
    EXPECT_GT(stale.mean, own.mean + 1.0);  // the correction is large enough to show
    EXPECT_LE(fresh.mean, own.mean + goals.meanAllowance)
        << "own " << own.mean << " kept " << stale.mean << " followed " << fresh.mean;
    EXPECT_LE(fresh.p95, goals.p95) << fresh.p95;
    EXPECT_LE(fresh.max, goals.max) << fresh.max;
}

TEST(B2AFollowTest, EveryTableTypeFollowsAndKeepsThePrintersChoices) {
    for (const TableType type : {TableType::kLut8, TableType::kLut16, TableType::kLutAtoB}) {
        SCOPED_TRACE(static_cast<int>(type));
        TempDir dir;
        GeneratorOptions options;
        options.tableType = type;
        options.gridPoints = 9;
        options.b2aGridPoints = 17;
        const std::string input = dir.File("synthetic.icc");
        ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
        // A coarse synthetic pair (a 9-point A2B under a 17-point B2A): its own round trip is
        // rough already, and C, M and Y solved with the original's K follow the kinks of the
        // 9-point table, so the bounds are on the kept choices and on coming within 0.25 of
        // the original's mean; the real profiles below hold the tighter goals.
        const Goals goals{0.25, 1.85, 2.9, 0.05};
        CheckFollowing(input, goals);
    }
}

TEST(B2AFollowTest, WithoutACorrectionNothingChangesAndSharingStays) {
    TempDir dir;
    GeneratorOptions options;
    options.tableType = TableType::kLut16;
    options.gridPoints = 5;
    options.b2aGridPoints = 9;
    options.shareB2A2WithB2A0 = true;
    const std::string input = dir.File("shared.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    auto work = Adjusted(input, false);
    B2AFollowResult result;
    ASSERT_EQ(Follow(work.get(), &result), 0);
    for (const B2AFollowing& table : result) {
        EXPECT_TRUE(table.present);
        EXPECT_TRUE(table.followed) << table.reason;
        EXPECT_EQ(table.nodesChanged, 0);
    }
    EXPECT_EQ(result[2].sharedWith, 0);
    const std::string output = dir.File("unchanged.icc");
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output), kOk) << work->lastError;
    const IccProfile source = Read(input);
    const IccProfile written = Read(output);
    for (const uint32_t signature : kPcsToDeviceTags) {
        const std::span<const uint8_t> a = IccTagData(source, signature);
        const std::span<const uint8_t> b = IccTagData(written, signature);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << signature;
    }
    uint32_t offset0 = 0;
    uint32_t offset2 = 1;
    ASSERT_TRUE(IccFindTag(written, IccSignature("B2A0"), nullptr, &offset0));
    ASSERT_TRUE(IccFindTag(written, IccSignature("B2A2"), nullptr, &offset2));
    EXPECT_EQ(offset0, offset2);

    // A profile without B2A tables has nothing to follow.
    const std::string bare = dir.File("bare.icc");
    options.b2aGridPoints = 0;
    ASSERT_TRUE(fixtures::WriteBytesToFile(bare, fixtures::GenerateProfile(options)));
    work = Adjusted(bare, true);
    ASSERT_EQ(Follow(work.get(), &result), 0);
    for (const B2AFollowing& table : result) {
        EXPECT_FALSE(table.present);
        EXPECT_FALSE(table.followed);
    }
}

TEST(B2AFollowTest, RealProfilesFollowWithinTheirOwnRoundTrip) {
    int tried = 0;
    for (const char* path : {"/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc",
                             "/usr/share/color/icc/ghostscript/default_cmyk.icc"}) {
        if (!std::filesystem::exists(path)) {
            continue;
        }
        ++tried;
        SCOPED_TRACE(path);
        // The benchmark's goals are a 95th percentile of 0.9 and a maximum of 2.1 on a grid of
        // every 10 %; on this coarser grid ISO Coated v2's 95th percentile is 0.95.
        CheckFollowing(path, Goals{0.05, 1.0, 2.1, 0.03});
    }
    if (tried == 0) {
        GTEST_SKIP() << "no real CMYK profile is installed (libgs-common, scribus-data)";
    }
}

}  // namespace
}  // namespace vellicor
