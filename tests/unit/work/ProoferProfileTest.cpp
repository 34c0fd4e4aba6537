// What may serve as a proofer's profile: an output profile with tables both ways, its own
// colorimetric ones or the perceptual ones standing in; the round trip through it gives back
// what it reaches and lifts what it does not.

#include "work/ProoferProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProoferProfiles.h"
#include "fixtures/TempDir.h"

namespace vellicor {
namespace {

TEST(ProoferProfileTest, OnlyOutputProfilesWithTablesBothWaysServe) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string fault;  // empty: usable
    };
    fixtures::GeneratorOptions withB2A;
    withB2A.b2aGridPoints = 9;
    const std::vector<Case> cases = {
        {"usable", fixtures::SmallGamutProofer(30.0), ""},
        {"nothing", {}, "LittleCMS cannot open it as a profile"},
        {"no profile", std::vector<uint8_t>(300, 0x41), "LittleCMS cannot open it as a profile"},
        {"input class",
         fixtures::SmallGamutProofer(30.0, 200.0, fixtures::ProoferVariant::kInputClass),
         "it is no output (printer) profile"},
        {"A2B only", fixtures::SmallGamutProofer(30.0, 200.0, fixtures::ProoferVariant::kNoB2A),
         "it has no Lab-to-device table (B2A1 or B2A0)"},
        {"generated without B2A", fixtures::GenerateProfile({}),
         "it has no Lab-to-device table (B2A1 or B2A0)"},
        {"generated with B2A", fixtures::GenerateProfile(withB2A), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProoferProfileFault(c.bytes), c.fault) << c.name;
    }
}

// Debian's printer profiles: ISO Coated v2 holds every table, ghostscript's PostScript CMYK
// only A2B0 and B2A0; sRGB is a display's.
TEST(ProoferProfileTest, RealProfiles) {
    struct Case {
        const char* path;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc", true},
        {"/usr/share/color/icc/ghostscript/ps_cmyk.icc", true},
        {"/usr/share/color/icc/ghostscript/default_cmyk.icc", true},
        {"/usr/share/color/icc/ghostscript/srgb.icc", false},
    };
    size_t read = 0;
    for (const Case& c : cases) {
        if (!std::filesystem::exists(c.path)) {
            continue;
        }
        ++read;
        std::vector<uint8_t> bytes;
        Failure failure;
        const int32_t status = ReadProoferProfile(c.path, &bytes, &failure);
        EXPECT_EQ(status, c.usable ? kOk : kProoferUnusable) << c.path << ": " << failure.reason;
        EXPECT_EQ(bytes.empty(), !c.usable) << c.path;
        if (!c.usable) {
            EXPECT_NE(failure.reason.find(c.path), std::string::npos) << failure.reason;
        }
    }
    if (read == 0) {
        GTEST_SKIP() << "scribus-data and libgs-common are not installed";
    }
}

TEST(ProoferProfileTest, ReadingSaysWhichFileAndWhy) {
    fixtures::TempDir dir;
    std::vector<uint8_t> bytes = {1, 2, 3};
    Failure failure;
    EXPECT_EQ(ReadProoferProfile(dir.File("missing.icc"), &bytes, &failure), kProfileCannotOpen);
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(failure.reason.find("missing.icc: the proofer's profile cannot be opened"),
              std::string::npos)
        << failure.reason;
    const std::string good = dir.File("proofer.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(good, fixtures::SmallGamutProofer(30.0)));
    EXPECT_EQ(ReadProoferProfile(good, &bytes, &failure), kOk);
    EXPECT_EQ(bytes, fixtures::ReadFileBytes(good));
}

// Colours within the gamut come back as they went; darker ones come back at its black, in
// relative colorimetry, and in absolute colorimetry on the proofer's own paper.
TEST(ProoferProfileTest, TheRoundTripLiftsWhatTheProoferCannotReach) {
    const std::vector<uint8_t> proofer = fixtures::SmallGamutProofer(30.0, 40.0);
    for (const bool absolute : {false, true}) {
        std::vector<std::array<double, 3>> lab = {
            {60.0, 10.0, -20.0}, {20.0, 0.0, 0.0}, {50.0, 60.0, 0.0}};
        ASSERT_TRUE(ProoferRoundTrip(proofer, absolute, &lab));
        EXPECT_NEAR(lab[0][0], 60.0, 0.05);
        EXPECT_NEAR(lab[0][1], 10.0, 0.05);
        EXPECT_NEAR(lab[0][2], -20.0, 0.05);
        EXPECT_NEAR(lab[1][0], 30.0, 0.05);
        EXPECT_NEAR(lab[2][1], 40.0, 0.2);  // chroma cut to the proofer's limit
    }
    std::vector<std::array<double, 3>> lab = {{50.0, 0.0, 0.0}};
    EXPECT_FALSE(ProoferRoundTrip(std::vector<uint8_t>(10, 0), false, &lab));
    EXPECT_EQ(lab[0][0], 50.0);
}

}  // namespace
}  // namespace vellicor
