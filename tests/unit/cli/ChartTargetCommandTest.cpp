// vellicor-cli chart-target against the stub targen and printtarg.

#include "CliTestSupport.h"

namespace vellicor::clitest {
namespace {

// chart-target with the stand-ins for targen and printtarg first on PATH: the chart's files,
// how to print them, and a helper's failure in its own words.
TEST(ChartTargetCommandTest, ChartTargetMakesTheChartAndSaysHowToPrintIt) {
    TempDir dir;
    const char* path = ::getenv("PATH");
    const std::string stubs = std::string("PATH=") + VELLICOR_STUB_ARGYLL_DIR + ":" +
                              (path != nullptr ? path : "/usr/bin:/bin");
    const std::string base = dir.File("press proof");
    const CliRun made = Cli({"env", stubs, "STUB_ARGYLL_SCENARIO=ok", VELLICOR_CLI, "chart-target",
                             "--chart", "120", "--instrument", "dtp20", "-o", base},
                            dir, "", true);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find(base + ".ti2: 2 patches on 1 page for reading"), std::string::npos)
        << made.out;
    EXPECT_NE(made.out.find("  page: " + base + ".tif"), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("Print the page through the workflow being checked"), std::string::npos)
        << made.out;
    EXPECT_NE(made.err.find("Total pages needed = 1"), std::string::npos) << made.err;

    const CliRun failed =
        Cli({"env", stubs, "STUB_ARGYLL_SCENARIO=printtarg-fail", VELLICOR_CLI, "chart-target",
             "--chart", "120", "--instrument", "dtp20", "-o", dir.File("other")},
            dir, "", true);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("vellicor-cli: the chart could not be made\nvellicor-cli: printtarg "
                              "failed (exit status 1): printtarg: Error - Patch size is too small"),
              std::string::npos)
        << failed.err;

    const CliRun refused = Cli({"chart-target", "--chart", "wedge", "--profile", "p.icc",
                                "--instrument", "i1pro", "-o", dir.File("w")},
                               dir);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--profile chooses the patches of a number of patches"),
              std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace vellicor::clitest
