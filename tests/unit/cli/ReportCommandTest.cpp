// vellicor-cli report and an adjusting command's --report: the page and what it looks through.

#include "CliTestSupport.h"

namespace vellicor::clitest {
namespace {

TEST(ReportCommandTest, ReportsComeFromTheAdjustingCommandAndFromTwoProfiles) {
    TempDir dir;
    const std::string input = Sample(dir, 9);
    const std::string data = dir.File("spots.txt");
    WriteText(data,
              "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t1\t1\n"
              "0\t100\t100\t0\t50\t60\t40\t48\t58\t42\n");
    const std::string output = dir.File("spot.icm");
    const std::string page = dir.File("spot.html");
    const CliRun spot = Cli(
        {"spot", "--data", data, "--reduce-strong", "no", input, "-o", output, "--report", page},
        dir);
    ASSERT_EQ(spot.status, 0) << spot.err;
    EXPECT_NE(spot.out.find("report: " + page), std::string::npos) << spot.out;
    EXPECT_NE(spot.out.find("measured patches: "), std::string::npos) << spot.out;
    const std::string html = ReadText(page);
    EXPECT_NE(html.find("<td>Spot 1</td><td>0 100 100 0</td>"), std::string::npos);

    // The same report from the two files, the page beside the adjusted profile by default.
    const CliRun report = Cli({"report", "--data", data, "--force", input, output}, dir);
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(ReadText(dir.File("spot.html")), html);
    // Without measurements the patches are left out.
    const std::string bare = dir.File("bare.html");
    ASSERT_EQ(Cli({"report", input, output, "-o", bare}, dir).status, 0);
    EXPECT_EQ(ReadText(bare).find("Measured patches"), std::string::npos);
    EXPECT_NE(ReadText(bare).find(" nodes moved, mean "), std::string::npos);

    // An existing page is kept unless --force; the profile is not written either.
    const CliRun again =
        Cli({"quick", "--level", "+2", input, "-o", dir.File("quick.icm"), "--report", page}, dir);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("quick.icm")));
    EXPECT_EQ(ReadText(page), html);
    // Profiles of different grids are no original and adjusted.
    const std::string eleven = dir.File("eleven.icc");
    fixtures::GeneratorOptions options;
    options.gridPoints = 11;
    ASSERT_TRUE(fixtures::WriteBytesToFile(eleven, fixtures::GenerateProfile(options)));
    const CliRun differ = Cli({"report", input, eleven, "-o", dir.File("x.html")}, dir);
    EXPECT_EQ(differ.status, 1);
    EXPECT_NE(differ.err.find("not the same table"), std::string::npos) << differ.err;
}

// A report looks through the intent asked for (relative colorimetric unless told), on both
// roads to a page; a word that names no intent is a usage error.
TEST(ReportCommandTest, ReportsLookThroughTheIntentAskedFor) {
    TempDir dir;
    const std::string input = Sample(dir, 9);
    const std::string output = dir.File("quick.icm");
    const std::string relative = dir.File("relative.html");
    ASSERT_EQ(
        Cli({"quick", "--level", "+2", input, "-o", output, "--report", relative}, dir).status, 0);
    EXPECT_NE(ReadText(relative).find("relative colorimetric intent"), std::string::npos);
    const struct {
        const char* word;
        const char* shown;
    } kIntents[] = {{"perceptual", "perceptual intent"},
                    {"saturation", "saturation intent"},
                    {"absolute", "absolute colorimetric intent"}};
    for (const auto& intent : kIntents) {
        const std::string page = dir.File(std::string(intent.word) + ".html");
        ASSERT_EQ(Cli({"report", "--intent", intent.word, input, output, "-o", page}, dir).status,
                  0)
            << intent.word;
        EXPECT_NE(ReadText(page).find(intent.shown), std::string::npos) << intent.word;
    }
    const CliRun vivid = Cli({"report", "--intent", "vivid", input, output, "-o", "x.html"}, dir);
    EXPECT_EQ(vivid.status, 2);
    EXPECT_NE(vivid.err.find("perceptual"), std::string::npos) << vivid.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.html")));
}

}  // namespace
}  // namespace vellicor::clitest
