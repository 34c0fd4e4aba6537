// vellicor-cli measure --chart against the stub chartread.

#include "CliTestSupport.h"

namespace vellicor::clitest {
namespace {

// measure --chart with the stand-in chartread: the user's keys reach it, its prompts reach
// the terminal, and when the keys run out the reading ends with what was read.
TEST(ChartReadCommandTest, MeasureChartPassesKeysToChartreadAndKeepsWhatWasRead) {
    TempDir dir;
    WriteText(dir.File("chart.ti2"),
              "CTI2\n\nNUMBER_OF_FIELDS 6\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC CMYK_C CMYK_M "
              "CMYK_Y CMYK_K\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS 4\nBEGIN_DATA\n1 \"A1\" 0 0 0 0\n"
              "2 \"A2\" 100 0 0 0\n3 \"B1\" 0 100 0 0\n4 \"B2\" 0 0 100 0\nEND_DATA\n");
    const char* path = ::getenv("PATH");
    const std::string stubs =
        std::string(VELLICOR_STUB_ARGYLL_DIR) + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    // Strip A read, then done with B unread.
    const CliRun run = Cli({"env", "PATH=" + stubs, "bash", "-c",
                            "printf ' d' | exec \"$0\" measure --chart \"$1\" -o \"$2\"",
                            VELLICOR_CLI, dir.File("chart.ti2"), dir.File("proof.ti3")},
                           dir, "", true);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Ready to read strip pass A"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Are you sure [y/n]"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("proof.ti3: 2 patches, the reading ended early with what was read"),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace vellicor::clitest
