// vellicor-cli info: what a profile holds, as read.

#include "CliTestSupport.h"

namespace vellicor::clitest {
namespace {

// A table of a shape this program does not adjust (a 7-colour profile's) is described by what
// was read of it, without a grid or value size it never had.
TEST(InfoCommandTest, InfoDescribesTablesOfOtherShapesByWhatWasRead) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLut16;
    options.gridPoints = 5;
    std::vector<uint8_t> bytes = fixtures::GenerateProfile(options);
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(bytes, &profile), kOk);
    const char space[] = "7CLR";
    std::copy(space, space + 4, bytes.begin() + 16);
    for (const IccTagEntry& entry : profile.tags) {
        if (entry.signature == IccSignature("A2B0") || entry.signature == IccSignature("A2B1") ||
            entry.signature == IccSignature("A2B2")) {
            bytes[entry.offset + 8] = 7;  // inputs
        }
    }
    const std::string input = dir.File("seven.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, bytes));
    const CliRun run = Cli({"info", input}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("A2B0:         mft2, 7 inputs, 3 outputs: not adjustable: "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("0 grid points"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("0-bit values"), std::string::npos) << run.out;
}

TEST(InfoCommandTest, InfoDescribesTheTables) {
    TempDir dir;
    const std::string input = Sample(dir);
    const CliRun run = Cli({"info", input}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Vellicor Synthetic CMYK Printer"), std::string::npos);
    EXPECT_NE(run.out.find("A2B1:         mft1, 4 inputs, 3 outputs, 9 grid points: adjustable"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("round trip:   A2B1/B2A1: not measured: the profile has no such pair"),
              std::string::npos)
        << run.out;
    const CliRun help = Cli({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vellicor-cli"), std::string::npos);
}

}  // namespace
}  // namespace vellicor::clitest
