// Where a verification's patches and aims come from: measurement files, a target profile in
// either colorimetry, and the wedge.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "verify/ProofInputs.h"

namespace vellicor {
namespace {

using fixtures::TempDir;

constexpr const char* kIsoCoated = "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc";
constexpr const char* kSrgb = "/usr/share/color/icc/ghostscript/srgb.icc";

std::string Ti3(const std::vector<std::string>& rows) {
    std::string text =
        "CTI3\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K "
        "LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS " +
        std::to_string(rows.size()) + "\nBEGIN_DATA\n";
    for (const std::string& row : rows) {
        text += row + "\n";
    }
    return text + "END_DATA\n";
}

TEST(ProofInputsTest, MeasuredAimsArePairedWithTheProofsPatches) {
    const TempDir dir;
    std::ofstream(dir.File("target.ti3")) << Ti3({"1 0 0 0 0 95 0 -2", "2 100 0 0 0 55 -37 -50"});
    std::ofstream(dir.File("proof.ti3")) << Ti3({"2 100 0 0 0 54 -36 -51", "1 0 0 0 0 94 1 -2"});
    std::vector<ProofPatch> patches;
    Failure failure;
    ASSERT_EQ(ProofPatchesFromFiles(dir.File("target.ti3"), dir.File("proof.ti3"), false, &patches,
                                    nullptr, &failure),
              0)
        << failure.reason;
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].id, "1");
    EXPECT_DOUBLE_EQ(patches[0].aim.l, 95);
    EXPECT_DOUBLE_EQ(patches[0].proof.l, 94);
    EXPECT_DOUBLE_EQ(patches[1].proof.b, -51);

    EXPECT_EQ(ProofPatchesFromFiles(dir.File("target.ti3"), dir.File("missing.ti3"), false,
                                    &patches, nullptr, &failure),
              30);
    EXPECT_NE(failure.reason.find("missing.ti3"), std::string::npos) << failure.reason;
}

TEST(ProofInputsTest, AProfileGivesAimsWithOrWithoutItsPaper) {
    if (!std::filesystem::exists(kIsoCoated) || !std::filesystem::exists(kSrgb)) {
        GTEST_SKIP() << "needs scribus-data and libgs-common";
    }
    std::vector<ProofPatch> patches(2);
    patches[1].cmyk = {100, 0, 0, 0};
    std::string description;
    Failure failure;
    ASSERT_EQ(AimsFromProfile(kIsoCoated, AimIntent::kRelative, patches, &description, &failure), 0)
        << failure.reason;
    EXPECT_NE(description.find("ISO Coated"), std::string::npos) << description;
    // Relative to its own paper the paper is the white of the connection space ...
    EXPECT_NEAR(patches[0].aim.l, 100, 0.1);
    EXPECT_NEAR(patches[0].aim.b, 0, 0.1);
    const double cyanRelative = patches[1].aim.l;
    // ... with it, the paper's own colour, a little darker and bluer or yellower than white.
    ASSERT_EQ(AimsFromProfile(kIsoCoated, AimIntent::kAbsolute, patches, &description, &failure), 0)
        << failure.reason;
    EXPECT_LT(patches[0].aim.l, 99);
    EXPECT_GT(patches[0].aim.l, 90);
    EXPECT_LT(patches[1].aim.l, cyanRelative);
    EXPECT_LT(patches[1].aim.b, -30);

    EXPECT_EQ(AimsFromProfile(kSrgb, AimIntent::kRelative, patches, &description, &failure), 31);
    EXPECT_NE(failure.reason.find("not a CMYK profile"), std::string::npos) << failure.reason;
    EXPECT_EQ(
        AimsFromProfile("/nonexistent.icc", AimIntent::kRelative, patches, &description, &failure),
        30);
}

TEST(ProofInputsTest, TheFograMediaWedgeIsReadFromArgyllAndRecognised) {
    if (!std::filesystem::exists(kFograMediaWedgeV3Path)) {
        GTEST_SKIP() << "needs argyll-ref";
    }
    ProofWedge wedge;
    Failure failure;
    ASSERT_EQ(ReadProofWedge(kFograMediaWedgeV3Id, &wedge, &failure), 0) << failure.reason;
    EXPECT_EQ(wedge.name, kFograMediaWedgeV3Name);
    ASSERT_EQ(wedge.patches.size(), 72u);
    int paper = 0;
    int solids = 0;
    int greys = 0;
    std::vector<ProofPatch> patches;
    for (const CgatsPatch& p : wedge.patches) {
        paper += InGroup(p.cmyk, PatchGroup::kPaper);
        solids += InGroup(p.cmyk, PatchGroup::kSolids);
        greys += InGroup(p.cmyk, PatchGroup::kGreys);
        ProofPatch patch;
        patch.cmyk = p.cmyk;
        patches.push_back(patch);
    }
    EXPECT_EQ(paper, 1);
    EXPECT_EQ(solids, 4);
    EXPECT_EQ(greys, 6);
    // A proof with the wedge's patches in any order is the wedge; one patch short is not.
    std::reverse(patches.begin(), patches.end());
    EXPECT_EQ(WedgeNameOf(patches), kFograMediaWedgeV3Name);
    ASSERT_EQ(SelectWedgePatches(wedge, &patches, &failure), 0) << failure.reason;
    EXPECT_DOUBLE_EQ(patches[0].cmyk[0], 100);  // the wedge's order again
    patches.erase(patches.begin());
    EXPECT_EQ(WedgeNameOf(patches), "71 patches");
    EXPECT_EQ(SelectWedgePatches(wedge, &patches, &failure), 32);
    EXPECT_NE(failure.reason.find("C 100 M 0 Y 0 K 0"), std::string::npos) << failure.reason;

    EXPECT_EQ(ReadProofWedge("/nonexistent.ti1", &wedge, &failure), 30);
}

}  // namespace
}  // namespace vellicor
