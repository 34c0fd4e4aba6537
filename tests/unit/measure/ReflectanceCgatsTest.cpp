// Spectral measurement files: reflectances become D50 / 2° L*a*b*, checked against ArgyllCMS's
// spec2cie on the same files made here at test time, and read alike whatever their bands are
// named and however their scale is given.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ArgyllSupport.h"
#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "colour/DeltaE.h"
#include "measure/CgatsFile.h"
#include "measure/MeasurementImport.h"
#include "measure/MeasurementSummary.h"

namespace vellicor {
namespace {

// Reflectances (fractions of 1) from a few smooth curves: a paper white with a blue-ish
// brightener bump, a cyan, a magenta, a yellow, a dark near-neutral and a red.
double Curve(int patch, double nm) {
    const auto bump = [nm](double centre, double width) {
        return std::exp(-(nm - centre) * (nm - centre) / (2.0 * width * width));
    };
    const auto edge = [nm](double at, double width) {
        return 1.0 / (1.0 + std::exp(-(nm - at) / width));
    };
    switch (patch) {
        case 0:
            return 0.86 + 0.05 * bump(440, 20) - 0.08 * (1.0 - edge(410, 10));
        case 1:
            return 0.06 + 0.72 * bump(480, 45);
        case 2:
            return 0.08 + 0.7 * (1.0 - bump(540, 35)) * (0.6 + 0.4 * edge(600, 15));
        case 3:
            return 0.05 + 0.83 * edge(500, 12);
        case 4:
            return 0.03 + 0.01 * std::sin(nm / 40.0);
        default:
            return 0.05 + 0.8 * edge(595, 10);
    }
}
constexpr int kPatches = 6;

struct Layout {
    const char* name;
    double start;
    double step;
    int count;
};

// An ArgyllCMS .ti3 of the curves, in percent, as its instruments write it.
std::string ArgyllSpectralText(const Layout& layout) {
    std::string text = "CTI3\n\nDESCRIPTOR \"smooth curves\"\nORIGINATOR \"test\"\n";
    text += "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"CMYK_LAB\"\n";
    const double end = layout.start + layout.step * (layout.count - 1);
    char number[64];
    text += "KEYWORD \"SPECTRAL_BANDS\"\nSPECTRAL_BANDS \"" + std::to_string(layout.count) + "\"\n";
    std::snprintf(number, sizeof number, "%.6f", layout.start);
    text += "KEYWORD \"SPECTRAL_START_NM\"\nSPECTRAL_START_NM \"" + std::string(number) + "\"\n";
    std::snprintf(number, sizeof number, "%.6f", end);
    text += "KEYWORD \"SPECTRAL_END_NM\"\nSPECTRAL_END_NM \"" + std::string(number) + "\"\n";
    text += "KEYWORD \"SPECTRAL_NORM\"\nSPECTRAL_NORM \"100.0\"\n\n";
    text += "NUMBER_OF_FIELDS " + std::to_string(5 + layout.count) + "\nBEGIN_DATA_FORMAT\n";
    text += "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K";
    for (int i = 0; i < layout.count; ++i) {
        std::snprintf(number, sizeof number, " SPEC_%.0f", layout.start + layout.step * i);
        text += number;
    }
    text += "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(kPatches) + "\nBEGIN_DATA\n";
    for (int p = 0; p < kPatches; ++p) {
        text += std::to_string(p + 1) + " " + std::to_string(p * 10) + " 0 0 0";
        for (int i = 0; i < layout.count; ++i) {
            std::snprintf(number, sizeof number, " %.5f",
                          100.0 * Curve(p, layout.start + layout.step * i));
            text += number;
        }
        text += "\n";
    }
    return text + "END_DATA\n";
}

double DeltaE00(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return DeltaE2000({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
}

class SpectralAgainstSpec2cie : public ::testing::TestWithParam<Layout> {};

// spec2cie adds XYZ and LAB fields to the spectra; our reader takes a file's LAB before its
// spectra, so the one file read after spec2cie gives its figures, read before it ours.
TEST_P(SpectralAgainstSpec2cie, LabAgreesWithinFiveHundredthsOfDeltaE00) {
    if (std::system("command -v spec2cie >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ArgyllCMS (Debian package argyll) is not installed";
    }
    const Layout& layout = GetParam();
    TestFolder folder;
    const std::string spectral = folder.Write("spectral.ti3", ArgyllSpectralText(layout));
    const std::string converted = folder.File("converted.ti3");
    int status = 0;
    const std::string output =
        RunCommand("spec2cie '" + spectral + "' '" + converted + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << output;

    const CgatsData ours = ReadCgatsOk(spectral);
    const CgatsData theirs = ReadCgatsOk(converted);
    EXPECT_EQ(ours.colour, CgatsColour::kSpectral);
    EXPECT_EQ(theirs.colour, CgatsColour::kLab);
    EXPECT_EQ(ours.spectralBands.count, layout.count);
    EXPECT_EQ(ours.spectralBands.stepNm, layout.step);
    EXPECT_FALSE(ours.spectralUnitScale);
    ASSERT_EQ(ours.patches.size(), static_cast<size_t>(kPatches));
    ASSERT_EQ(theirs.patches.size(), ours.patches.size());
    for (size_t i = 0; i < ours.patches.size(); ++i) {
        SCOPED_TRACE(testing::Message()
                     << "patch " << i + 1 << ": ours " << ours.patches[i].lab[0] << ", "
                     << ours.patches[i].lab[1] << ", " << ours.patches[i].lab[2] << ", spec2cie's "
                     << theirs.patches[i].lab[0] << ", " << theirs.patches[i].lab[1] << ", "
                     << theirs.patches[i].lab[2]);
        EXPECT_EQ(ours.patches[i].cmyk, theirs.patches[i].cmyk);
        EXPECT_LT(DeltaE00(ours.patches[i].lab, theirs.patches[i].lab), 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpectralAgainstSpec2cie,
                         ::testing::Values(Layout{"Ten380To730", 380, 10, 36},
                                           Layout{"Five380To780", 380, 5, 81},
                                           Layout{"Twenty400To700", 400, 20, 16},
                                           Layout{"Ten400To700", 400, 10, 31}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same spectra under each name instruments' software gives its bands, in fractions of 1
// or percent, with or without SPECTRAL_NORM, give the same colours.
TEST(ReflectanceCgatsTest, BandNamesAndScalesReadAlike) {
    TestFolder folder;
    const Layout layout{"", 380, 10, 36};
    const CgatsData reference = ReadCgatsOk(folder.Write("ref.ti3", ArgyllSpectralText(layout)));
    const struct {
        const char* prefix;
        double scale;
        const char* header;
        bool unitScale;
    } styles[] = {
        {"SPECTRAL_NM_", 1.0, "", true},
        {"SPECTRAL_NM", 100.0, "", false},
        {"SPECTRAL_", 1.0, "SPECTRAL_NORM \"1\"\n", true},
        {"nm", 100.0, "", false},
        {"spec_", 255.0, "SPECTRAL_NORM \"255\"\n", false},
    };
    for (const auto& style : styles) {
        SCOPED_TRACE(style.prefix);
        std::string fields = "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K";
        for (int i = 0; i < layout.count; ++i) {
            fields += " " + std::string(style.prefix) + std::to_string(380 + 10 * i);
        }
        std::vector<std::string> rows;
        for (int p = 0; p < kPatches; ++p) {
            std::string row = std::to_string(p + 1) + " " + std::to_string(p * 10) + " 0 0 0";
            for (int i = 0; i < layout.count; ++i) {
                char number[32];
                std::snprintf(number, sizeof number, " %.7f",
                              style.scale * Curve(p, 380.0 + 10.0 * i));
                row += number;
            }
            rows.push_back(row);
        }
        const CgatsData data = ReadCgatsOk(folder.Write(
            "styled.txt",
            CgatsText(fields, rows, std::string(style.header) + "MEASUREMENT_CONDITION \"M1\"\n")));
        EXPECT_EQ(data.colour, CgatsColour::kSpectral);
        EXPECT_EQ(data.spectralUnitScale, style.unitScale);
        EXPECT_EQ(data.measurementCondition, "M1");
        ASSERT_EQ(data.patches.size(), reference.patches.size());
        for (size_t i = 0; i < data.patches.size(); ++i) {
            EXPECT_LT(DeltaE00(data.patches[i].lab, reference.patches[i].lab), 1e-3) << i;
        }
    }
}

// A file with LAB beside its spectra keeps the LAB it states.
TEST(ReflectanceCgatsTest, StatedLabComesBeforeTheSpectra) {
    TestFolder folder;
    std::string fields = "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B";
    std::string row = "1 0 0 0 0 55 10 -20";
    for (int nm = 380; nm <= 730; nm += 10) {
        fields += " SPEC_" + std::to_string(nm);
        row += " 90";
    }
    const CgatsData data = ReadCgatsOk(folder.Write("both.txt", CgatsText(fields, {row})));
    EXPECT_EQ(data.colour, CgatsColour::kLab);
    EXPECT_EQ(data.patches[0].lab, (std::array<double, 3>{55, 10, -20}));
}

TEST(ReflectanceCgatsTest, SummaryNamesTheBandsAndTheCondition) {
    TestFolder folder;
    std::string text = ArgyllSpectralText({"", 400, 10, 31});
    text.insert(text.find("KEYWORD"), "MEASUREMENT_CONDITION \"M2\"\n");
    const std::string path = folder.Write("m2.ti3", text);
    const CgatsData data = ReadCgatsOk(path);
    const std::vector<std::string> lines =
        FormatMeasurementSummary(SummariseMeasurements(path, data, "", nullptr, PairingKey::kAuto));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("6 patches, CTI3, colours from spectra 400-700 nm every 10 nm "
                            "(D50, 2\u00b0), measured M2"),
              std::string::npos)
        << lines[0];
}

// A CGATS.17 file of spectra in fractions of 1 at 20 nm: a paper of flat reflectance 0.88 has
// the L* of 0.88 and no hue; a cyan is blue-green.
TEST(ReflectanceCgatsTest, CgatsFileOfFractionsAtTwentyNanometres) {
    const CgatsData data = ReadCgatsOk(TestDataFile("cgats-spectral-fractions-m1.txt"));
    EXPECT_EQ(data.colour, CgatsColour::kSpectral);
    EXPECT_TRUE(data.spectralUnitScale);
    EXPECT_EQ(data.measurementCondition, "M1");
    ASSERT_EQ(data.patches.size(), 3u);
    EXPECT_EQ(data.patches[0].name, "paper");
    EXPECT_NEAR(data.patches[0].lab[0], 116.0 * std::cbrt(0.88) - 16.0, 1e-6);
    EXPECT_NEAR(data.patches[0].lab[1], 0.0, 1e-6);
    EXPECT_NEAR(data.patches[0].lab[2], 0.0, 1e-6);
    EXPECT_LT(data.patches[1].lab[1], -10.0);
    EXPECT_LT(data.patches[1].lab[2], -10.0);
    EXPECT_EQ(data.patches[2].cmyk, (std::array<double, 4>{0, 0, 0, 100}));
}

// Files that name different measurement conditions are refused together unless the user says
// so; a file that names none, or the same one, pairs as before. The summary warns either way.
TEST(ReflectanceCgatsTest, MeasurementConditionsDifferentConditionsAreRefusedUnlessAccepted) {
    TestFolder folder;
    const auto write = [&folder](const std::string& name, const std::string& condition) {
        const std::string header =
            condition.empty() ? "" : "MEASUREMENT_CONDITION \"" + condition + "\"\n";
        return folder.Write(
            name,
            CgatsText(kCmykLabFields, {"1 0 0 0 0 90 0 0", "2 100 0 0 0 55 -37 -50"}, header));
    };
    const std::string m0 = write("m0.txt", "M0");
    const std::string m1 = write("m1.txt", "m1");
    const std::string other = write("m1-too.txt", "M1");
    const std::string none = write("none.txt", "");
    const struct {
        std::string target;
        std::string printer;
        bool accepted;
        int32_t status;
    } cases[] = {
        {m0, m1, false, kPatchPairingRefused},
        {m0, m1, true, 0},
        {m0, none, false, 0},
        {m1, other, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " with " + c.printer + (c.accepted ? ", accepted" : ""));
        MeasurementImport request;
        request.targetPath = c.target;
        request.printerPath = c.printer;
        request.mixedConditions = c.accepted;
        MeasurementImportReport report;
        EXPECT_EQ(ReadMeasurementPairs(request, &report), c.status) << report.reason;
        if (c.status != 0) {
            EXPECT_NE(report.reason.find("different conditions (" + m0 + " M0, " + m1 + " M1)"),
                      std::string::npos)
                << report.reason;
            EXPECT_TRUE(report.paired.empty());
        } else {
            EXPECT_EQ(report.pairs, 2);
        }
    }

    const CgatsData target = ReadCgatsOk(m0);
    const CgatsData printer = ReadCgatsOk(m1);
    const std::vector<std::string> lines = FormatMeasurementSummary(
        SummariseMeasurements(m0, target, m1, &printer, PairingKey::kAuto));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_NE(lines[0].find(", measured M0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[4].find("warning: the files were measured under different conditions"),
              std::string::npos)
        << lines[4];
}

}  // namespace
}  // namespace vellicor
