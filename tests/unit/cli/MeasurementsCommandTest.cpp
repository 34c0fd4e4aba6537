// vellicor-cli measurements: showing measurement files and converting them.

#include "CliTestSupport.h"

namespace vellicor::clitest {
namespace {

// Chart files into a data file and back out as CGATS that ArgyllCMS reads: the differences
// colverify finds are those the summary printed.
TEST(MeasurementsCommandTest, MeasurementsConvertBetweenTheDataFileAndCgats) {
    SKIP_WITHOUT_ARGYLL();
    TempDir dir;
    const ChartFiles files = MakeChartFiles(dir);
    const CliRun summary = Cli({"measurements", files.target, files.printer}, dir);
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find("1539 patches"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("dE00 target - printer: mean "), std::string::npos);

    const std::string data = dir.File("data.txt");
    const CliRun toData =
        Cli({"measurements", "--to", "data", files.target, files.printer, "-o", data}, dir);
    ASSERT_EQ(toData.status, 0) << toData.err;
    auto work = std::make_unique<AdjustWork>();
    MeasurementFileReport read;
    ASSERT_EQ(ReadMeasurementFile(work.get(), data, &read), 0) << read.reason;
    EXPECT_EQ(read.labRevK, 256);
    EXPECT_GT(read.pointRevK, 0);

    const std::string target = dir.File("target-out.ti3");
    const std::string printer = dir.File("printer-out.ti3");
    const CliRun toTarget = Cli({"measurements", "--to", "cgats", data, "-o", target}, dir);
    ASSERT_EQ(toTarget.status, 0) << toTarget.err;
    const CliRun toPrinter =
        Cli({"measurements", "--to", "cgats", "--column", "printer", data, "-o", printer}, dir);
    ASSERT_EQ(toPrinter.status, 0) << toPrinter.err;
    // The spot section is written: it carries the CMYK.
    const size_t section = toPrinter.out.find("pointRev: ");
    ASSERT_NE(section, std::string::npos) << toPrinter.out;
    double mean = 0;
    ASSERT_EQ(std::sscanf(toPrinter.out.c_str() + toPrinter.out.find("mean ", section), "mean %lf",
                          &mean),
              1);
    const ColverifyResult verified = Colverify(target, printer);
    ASSERT_TRUE(verified.read) << verified.output;
    EXPECT_NEAR(verified.average, mean, 0.006);

    const CliRun twice = Cli({"measurements", "--to", "cgats", data, "-o", target}, dir);
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("--force"), std::string::npos) << twice.err;
    const CliRun noAdjusted = Cli(
        {"measurements", "--to", "cgats", "--column", "adjusted", data, "-o", dir.File("a")}, dir);
    EXPECT_EQ(noAdjusted.status, 1);
    EXPECT_NE(noAdjusted.err.find("no adjusted column"), std::string::npos) << noAdjusted.err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"measurements", "--to", "data", files.target, "-o", data},
          {"measurements", "--to", "cgats", files.target, "-o", data},
          {"measurements", data, "-o", data},
          {"measurements", "--to", "cgats", data}}) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        EXPECT_EQ(Cli(args, dir).status, 2);
    }
}

// A measurement file on a pipe is read once: it was opened once to see whether it is a data
// file and again to be read, which found the first line cut ("the first line holds 7 words").
TEST(MeasurementsCommandTest, AMeasurementFileOnAPipeIsReadOnce) {
    TempDir dir;
    const std::string chart =
        Quote(std::string(VELLICOR_TEST_DATA_DIR) + "/cgats-characterisation-xyz-lab.txt");
    const CliRun summary = Shell("cat " + chart + " | VELLICOR measurements /dev/stdin", dir);
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find("8 patches"), std::string::npos) << summary.out;
    const CliRun converted =
        Shell("cat " + chart + " | VELLICOR measurements --to data /dev/stdin " + chart + " -o " +
                  Quote(dir.File("data.txt")),
              dir);
    EXPECT_EQ(converted.status, 0) << converted.err;
    auto work = std::make_unique<AdjustWork>();
    MeasurementFileReport read;
    ASSERT_EQ(ReadMeasurementFile(work.get(), dir.File("data.txt"), &read), 0) << read.reason;
    EXPECT_GT(read.pointRevK, 0);
    WriteText(dir.File("data.txt"),
              "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t1\t1\n"
              "0\t100\t100\t0\t50\t60\t40\t48\t58\t42\n");
    const CliRun dataFile =
        Shell("cat " + Quote(dir.File("data.txt")) + " | VELLICOR measurements /dev/stdin", dir);
    EXPECT_EQ(dataFile.status, 0) << dataFile.err;
    EXPECT_NE(dataFile.out.find("measurement data file"), std::string::npos) << dataFile.out;
}

// A data file at a long path (its path went whole into the descriptor, refused as holding "a
// quotation mark or a control character") or with a quotation mark in its name converts.
TEST(MeasurementsCommandTest, ADataFileAtAnyPathConvertsToCgats) {
    TempDir dir;
    std::string folder = dir.path().string();
    while (folder.size() < 200) {
        folder += "/" + std::string(40, 'f');
        std::filesystem::create_directory(folder);
    }
    const std::string data =
        "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t1\t1\n"
        "0\t100\t100\t0\t50\t60\t40\t48\t58\t42\n";
    for (const std::string& path : {folder + "/measured.txt", dir.File("say \"cheese\".txt")}) {
        SCOPED_TRACE(path);
        WriteText(path, data);
        const std::string out = dir.File("out.ti3");
        const CliRun run = Cli({"measurements", "--to", "cgats", path, "-o", out, "--force"}, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        CgatsData read;
        CgatsReport report;
        EXPECT_EQ(ReadCgatsFile(out, &read, &report), 0) << report.reason;
        EXPECT_NE(ReadText(out).find("DESCRIPTOR \"target colours of "), std::string::npos);
    }
}

}  // namespace
}  // namespace vellicor::clitest
