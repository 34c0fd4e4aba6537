// CMYK printer profiles that nobody here wrote, read from where their Debian packages install
// them (scripts/install-deps.sh): each is adjusted in quick mode, and LittleCMS checks that its
// A2B lookups moved by the expected amounts while every other tag stayed byte for byte.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::ReadFileBytes;
using fixtures::TempDir;

struct RealProfile {
    const char* package;
    const char* path;
};

constexpr RealProfile kAdjustable[] = {
    {"libgs-common", "/usr/share/color/icc/ghostscript/default_cmyk.icc"},
    {"scribus-data", "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc"},
};

// Quick mode, "All", "Cyan", "+3", lightness "0": every node but paper white moves by
// a* -4, b* -3 and keeps its lightness.
void SetCyanPlusThree(AdjustWork* work) {
    // The step comes from 2.0 x 2.55 = 5.1 along 220 degrees, which is (-3.9, -3.3) and rounds to
    // (-4, -3). One table byte of a or b is one unit of a* or b*, so the lookups should show the
    // same numbers.
    work->adjustMode = kModeQuick;
    work->quickHueAngle = 220;
    work->quickLevel = 2.0f;
    work->quickLightnessGamma = 1.0f;
    work->quickChromaBandLow = work->quickLightBandLow = 0;
    work->quickChromaBandHigh = work->quickLightBandHigh = 100;
}

// The A2B table of `intent` itself, evaluated by LittleCMS (no intent handling around it).
std::vector<std::array<double, 3>> Lookups(const std::string& path, int intent) {
    std::vector<std::array<double, 3>> out;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(profile, nullptr) << path;
    // EXPECT_NE does not leave the function, so a profile that failed to open needs this return;
    // the caller then gets an empty list.
    if (profile == nullptr) {
        return out;
    }
    const cmsTagSignature tags[] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag};
    // The pipeline belongs to the open profile: it must not be freed here, nor used after
    // cmsCloseProfile. The intent indexes the array above and so has to be 0, 1 or 2.
    const auto* lut = static_cast<const cmsPipeline*>(cmsReadTag(profile, tags[intent]));
    EXPECT_NE(lut, nullptr);
    // Away from paper white, whose node keeps its colour.
    for (const float c : {0.3f, 0.65f, 1.0f}) {
        for (const float m : {0.0f, 0.45f}) {
            for (const float k : {0.0f, 0.35f}) {
                const float cmyk[4] = {c, m, 1.0f - c, k};
                float lab[3] = {};
                cmsPipelineEvalFloat(cmyk, lab, lut);
                // Lab as LittleCMS floats it: L* / 100, (a* + 128) / 255, (b* + 128) / 255.
                out.push_back({lab[0] * 100.0, lab[1] * 255.0 - 128.0, lab[2] * 255.0 - 128.0});
            }
        }
    }
    cmsCloseProfile(profile);
    return out;
}

std::string SignatureText(uint32_t signature) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.push_back(static_cast<char>((signature >> shift) & 0xFF));
    }
    return text;
}

std::map<uint32_t, std::vector<uint8_t>> Tags(const std::string& path) {
    IccProfile profile;
    EXPECT_EQ(IccParseProfile(ReadFileBytes(path), &profile), kOk) << path;
    std::map<uint32_t, std::vector<uint8_t>> tags;
    for (const IccTagEntry& entry : profile.tags) {
        const std::span<const uint8_t> data = IccTagData(profile, entry.signature);
        tags[entry.signature].assign(data.begin(), data.end());
    }
    return tags;
}

// Adjusts `path` in quick mode (as `setUp` sets it) table by table and writes `output`.
void AdjustReal(const std::string& path, const std::string& output, void (*setUp)(AdjustWork*),
                int32_t smoothing) {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    setUp(work.get());
    work->applySmoothing = smoothing;
    ASSERT_TRUE(SetPathField(&work->inputPath, path));
    ASSERT_EQ(LoadProfileTables(work.get()), kOk) << work->lastError;
    for (int32_t table = 0; table < kTableCount; ++table) {
        if (work->lutSlots[static_cast<size_t>(table)].sharedWith >= 0) {
            continue;
        }
        work->currentTable = table;
        ASSERT_EQ(RunQuickAdjustment(work.get()), 0);
        ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    }
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output), kOk) << work->lastError;
}

// The colour LittleCMS gives paper white through the A2B table of `intent`.
std::array<float, 3> PaperWhite(const std::string& path, int intent) {
    std::array<float, 3> lab{};
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(profile, nullptr) << path;
    if (profile == nullptr) {
        return lab;
    }
    const cmsTagSignature tags[] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag};
    const auto* lut = static_cast<const cmsPipeline*>(cmsReadTag(profile, tags[intent]));
    const float paper[4] = {0, 0, 0, 0};
    if (lut != nullptr) {
        cmsPipelineEvalFloat(paper, lab.data(), lut);
    }
    cmsCloseProfile(profile);
    return lab;
}

bool IsTable(uint32_t signature) {
    return signature == IccSignature("A2B0") || signature == IccSignature("A2B1") ||
           signature == IccSignature("A2B2");
}

// With or without smoothing: a real table's curvature is its data, so smoothing a uniform
// shift leaves it a uniform shift and paper white (kept) exactly where it was.
TEST(RealProfiles, QuickModeMovesTheLookupsAndNothingElse) {
    int tried = 0;
    for (const RealProfile& real : kAdjustable) {
        if (!std::filesystem::exists(real.path)) {
            continue;
        }
        ++tried;
        for (const int32_t smoothing : {0, 1}) {
            SCOPED_TRACE(std::string(real.path) + (smoothing == 1 ? ", smoothed" : ""));
            TempDir dir;
            const std::string output = dir.File("adjusted.icc");
            AdjustReal(real.path, output, SetCyanPlusThree, smoothing);

            for (int intent = 0; intent < 3; ++intent) {
                SCOPED_TRACE(intent);
                const auto before = Lookups(real.path, intent);
                const auto after = Lookups(output, intent);
                ASSERT_EQ(before.size(), after.size());
                for (size_t i = 0; i < before.size(); ++i) {
                    EXPECT_NEAR(after[i][0] - before[i][0], 0.0, 0.02) << i;
                    EXPECT_NEAR(after[i][1] - before[i][1], -4.0, 0.05) << i;
                    EXPECT_NEAR(after[i][2] - before[i][2], -3.0, 0.05) << i;
                }
                EXPECT_EQ(PaperWhite(output, intent), PaperWhite(real.path, intent));
            }
            const auto original = Tags(real.path);
            const auto adjusted = Tags(output);
            for (const auto& [signature, data] : original) {
                if (signature == IccSignature("desc")) {
                    continue;
                }
                // Tags computed from the old tables are left out (ISO Coated v2 has two).
                if (signature == IccSignature("gamt") || signature == IccSignature("bkpt")) {
                    EXPECT_EQ(adjusted.count(signature), 0u) << SignatureText(signature);
                    continue;
                }
                ASSERT_EQ(adjusted.count(signature), 1u);
                if (IsTable(signature)) {
                    EXPECT_EQ(adjusted.at(signature).size(), data.size());
                    EXPECT_NE(adjusted.at(signature), data);
                } else {
                    EXPECT_EQ(adjusted.at(signature), data);
                }
            }
        }
    }
    if (tried == 0) {
        GTEST_SKIP() << "no real CMYK profile is installed (libgs-common, scribus-data)";
    }
}

// Level 0 and lightness 0 ask for nothing: smoothed or not, every table keeps its bytes.
TEST(RealProfiles, ANullCorrectionSmoothedLeavesTheTablesAsTheyWere) {
    int tried = 0;
    for (const RealProfile& real : kAdjustable) {
        if (!std::filesystem::exists(real.path)) {
            continue;
        }
        ++tried;
        SCOPED_TRACE(real.path);
        TempDir dir;
        const std::string output = dir.File("adjusted.icc");
        AdjustReal(
            real.path, output,
            [](AdjustWork* work) {
                SetCyanPlusThree(work);
                work->quickLevel = 0;
            },
            1);
        const auto original = Tags(real.path);
        const auto adjusted = Tags(output);
        // Unchanged tables keep every tag that describes them.
        EXPECT_EQ(original.size(), adjusted.size());
        for (const auto& [signature, data] : original) {
            if (signature != IccSignature("desc")) {
                ASSERT_EQ(adjusted.count(signature), 1u);
                EXPECT_EQ(adjusted.at(signature), data) << SignatureText(signature);
            }
        }
    }
    if (tried == 0) {
        GTEST_SKIP() << "no real CMYK profile is installed (libgs-common, scribus-data)";
    }
}

// The MD5 of a file with its flags, rendering intent and identifier zeroed, by md5sum.
std::string MaskedMd5(const std::string& path, const TempDir& dir) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.size() < 128) {
        return {};
    }
    std::fill_n(bytes.begin() + 44, 4, 0);
    std::fill_n(bytes.begin() + 64, 4, 0);
    std::fill_n(bytes.begin() + 84, 16, 0);
    const std::string masked = dir.File("masked.bin");
    EXPECT_TRUE(fixtures::WriteBytesToFile(masked, bytes));
    std::string out;
    if (std::FILE* pipe = ::popen(("md5sum '" + masked + "'").c_str(), "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, pipe) != nullptr) {
            out.assign(line, 32);
        }
        ::pclose(pipe);
    }
    return out;
}

std::string IdOf(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::string hex;
    for (size_t i = 84; i < 100 && i < bytes.size(); ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        hex += two;
    }
    return hex;
}

// The identifier of what is written is computed for it: ISO Coated v2 carries a valid one,
// and so does its adjusted copy; a version 4 profile always gets one.
TEST(RealProfiles, TheProfileIdIsThatOfTheWrittenBytes) {
    std::vector<std::string> inputs;
    for (const RealProfile& real : kAdjustable) {
        if (std::filesystem::exists(real.path)) {
            inputs.push_back(real.path);
        }
    }
    TempDir dir;
    fixtures::GeneratorOptions v4;
    v4.tableType = fixtures::TableType::kLutAtoB;
    inputs.push_back(dir.File("v4.icc"));
    ASSERT_TRUE(fixtures::WriteBytesToFile(inputs.back(), fixtures::GenerateProfile(v4)));
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string zero(32, '0');
        const bool hadId = IdOf(input) != zero;
        if (hadId) {
            EXPECT_EQ(IdOf(input), MaskedMd5(input, dir));  // the oracle agrees with the file
        }
        const std::string output = dir.File("adjusted.icc");
        std::filesystem::remove(output);
        AdjustReal(input, output, SetCyanPlusThree, 0);
        const bool version4 = ReadFileBytes(output).at(8) == 4;
        if (hadId || version4) {
            EXPECT_EQ(IdOf(output), MaskedMd5(output, dir));
            EXPECT_NE(IdOf(output), zero);
        } else {
            EXPECT_EQ(IdOf(output), zero);
        }
    }
}

// Lab through LittleCMS's transform of the profile's A2B0 (its XYZ converted as any
// application converts it). Relative colorimetric, which without an A2B1 reads A2B0 too: the
// perceptual transform of a version 4 profile also scales toward its black point, which
// keeps no shift uniform.
std::vector<std::array<double, 3>> LabThrough(const std::string& path) {
    std::vector<std::array<double, 3>> out;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    EXPECT_NE(profile, nullptr) << path;
    if (profile != nullptr) {
        cmsHTRANSFORM transform =
            cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                               INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        EXPECT_NE(transform, nullptr);
        // On the nodes of its 5-point grid: between them the table interpolates XYZ, where a
        // shift uniform in Lab is not.
        for (const double c : {25.0, 50.0, 75.0}) {
            for (const double m : {0.0, 50.0}) {
                for (const double k : {0.0, 25.0}) {
                    const double cmyk[4] = {c, m, 100.0 - c, k};
                    cmsCIELab v{};
                    cmsDoTransform(transform, cmyk, &v, 1);
                    out.push_back({v.L, v.a, v.b});
                }
            }
        }
        cmsDeleteTransform(transform);
        cmsCloseProfile(profile);
    }
    cmsCloseProfile(lab);
    return out;
}

// A profile whose tables hold XYZ is corrected in L*a*b* like any other; its nodes are read
// and written in the table's own XYZ encoding. Ghostscript's has A2B0 alone.
TEST(RealProfiles, AProfileThatConnectsThroughXyzIsAdjustedInLab) {
    const std::string path = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "libgs-common is not installed";
    }
    for (const int32_t smoothing : {0, 1}) {
        SCOPED_TRACE(smoothing);
        TempDir dir;
        const std::string output = dir.File("adjusted.icc");
        AdjustReal(path, output, SetCyanPlusThree, smoothing);
        const auto before = LabThrough(path);
        const auto after = LabThrough(output);
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i][0] - before[i][0], 0.0, 0.02) << i;
            EXPECT_NEAR(after[i][1] - before[i][1], -4.0, 0.02) << i;
            EXPECT_NEAR(after[i][2] - before[i][2], -3.0, 0.02) << i;
        }
        const auto original = Tags(path);
        const auto adjusted = Tags(output);
        for (const auto& [signature, data] : original) {
            if (signature == IccSignature("desc")) {
                continue;
            }
            if (signature == IccSignature("bkpt")) {
                EXPECT_EQ(adjusted.count(signature), 0u);  // the black point of the old table
                continue;
            }
            ASSERT_EQ(adjusted.count(signature), 1u);
            if (signature == IccSignature("A2B0")) {
                EXPECT_EQ(adjusted.at(signature).size(), data.size());
                EXPECT_NE(adjusted.at(signature), data);
            } else {
                EXPECT_EQ(adjusted.at(signature), data) << SignatureText(signature);
            }
        }
    }
}

}  // namespace
}  // namespace vellicor
