// vellicor-cli end to end: the real executable on generated profiles.

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../measure/ArgyllSupport.h"
#include "CliRunSupport.h"
#include "cli/CommandOptions.h"
#include "colour/DeltaE.h"
#include "engine/ChartAdjust.h"
#include "engine/ChartAdjustAim.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TableBytes.h"
#include "fixtures/TempDir.h"
#include "icc/IccProfile.h"
#include "measure/AccurateSheet.h"
#include "measure/CgatsFile.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementImport.h"
#include "measure/SpotSheet.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/QuickSettings.h"

namespace vellicor {
namespace {

using clitest::CliRun;
using clitest::Quote;
using clitest::RunShell;
using fixtures::TempDir;

// Runs the command line with standard input from /dev/null (not a terminal), in `cwd` when
// one is given.
// With `wholeCommand`, `args` name the program to run as their first word.
CliRun Cli(const std::vector<std::string>& args, const TempDir& dir, const std::string& cwd = "",
           bool wholeCommand = false) {
    const std::string program = wholeCommand ? std::string() : Quote(VELLICOR_CLI);
    std::string command = cwd.empty() ? program : "cd " + Quote(cwd) + " && " + program;
    for (const std::string& a : args) {
        command += " " + Quote(a);
    }
    return RunShell(command + " </dev/null", dir);
}

std::string Sample(const TempDir& dir, int grid = 9) {
    fixtures::GeneratorOptions options;
    options.gridPoints = grid;
    const std::string path = dir.File("printer.icc");
    EXPECT_TRUE(fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(options)));
    return path;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// What the engine itself makes of the profile with the record prepared by `prepare`.
template <typename Prepare>
fixtures::TableBytes Expected(const std::string& input, Prepare prepare) {
    const std::unique_ptr<AdjustSession> session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    prepare(&session->work, &session->accurate, &session->spot);
    const ChooseProfileResult result = ChooseProfile(session.get(), input);
    EXPECT_TRUE(result.Loaded());
    return fixtures::SlotTables(session->work);
}

TEST(CliTest, QuickWritesWhatTheEngineComputesAndReadsInLcms) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::string output = dir.File("adjusted.icm");
    const CliRun run = Cli({"quick", "--area", "medium", "--hue", "red", "--level", "+2",
                            "--lightness", "-1", "--smooth", input, "-o", output},
                           dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("A2B0:"), std::string::npos);
    EXPECT_NE(run.out.find(output), std::string::npos);
    const auto expected = Expected(input, [](AdjustWork* w, AccurateSheetState*, SpotSheetState*) {
        InitQuickSettings(w);
        SetQuickArea(w, QuickArea::Medium);
        SetQuickHue(w, QuickHue::Red);
        SetQuickLevel(w, 2);
        SetQuickLightness(w, -1);
        w->applySmoothing = 1;
    });
    const auto written = fixtures::LoadedTables(output);
    EXPECT_EQ(written, expected);
    EXPECT_NE(written, fixtures::LoadedTables(input));

    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    char text[128] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    EXPECT_STREQ(text, "adjusted");
    cmsCloseProfile(profile);

    const CliRun same = Cli({"compare", input, input}, dir);
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("A2B2: 0 of 6561 nodes changed"), std::string::npos) << same.out;
    const CliRun changed = Cli({"compare", input, output}, dir);
    EXPECT_EQ(changed.status, 0);
    EXPECT_EQ(changed.out.find(" 0 of 6561"), std::string::npos) << changed.out;
}

std::string LabRows(int rows) {
    std::string text = "% VARNO Vellicor Ver 1.0\n% labRev\t1\t" + std::to_string(rows) + "\n";
    for (int i = 0; i < rows; ++i) {
        // Printer darker than target by an amount that grows with the row.
        char line[160];
        std::snprintf(line, sizeof line, "%f\t%f\t%f\t%f\t%f\t%f\n", 50.0, 2.0, -1.0,
                      50.0 - 0.5 * i, 1.0, -1.0);
        text += line;
    }
    return text + "% pointRev\t1\t0\n";
}

TEST(CliTest, AccurateUsesEveryPatchOfTheFile) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::string data = dir.File("data.txt");
    WriteText(data, LabRows(20));
    const std::string output = dir.File("accurate.icm");
    const CliRun run = Cli({"accurate", "--data", data, input, "-o", output}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto expected =
        Expected(input, [&](AdjustWork* w, AccurateSheetState* a, SpotSheetState*) {
            ASSERT_EQ(ReadMeasurementFile(w, data), 0);
            w->adjustMode = kModeAccurate;
            w->accurateLightBandHigh = w->accurateChromaBandHigh = 100.0f;
            w->accurateLightBandHighByte = w->accurateChromaBandHighByte = 255;
            for (size_t i = 0; i < 20; ++i) {
                a->accurateTargetMeasured[i] = 1;
                a->accuratePrinterMeasured[i] = 1;
            }
        });
    EXPECT_EQ(fixtures::LoadedTables(output), expected);
    // Only the first three patches would ask for a much smaller lightness change.
    const auto firstThree =
        Expected(input, [&](AdjustWork* w, AccurateSheetState* a, SpotSheetState*) {
            ASSERT_EQ(ReadMeasurementFile(w, data), 0);
            w->adjustMode = kModeAccurate;
            w->accuratePatchCount = 3;
            w->accurateLightBandHigh = w->accurateChromaBandHigh = 100.0f;
            for (size_t i = 0; i < 3; ++i) {
                a->accurateTargetMeasured[i] = 1;
                a->accuratePrinterMeasured[i] = 1;
            }
        });
    EXPECT_NE(expected, firstThree);
}

// A lightness difference of 60 leaves no finite lightness curve: the correction fails. With
// an adjusted column the smoothing still runs, and what it did is said, not "unchanged".
TEST(CliTest, AFailedCorrectionSaysWhatSmoothingChanged) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::string data = dir.File("data.txt");
    WriteText(data,
              "% VARNO Vellicor Ver 1.0\n% labRev\t2\t1\n80\t0\t0\t20\t0\t0\t20\t0\t0\n"
              "% pointRev\t1\t0\n");
    const std::string output = dir.File("failed.icm");
    const CliRun plain = Cli({"accurate", "--data", data, input, "-o", output}, dir);
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.out.find("A2B0: correction failed (status 10), table unchanged"),
              std::string::npos)
        << plain.out;
    EXPECT_FALSE(std::filesystem::exists(output));

    const CliRun smoothed = Cli(
        {"accurate", "--data", data, "--smooth", "--allow-unchanged", input, "-o", output}, dir);
    EXPECT_EQ(smoothed.status, 1);
    EXPECT_EQ(smoothed.out.find("unchanged"), std::string::npos) << smoothed.out;
    EXPECT_NE(smoothed.out.find("A2B0: correction failed (status 10); smoothing changed "),
              std::string::npos)
        << smoothed.out;
    // What is said is what was written.
    const auto before = fixtures::LoadedTables(input);
    const auto after = fixtures::LoadedTables(output);
    ASSERT_EQ(before[0].size(), after[0].size());
    EXPECT_NE(before[0], after[0]);
}

// A chart measured twice by ArgyllCMS's fakeread: the target from ISO Coated v2, the printer
// from a quick-adjusted copy of it.
struct ChartFiles {
    std::string profile = kIsoCoatedProfile;
    std::string target;
    std::string printer;
};

ChartFiles MakeChartFiles(const TempDir& dir) {
    ChartFiles files;
    const std::string printerProfile = dir.File("printer.icc");
    const CliRun quick = Cli({"quick", "--hue", "red", "--level", "+2", "--lightness", "-1",
                              files.profile, "-o", printerProfile},
                             dir);
    EXPECT_EQ(quick.status, 0) << quick.err;
    files.target = FakeRead(dir.path(), "ECI2002.ti2", "target", "");
    files.printer = FakeRead(dir.path(), "ECI2002.ti2", "printer", "", printerProfile);
    return files;
}

// The record ImportMeasurements leaves, marked as the command line marks a data file's rows.
void ImportInto(AdjustWork* w, AccurateSheetState* a, SpotSheetState* s,
                const MeasurementImport& request) {
    MeasurementImportReport report;
    ASSERT_EQ(ImportMeasurements(w, request, &report), 0) << report.reason;
    w->adjustMode = request.mode;
    if (request.mode == kModeAccurate) {
        w->accurateLightBandHigh = w->accurateChromaBandHigh = 100.0f;
        w->accurateLightBandHighByte = w->accurateChromaBandHighByte = 255;
        MarkAccurateRowsFromCounts(*w, a, kSheetRows);
    } else {
        MarkSpotRowsFromCounts(*w, s, kSheetRows);
    }
}

TEST(CliTest, ChartMeasurementsAdjustARealProfileInBothModes) {
    SKIP_WITHOUT_ARGYLL();
    TempDir dir;
    const ChartFiles files = MakeChartFiles(dir);
    const auto original = fixtures::LoadedTables(files.profile);

    // ECI2002 holds far more patches than the rows: 256 spread over the chart are taken.
    const std::string accurateOut = dir.File("accurate.icm");
    const CliRun accurate = Cli({"accurate", "--target", files.target, "--printer", files.printer,
                                 files.profile, "-o", accurateOut},
                                dir);
    ASSERT_EQ(accurate.status, 0) << accurate.err;
    EXPECT_NE(accurate.out.find("rows: 256 of "), std::string::npos) << accurate.out;
    MeasurementImport request;
    request.targetPath = files.target;
    request.printerPath = files.printer;
    const auto accurateTables = fixtures::LoadedTables(accurateOut);
    EXPECT_EQ(accurateTables,
              Expected(files.profile, [&](AdjustWork* w, AccurateSheetState* a, SpotSheetState* s) {
                  ImportInto(w, a, s, request);
              }));
    EXPECT_NE(accurateTables, original);

    // Spot mode with the five rows that differ most, named on the way.
    const std::string spotOut = dir.File("spot.icm");
    const CliRun spot = Cli({"spot", "--target", files.target, "--printer", files.printer, "--rows",
                             "5", "--reduce-strong", "no", files.profile, "-o", spotOut},
                            dir);
    ASSERT_EQ(spot.status, 0) << spot.err;
    request.mode = kModeSpot;
    request.rows = RowRequest{RowRequest::Kind::kCount, 5};
    MeasurementImportReport chosen;
    auto scratch = std::make_unique<AdjustWork>();
    ASSERT_EQ(ImportMeasurements(scratch.get(), request, &chosen), 0);
    ASSERT_EQ(chosen.rows.size(), 5u);
    const size_t listed = spot.out.find("rows: 5 of ");
    ASSERT_NE(listed, std::string::npos) << spot.out;
    for (const int32_t row : chosen.rows) {
        const std::string label = PairLabel(chosen.paired[static_cast<size_t>(row)]);
        EXPECT_NE(spot.out.find(" " + label, listed), std::string::npos) << label;
    }
    const auto spotTables = fixtures::LoadedTables(spotOut);
    EXPECT_EQ(spotTables,
              Expected(files.profile, [&](AdjustWork* w, AccurateSheetState* a, SpotSheetState* s) {
                  ImportInto(w, a, s, request);
              }));
    EXPECT_NE(spotTables, original);
    EXPECT_NE(spotTables, accurateTables);

    // Every pair at once does not fit the record.
    const CliRun all = Cli({"spot", "--target", files.target, "--printer", files.printer, "--rows",
                            "all", files.profile, "-o", dir.File("all.icm")},
                           dir);
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.err.find("Error: Improper value."), std::string::npos) << all.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("all.icm")));
}

// Chart files into a data file and back out as CGATS that ArgyllCMS reads: the differences
// colverify finds are those the summary printed.
TEST(CliTest, MeasurementsConvertBetweenTheDataFileAndCgats) {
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

TEST(CliTest, StrongSpotNeedsAnAnswerWhenNobodyCanBeAsked) {
    TempDir dir;
    const std::string input = Sample(dir, 11);
    const std::string data = dir.File("spots.txt");
    // Second pass: gains 2, 1.5, 4 make the spot strong (|dL*| 8 > 5).
    WriteText(data,
              "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t2\t1\n"
              "0\t100\t100\t0\t52\t63\t40\t48\t60\t44\t50\t62\t43\n");
    const std::string output = dir.File("spot.icm");
    const CliRun refused = Cli({"spot", "--data", data, input, "-o", output}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--reduce-strong"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(output));

    const CliRun no =
        Cli({"spot", "--data", data, "--reduce-strong", "no", input, "-o", output}, dir);
    ASSERT_EQ(no.status, 0) << no.err;
    const auto full = fixtures::LoadedTables(output);
    const CliRun yes = Cli(
        {"spot", "--data", data, "--reduce-strong", "yes", "--force", input, "-o", output}, dir);
    ASSERT_EQ(yes.status, 0) << yes.err;
    const auto reduced = fixtures::LoadedTables(output);
    EXPECT_NE(full, reduced);
    EXPECT_NE(full, fixtures::LoadedTables(input));
}

// chart-target with the stand-ins for targen and printtarg first on PATH: the chart's files,
// how to print them, and a helper's failure in its own words.
TEST(CliTest, ChartTargetMakesTheChartAndSaysHowToPrintIt) {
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

// measure --chart with the stand-in chartread: the user's keys reach it, its prompts reach
// the terminal, and when the keys run out the reading ends with what was read.
TEST(CliTest, MeasureChartPassesKeysToChartreadAndKeepsWhatWasRead) {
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

TEST(CliTest, RefusalsSayWhyAndExitNonZero) {
    TempDir dir;
    const std::string input = Sample(dir);
    fixtures::GeneratorOptions scanner;
    scanner.deviceClass = IccSignature("xxxx");
    const std::string badClass = dir.File("bad.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(badClass, fixtures::GenerateProfile(scanner)));
    const std::string badData = dir.File("bad.txt");
    WriteText(badData, "% VARNO Vellicor Ver 1.0\n% labRev\t1\t1\n50\t1\tnot-a-number\n");
    const std::string shortData = dir.File("short.txt");
    WriteText(shortData, "% VARNO Vellicor Ver 1.0\n% labRev\t1\t3\n1\t2\t3\t4\t5\t6\n");
    const std::string existing = dir.File("existing.icm");
    WriteText(existing, "keep me");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {"missing profile",
         {"quick", dir.File("none.icc"), "-o", dir.File("o.icm")},
         1,
         "Error: Can not read the file. Please check the file."},
        {"unknown class", {"quick", badClass, "-o", dir.File("o.icm")}, 1, "xxxx"},
        {"bad data line",
         {"accurate", "--data", badData, input, "-o", dir.File("o.icm")},
         1,
         "line 3"},
        {"rows missing",
         {"accurate", "--data", shortData, input, "-o", dir.File("o.icm")},
         1,
         "Error: Less measurement data."},
        {"existing output", {"quick", input, "-o", existing}, 1, "--force"},
        {"unknown option", {"quick", "--colour", "red", input}, 2, "unknown option"},
        {"bad level", {"quick", "--level", "4", input}, 2, "--level"},
        {"no data", {"spot", input}, 2, "--data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.args, dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.icm")));
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

// A table that cannot be adjusted is carried over as it was; the others are adjusted and the
// run succeeds. Only a profile none of whose tables can be adjusted is refused.
TEST(CliTest, ATableThatCannotBeAdjustedIsKeptAndTheOthersAdjusted) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLut16;
    options.gridPoints = 5;
    options.nonMonotoneOutput = true;
    options.nonMonotoneTable = 2;
    const std::string input = dir.File("turning.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    const std::string output = dir.File("adjusted.icm");
    const CliRun run =
        Cli({"quick", "--hue", "red", "--level", "2", "--smooth", input, "-o", output}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("A2B2: not adjusted (carried over unchanged): its output curve 1 is "
                           "not monotone"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("A2B0: 624 of 625 nodes changed"), std::string::npos) << run.out;
    IccProfile before;
    IccProfile after;
    ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(input), &before), kIccOk);
    ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(output), &after), kIccOk);
    for (int table = 0; table < kTableCount; ++table) {
        const auto was = IccTagData(before, TableSignature(table));
        const auto now = IccTagData(after, TableSignature(table));
        const bool same = std::equal(was.begin(), was.end(), now.begin(), now.end());
        EXPECT_EQ(same, table == 2) << table;
    }

    options.nonMonotoneTable = -1;
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    std::filesystem::remove(output);
    const CliRun refused = Cli({"quick", input, "-o", output}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no table can be adjusted: A2B0 cannot be adjusted: its output "
                               "curve 1 is not monotone, so a change cannot be written back; A2B1"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// `bytes` with curve `index` (from 0) of the curve set whose offset field lies at `field` of
// tag `signature` (12: B curves, 28: A curves of lutAtoB and lutBtoA) made a parametric curve
// x^gamma: in place where the curve has room, at the end where it ends the tag.
std::vector<uint8_t> WithGamma(const std::vector<uint8_t>& bytes, uint32_t signature, int field,
                               int index, double gamma) {
    IccProfile profile;
    EXPECT_EQ(IccParseProfile(bytes, &profile), kIccOk);
    const std::span<const uint8_t> data = IccTagData(profile, signature);
    std::vector<uint8_t> tag(data.begin(), data.end());
    const auto be32 = [&](size_t at) {
        return (uint32_t{tag[at]} << 24) | (uint32_t{tag[at + 1]} << 16) |
               (uint32_t{tag[at + 2]} << 8) | tag[at + 3];
    };
    size_t at = be32(static_cast<size_t>(field));
    size_t size = 0;
    for (int i = 0; i <= index; ++i) {
        at += size;
        EXPECT_EQ(be32(at), IccSignature("curv"));
        size = (12 + 2 * size_t{be32(at + 8)} + 3) / 4 * 4;
    }
    std::vector<uint8_t> para = {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 0, 0, 0};
    const auto raw = static_cast<uint32_t>(static_cast<int32_t>(std::lround(gamma * 65536)));
    for (int shift = 24; shift >= 0; shift -= 8) {
        para.push_back(static_cast<uint8_t>(raw >> shift));
    }
    if (size >= para.size()) {
        std::copy(para.begin(), para.end(), tag.begin() + static_cast<long>(at));
    } else {
        EXPECT_EQ(at + size, tag.size()) << "the curve neither has room nor ends the tag";
        tag.resize(at);
        tag.insert(tag.end(), para.begin(), para.end());
    }
    EXPECT_EQ(IccReplaceTag(&profile, signature, static_cast<uint32_t>(tag.size()), tag.data()),
              kIccOk);
    return IccSerializeProfile(profile);
}

// A parametric curve with a gamma of zero or below means nothing: LittleCMS makes a* of C50
// 4.3e9 of it. The table is refused with the curve's place, never written; the round trip
// through such a B2A is not measured, and the B2A is not followed.
TEST(CliTest, CurvesWithAGammaOfZeroOrBelowAreRefusedWithTheirPlace) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLutAtoB;
    options.shapedOutputCurves = true;
    options.gridPoints = 5;
    options.b2aGridPoints = 5;
    const std::vector<uint8_t> sound = fixtures::GenerateProfile(options);
    const struct {
        const char* name;
        uint32_t signature;
        int field;
        int index;
        double gamma;
        const char* says;
    } cases[] = {
        {"A2B0 B curve", IccSignature("A2B0"), 12, 2, -1.0,
         "A2B0 cannot be adjusted: its B curves are unreadable: curve 3: a parametric curve has "
         "the gamma -1,"},
        {"A2B1 A curve", IccSignature("A2B1"), 28, 3, 0.0,
         "A2B1 cannot be adjusted: its A curves are unreadable: curve 4: a parametric curve has "
         "the gamma 0,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File("gamma.icc");
        ASSERT_TRUE(fixtures::WriteBytesToFile(
            input, WithGamma(sound, c.signature, c.field, c.index, c.gamma)));
        const std::string output = dir.File("out.icm");
        const CliRun run = Cli({"quick", "--level", "1", input, "-o", output}, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }

    // A B2A output curve: the A2B tables are adjusted, the B2A is kept with the reason.
    const std::string input = dir.File("b2a.icc");
    ASSERT_TRUE(
        fixtures::WriteBytesToFile(input, WithGamma(sound, IccSignature("B2A0"), 28, 3, -0.5)));
    const char* says =
        "B2A0 cannot be read: its A curves are unreadable: curve 4: a parametric curve has the "
        "gamma -0.5,";
    const CliRun info = Cli({"info", input}, dir);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(std::string("round trip:   A2B0/B2A0: not measured: ") + says),
              std::string::npos)
        << info.out;
    EXPECT_EQ(info.out.find("within 9999"), std::string::npos) << info.out;
    const std::string output = dir.File("followed.icm");
    const CliRun follow =
        Cli({"quick", "--level", "1", "--b2a", "follow", input, "-o", output}, dir);
    ASSERT_EQ(follow.status, 0) << follow.err;
    EXPECT_NE(follow.out.find("B2A0: kept: its A curves are unreadable: curve 4: a parametric "
                              "curve has the gamma -0.5,"),
              std::string::npos)
        << follow.out;
}

// The first line of a refusal names its cause; the system's message follows.
TEST(CliTest, TheFirstLineOfARefusalNamesTheCause) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLut16;
    options.gridPoints = 5;
    options.nonMonotoneOutput = true;
    const std::string input = dir.File("turning.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    const CliRun run = Cli({"quick", input, "-o", dir.File("o.icm")}, dir);
    EXPECT_EQ(run.status, 1);
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(first.rfind("vellicor-cli: " + input + ": no table can be adjusted: A2B0", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("\nvellicor-cli: Error: Can not read the file. Please check the "
                           "file.\n"),
              std::string::npos)
        << run.err;
}

// A table of a shape this program does not adjust (a 7-colour profile's) is described by what
// was read of it, without a grid or value size it never had.
TEST(CliTest, InfoDescribesTablesOfOtherShapesByWhatWasRead) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLut16;
    options.gridPoints = 5;
    std::vector<uint8_t> bytes = fixtures::GenerateProfile(options);
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(bytes, &profile), kIccOk);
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

// A real profile's tags computed from its old tables are left out once they change, and the
// command line says which and why; its characterisation data stays, with a note.
TEST(CliTest, TagsDescribingTheOldTablesAreLeftOutAndSaidSo) {
    const std::string real = "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc";
    if (!std::filesystem::exists(real)) {
        GTEST_SKIP() << "scribus-data is not installed";
    }
    TempDir dir;
    const std::string output = dir.File("adjusted.icm");
    const CliRun run = Cli({"quick", "--hue", "red", "--level", "1", real, "-o", output}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("gamt: left out: it gives the gamut of the tables before the "
                           "correction\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("bkpt: left out: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("targ: kept: "), std::string::npos) << run.out;
    cmsHPROFILE opened = cmsOpenProfileFromFile(output.c_str(), "r");
    EXPECT_NE(opened, nullptr);
    if (opened != nullptr) {
        cmsCloseProfile(opened);
    }
    IccProfile written;
    ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(output), &written), kIccOk);
    EXPECT_FALSE(IccFindTag(written, IccSignature("gamt"), nullptr, nullptr));
    EXPECT_FALSE(IccFindTag(written, IccSignature("bkpt"), nullptr, nullptr));
    EXPECT_TRUE(IccFindTag(written, IccSignature("targ"), nullptr, nullptr));

    // Nothing asked, nothing changed: every tag stays.
    const std::string same = dir.File("same.icm");
    const CliRun null = Cli({"quick", "--level", "0", real, "-o", same}, dir);
    ASSERT_EQ(null.status, 0) << null.err;
    EXPECT_EQ(null.out.find("left out"), std::string::npos) << null.out;
    IccProfile kept;
    ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(same), &kept), kIccOk);
    EXPECT_TRUE(IccFindTag(kept, IccSignature("gamt"), nullptr, nullptr));
}

struct stat StatOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

bool IsProfile(const std::string& path) {
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (profile == nullptr) {
        return false;
    }
    cmsCloseProfile(profile);
    return true;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// --force replaces a file as the user had it: its mode, owner and group stay, and a link
// stays a link to the file that now holds the profile.
TEST(CliTest, ForceKeepsTheFileAsTheUserHadItAndWritesThroughLinks) {
    TempDir dir;
    const std::string input = Sample(dir);
    std::filesystem::create_directory(dir.File("store"));
    const std::string own = dir.File("store/private.icm");
    WriteText(own, "old");
    ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    }
    const struct stat before = StatOf(own);
    const CliRun run = Cli({"quick", input, "-o", own, "--force"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const struct stat after = StatOf(own);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(IsProfile(own));

    const std::string shared = dir.File("store/shared.icm");
    WriteText(shared, "old");
    ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
    std::filesystem::create_symlink("store/shared.icm", dir.File("link.icm"));
    const CliRun linked = Cli({"quick", input, "-o", dir.File("link.icm"), "--force"}, dir);
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(S_ISLNK(StatOf(dir.File("link.icm")).st_mode));
    EXPECT_EQ(std::filesystem::read_symlink(dir.File("link.icm")), "store/shared.icm");
    EXPECT_TRUE(IsProfile(shared));
    EXPECT_EQ(StatOf(shared).st_mode & 07777, 0640u);

    // A link to nothing is something at the path: only --force writes the file it names.
    std::filesystem::create_symlink("store/later.icm", dir.File("dangling.icm"));
    const CliRun refused = Cli({"quick", input, "-o", dir.File("dangling.icm")}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("store/later.icm")));
    const CliRun forced = Cli({"quick", input, "-o", dir.File("dangling.icm"), "--force"}, dir);
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(S_ISLNK(StatOf(dir.File("dangling.icm")).st_mode));
    EXPECT_TRUE(IsProfile(dir.File("store/later.icm")));

    EXPECT_EQ(Names(dir.File("store")),
              (std::vector<std::string>{"later.icm", "private.icm", "shared.icm"}));
}

// Outputs that cannot take a profile are refused with the cause, --force or not, before
// anything is loaded, and are left as they were.
TEST(CliTest, OutputsThatCannotTakeAProfileAreRefused) {
    TempDir dir;
    const std::string input = Sample(dir);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.File("folder"));
    WriteText(dir.File("read-only.icm"), "keep me");
    ASSERT_EQ(::chmod(dir.File("read-only.icm").c_str(), 0444), 0);
    WriteText(dir.File("stderr.txt"), "");  // where each run's messages go
    const std::vector<std::string> before = Names(dir.path().string());
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"quick", input, "-o", dir.File("fifo"), "--force"}, "is a FIFO, not a regular file"},
        {{"quick", input, "-o", dir.File("fifo")}, "not a regular file"},
        {{"quick", input, "-o", dir.File("folder"), "--force"}, "is a folder"},
        {{"quick", input, "-o", dir.File("read-only.icm"), "--force"}, "cannot be written"},
        // Checked before the profile is read: the missing profile is not what is reported.
        {{"quick", dir.File("none.icc"), "-o", dir.File("fifo"), "--force"}, "a FIFO"},
        {{"quick", dir.File("none.icc"), "-o", "/" + std::string(PATH_MAX, 'x'), "--force"},
         "longer than " + std::to_string(PATH_MAX - 1) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3]);
        const CliRun run = Cli(c.args, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Error: Can not save Profile."), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("--force"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(S_ISFIFO(StatOf(dir.File("fifo")).st_mode));
    EXPECT_TRUE(S_ISDIR(StatOf(dir.File("folder")).st_mode));
    EXPECT_EQ(ReadText(dir.File("read-only.icm")), "keep me");
    EXPECT_EQ(Names(dir.path().string()), before);
}

std::string DateStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16] = {};
    std::strftime(stamp, sizeof stamp, " %y%m%d.icm", &local);
    return stamp;
}

// Names as long as Linux allows: a 250-byte name given, and the name proposed for a profile
// deep in folders, whose path nears PATH_MAX, which keeps its date and extension.
TEST(CliTest, LongNamesAreWrittenWhole) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::string name(246, 'n');
    const CliRun given = Cli({"quick", input, "-o", name + ".icm"}, dir, dir.path().string());
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(IsProfile(dir.File(name + ".icm")));

    // Folders that leave 14 bytes of the longest path Linux allows for the name:
    // "pri 260114.icm". Each folder name stays within the 255 bytes a name may have.
    const size_t folderLength = PATH_MAX - 1 - 15;
    std::string deep = dir.path().string();
    while (deep.size() < folderLength) {
        const size_t left = folderLength - deep.size() - 1;
        deep +=
            "/" +
            std::string(left > 200 && left - 200 < 2 ? left - 2 : std::min<size_t>(left, 200), 'f');
    }
    ASSERT_EQ(deep.size(), folderLength);
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(input, deep + "/printer.icc");
    const std::string dayBefore = DateStamp();
    const CliRun proposed = Cli({"quick", deep + "/printer.icc"}, dir);
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    const std::string written =
        proposed.out.substr(proposed.out.rfind('\n', proposed.out.size() - 2) + 1);
    const std::string expected = deep + "/pri" + dayBefore + "\n";
    if (written != expected) {
        EXPECT_EQ(written, deep + "/pri" + DateStamp() + "\n");  // midnight passed
    }
    EXPECT_TRUE(IsProfile(written.substr(0, written.size() - 1)));
}

// The table decides what each command takes; the program turns every refusal into status 2.
TEST(CliTest, AnOptionOfAnotherCommandExitsWithTheUsage) {
    TempDir dir;
    const std::string input = Sample(dir);
    for (const cli::OptionSpec& option : cli::OptionTable()) {
        SCOPED_TRACE(option.name);
        const CliRun run = Cli({"info", std::string(option.name), input}, dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "vellicor-cli: unknown option '" + std::string(option.name) +
                               "' for info\nusage: vellicor-cli info PROFILE\n");
        EXPECT_EQ(run.out, "");
    }
}

// A device that never ends is refused by what its first bytes say: a profile by its header, a
// data file by its first line, cut at the longest line the reader takes.
TEST(CliTest, EndlessInputsAreRefusedByTheirStart) {
    TempDir dir;
    const std::string input = Sample(dir);
    const CliRun info = Cli({"info", "/dev/zero"}, dir);
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find("not 'acsp'"), std::string::npos) << info.err;
    const CliRun accurate =
        Cli({"accurate", "--data", "/dev/zero", input, "-o", dir.File("o.icm")}, dir);
    EXPECT_EQ(accurate.status, 1);
    EXPECT_NE(accurate.err.find("line 1: line longer than"), std::string::npos) << accurate.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.icm")));
    const CliRun measurements = Cli({"measurements", "/dev/zero"}, dir);
    EXPECT_EQ(measurements.status, 1);
    const CliRun target = Cli({"accurate", "--target", "/dev/zero", "--printer", "/dev/zero", input,
                               "-o", dir.File("o.icm")},
                              dir);
    EXPECT_EQ(target.status, 1);
    EXPECT_NE(target.err.find("/dev/zero"), std::string::npos) << target.err;
}

// A description or a file name holding an escape sequence reaches the terminal escaped: it
// once recoloured the terminal that ran info.
TEST(CliTest, NamesFromOutsideAreShownEscaped) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.gridPoints = 5;
    options.description = "Press\x1b[31m red\x1b]0;owned\x07";
    const std::string input = dir.File("in\x1b[2Jput\n.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    const std::string missing = dir.File("gone\x1b[5m.icc");
    const std::vector<std::vector<std::string>> runs = {
        {"info", input},
        {"info", missing},
        {"compare", input, missing},
        {"quick", "--bogus\x1b[1m", input},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliRun run = Cli(args, dir);
        const std::string all = run.out + run.err;
        EXPECT_FALSE(all.empty());
        for (const char c : all) {
            const auto byte = static_cast<unsigned char>(c);
            ASSERT_TRUE(byte >= 0x20 || c == '\n') << "raw control byte " << int{byte} << " in\n"
                                                   << all;
        }
        EXPECT_NE(all.find("\\x1b["), std::string::npos) << all;
    }
    const CliRun info = Cli({"info", input}, dir);
    EXPECT_NE(info.out.find("description:  Press\\x1b[31m red\\x1b]0;owned\\x07\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("put\\n.icc\n"), std::string::npos) << info.out;
}

TEST(CliTest, InfoDescribesTheTables) {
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

// Chart mode on a generated 16-bit profile: a drift that depends on the colour, measured on a
// chart of 1,296 patches, is nearly removed in one pass; the second pass, with the proof made
// through the first pass's profile, takes it further.
namespace chart {

using Lab3 = std::array<double, 3>;

Lab3 Drift(const Lab3& lab) {
    return {lab[0] - 1.5 - 0.04 * (lab[0] - 50.0), 1.1 * lab[1] + 2.0, 0.92 * lab[2] - 1.0};
}

std::unique_ptr<LutSlot> FirstTable(const std::string& profile) {
    const std::unique_ptr<AdjustSession> session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    session->work.adjustMode = 0;
    EXPECT_TRUE(ChooseProfile(session.get(), profile).Loaded());
    return std::make_unique<LutSlot>(session->work.lutSlots[0]);
}

std::vector<std::array<double, 4>> Chart() {
    std::vector<std::array<double, 4>> chart;
    constexpr std::array<double, 6> kSteps = {0, 20, 40, 60, 80, 100};
    for (double c : kSteps) {
        for (double m : kSteps) {
            for (double y : kSteps) {
                for (double k : kSteps) {
                    chart.push_back({c, m, y, k});
                }
            }
        }
    }
    return chart;
}

// A .ti3 of the chart with the colours `colourOf` gives.
template <typename ColourOf>
std::string Write(const TempDir& dir, const std::string& name, ColourOf colourOf) {
    CgatsExport content;
    const auto chart = Chart();
    for (size_t i = 0; i < chart.size(); ++i) {
        CgatsPatch patch;
        patch.id = std::to_string(i + 1);
        patch.cmyk = chart[i];
        patch.lab = colourOf(chart[i]);
        content.patches.push_back(patch);
    }
    const std::string path = dir.File(name);
    Failure failure;
    EXPECT_EQ(WriteCgatsFile(path, content, &failure), 0) << failure.reason;
    return path;
}

// Mean CIEDE2000 between the target and the drifted print of `table` over the chart.
double MeanError(const LutSlot& target, const LutSlot& table) {
    double sum = 0;
    const auto chart = Chart();
    for (const auto& cmyk : chart) {
        const Lab3 want = TableLabAt(target, cmyk);
        const Lab3 got = Drift(TableLabAt(table, cmyk));
        sum += DeltaE2000({want[0], want[1], want[2]}, {got[0], got[1], got[2]});
    }
    return sum / static_cast<double>(chart.size());
}

// A proofer whose paper is not the target's and which prints without paper simulation: its
// measurements are its relative colours on its own paper.
Lab3 OnPaper(const Lab3& relative, const Lab3& paper) {
    // LabRelativeTo scales XYZ by D50 / white; a white of D50 * D50 / paper scales by paper /
    // D50, which puts a relative colour on that paper.
    const Lab3 d50 = XyzOfLab({100, 0, 0});
    const Lab3 p = XyzOfLab(paper);
    return LabRelativeTo(relative,
                         {d50[0] * d50[0] / p[0], d50[1] * d50[1] / p[1], d50[2] * d50[2] / p[2]});
}

// A drift that leaves white alone: darker and more colourful toward the shadows.
Lab3 ShadowDrift(const Lab3& lab) {
    const double depth = std::clamp((100.0 - lab[0]) / 100.0, 0.0, 1.0);
    return {lab[0] - 3.0 * depth, lab[1] * (1 + 0.15 * depth) + 1.5 * depth,
            lab[2] * (1 - 0.1 * depth) - 2.0 * depth};
}

double MeanShadowError(const LutSlot& target, const LutSlot& table) {
    double sum = 0;
    const auto chart = Chart();
    for (const auto& cmyk : chart) {
        const Lab3 want = TableLabAt(target, cmyk);
        const Lab3 got = ShadowDrift(TableLabAt(table, cmyk));
        sum += DeltaE2000({want[0], want[1], want[2]}, {got[0], got[1], got[2]});
    }
    return sum / static_cast<double>(chart.size());
}

}  // namespace chart

// Target and proof on different papers, the proof printed without paper simulation: the
// relative aim corrects the drift as the proofer sees it; taking the paper difference as a
// drift (the absolute aim, wrong for this proofer) does much worse in relative terms.
TEST(CliTest, ChartAimsTellRelativeFromAbsoluteWhenThePapersDiffer) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.gridPoints = 11;
    options.tableType = fixtures::TableType::kLut16;
    const std::string profile = dir.File("press.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile(options)));
    const auto press = chart::FirstTable(profile);
    const chart::Lab3 pressPaper = {94.0, 0.5, -3.0};
    const chart::Lab3 proofPaper = {96.5, -0.5, 2.5};
    const chart::Lab3 white = TableLabAt(*press, {0, 0, 0, 0});
    const auto relative = [&](const chart::Lab3& lab) {
        // The table's own white as the paper, as a relative measurement would have it.
        return LabRelativeTo(lab, XyzOfLab(white));
    };
    const std::string target = chart::Write(dir, "target.ti3", [&](const auto& cmyk) {
        return chart::OnPaper(relative(TableLabAt(*press, cmyk)), pressPaper);
    });
    const std::string printer = chart::Write(dir, "printer.ti3", [&](const auto& cmyk) {
        return chart::OnPaper(relative(chart::ShadowDrift(TableLabAt(*press, cmyk))), proofPaper);
    });

    const std::string byPaper = dir.File("relative.icm");
    const CliRun run = Cli({"chart", "--aim", "relative", "--target", target, "--printer", printer,
                            profile, "-o", byPaper},
                           dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Paper: target L* 94.0 a* 0.5 b* -3.0, printer L* 96.4 a* -0.4 b* 2.4; "
                           "they differ by 5.55 dE00\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("A2B0: at the patches in relative colorimetry, before dE00 mean"),
              std::string::npos)
        << run.out;
    const std::string asMeasured = dir.File("absolute.icm");
    ASSERT_EQ(Cli({"chart", "--aim", "absolute", "--target", target, "--printer", printer, profile,
                   "-o", asMeasured},
                  dir)
                  .status,
              0);

    const double before = chart::MeanShadowError(*press, *press);
    const double afterRelative = chart::MeanShadowError(*press, *chart::FirstTable(byPaper));
    const double afterAbsolute = chart::MeanShadowError(*press, *chart::FirstTable(asMeasured));
    EXPECT_GT(before, 1.5);
    EXPECT_LT(afterRelative, 0.25 * before);
    EXPECT_GT(afterAbsolute, 3.0 * afterRelative);
}

TEST(CliTest, ChartRemovesADriftAndASecondPassRefines) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.gridPoints = 11;
    options.tableType = fixtures::TableType::kLut16;
    const std::string profile = dir.File("press.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile(options)));
    const auto press = chart::FirstTable(profile);
    const std::string target =
        chart::Write(dir, "target.ti3", [&](const auto& cmyk) { return TableLabAt(*press, cmyk); });
    const std::string printer = chart::Write(dir, "printer.ti3", [&](const auto& cmyk) {
        return chart::Drift(TableLabAt(*press, cmyk));
    });

    // The drift moves the paper too: the papers differ, and this proofer matches the target's
    // colours as measured, paper included.
    const std::string first = dir.File("first.icm");
    const CliRun one = Cli({"chart", "--aim", "absolute", "--target", target, "--printer", printer,
                            profile, "-o", first},
                           dir);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("1296 pairs by SAMPLE_ID"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("target - printer at the patches: dE00 mean"), std::string::npos);
    EXPECT_NE(one.out.find("A2B0: at the patches, predicted dE00 mean 0."), std::string::npos)
        << one.out;
    const double before = chart::MeanError(*press, *press);
    const auto firstTable = chart::FirstTable(first);
    const double afterFirst = chart::MeanError(*press, *firstTable);
    EXPECT_GT(before, 2.0);
    EXPECT_LT(afterFirst, 0.25 * before);

    const std::string proof = chart::Write(dir, "proof.ti3", [&](const auto& cmyk) {
        return chart::Drift(TableLabAt(*firstTable, cmyk));
    });
    const std::string second = dir.File("second.icm");
    const CliRun two = Cli(
        {"chart", "--aim", "absolute", "--target", target, "--printer", proof, first, "-o", second},
        dir);
    ASSERT_EQ(two.status, 0) << two.err;
    const double afterSecond = chart::MeanError(*press, *chart::FirstTable(second));
    EXPECT_LT(afterSecond, afterFirst);

    // Inputs that cannot make a chart correction: said, and nothing written.
    const std::string stranger = dir.File("stranger.ti3");
    WriteText(stranger,
              "CTI3\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M "
              "CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\n"
              "BEGIN_DATA\n1 3 3 3 3 50 0 0\nEND_DATA\n");
    struct Refusal {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::string out = dir.File("refused.icm");
    const std::vector<Refusal> refusals = {
        {{"chart", "--target", target, profile, "-o", out}, 2, "chart needs --printer FILE"},
        {{"chart", "--target", target, "--printer", dir.File("missing.ti3"), profile, "-o", out},
         1,
         "missing.ti3"},
        {{"chart", "--target", target, "--printer", stranger, profile, "-o", out},
         1,
         "Error: Can not read the file."},
        {{"chart", "--target", target, "--printer", printer, "--rows", "all", profile, "-o", out},
         2,
         "unknown option '--rows' for chart"},
        {{"chart", "--aim", "absolute", "--target", target, "--printer", printer,
          dir.File("none.icc"), "-o", out},
         1,
         "none.icc"},
        {{"chart", "--target", target, "--printer", printer, profile, "-o", out},
         1,
         "vellicor-cli: the target's paper and the printer's differ by 3.6 dE00; choose the aim: "
         "relative, when the proofs are printed without paper simulation (each paper is taken as "
         "white), or absolute, when they simulate the target's paper (its colour is printed on the "
         "proof's)\nvellicor-cli: the papers differ: choose --aim relative or --aim absolute"},
        {{"chart", "--aim", "paper", "--target", target, "--printer", printer, profile, "-o", out},
         2,
         "relative"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args[3]);
        const CliRun run = Cli(r.args, dir);
        EXPECT_EQ(run.status, r.status) << run.out;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace vellicor

namespace vellicor {
namespace {

TEST(CliTest, ReportsComeFromTheAdjustingCommandAndFromTwoProfiles) {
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

// Runs a shell command line in which VELLICOR stands for the program, with standard input from
// /dev/null unless the line says otherwise.
CliRun Shell(const std::string& line, const TempDir& dir) {
    std::string command = line;
    const std::string program = Quote(VELLICOR_CLI);
    for (size_t at = command.find("VELLICOR"); at != std::string::npos;
         at = command.find("VELLICOR", at + program.size())) {
        command.replace(at, 8, program);
    }
    const std::string errFile = dir.File("stderr.txt");
    command = "{ " + command + "; } 2>" + Quote(errFile);
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.out.append(buffer.data(), got);
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

// The report's path is an output like the profile's: one set of rules, before any work. It
// once replaced the profile just written (or the input) with the page under --force, and
// without --force refused the page only after the profile was written.
TEST(CliTest, AReportOverTheProfileOrTheInputIsRefusedBeforeAnyWork) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::vector<uint8_t> original = fixtures::ReadFileBytes(input);
    const std::string output = dir.File("o.icc");
    WriteText(dir.File("stderr.txt"), "");
    const std::vector<std::string> before = Names(dir.path().string());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        std::string says;
    } cases[] = {
        {"report is the profile, forced",
         {"quick", input, "-o", output, "--report", output, "--force"},
         "Error: Can not generate",
         "the report would be written over the profile"},
        {"report is the profile",
         {"quick", input, "-o", output, "--report", dir.File("./o.icc")},
         "Error: Can not generate",
         "the same file"},
        {"report is the input, forced",
         {"quick", input, "-o", output, "--report", input, "--force"},
         "Error: Can not generate",
         "the input " + input},
        {"profile is the input, forced",
         {"quick", input, "-o", input, "--force"},
         "Error: Can not save Profile.",
         "the input"},
        {"report in a missing folder",
         {"quick", input, "-o", output, "--report", dir.File("none/o.html")},
         "Error: Can not generate",
         "does not exist"},
        {"report command over its adjusted profile",
         {"report", input, input, "-o", input, "--force"},
         "Error: Can not generate",
         "the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.args, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("--force"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");  // refused before anything was loaded
        EXPECT_EQ(Names(dir.path().string()), before);
        EXPECT_EQ(fixtures::ReadFileBytes(input), original);
    }
}

// /dev/stdout into a pipe was "(a link to /proc/self/fd/pipe:[N]) already exists", and a name
// made from /dev/stdin went into /dev.
TEST(CliTest, PipesAreCalledPipesAndNamesFromStreamsStayOutOfDev) {
    TempDir dir;
    const std::string input = Sample(dir);
    const CliRun piped = Shell("VELLICOR quick " + Quote(input) + " -o " +
                                   Quote(dir.File("o.icc")) + " --report /dev/stdout | cat",
                               dir);
    EXPECT_NE(piped.err.find("/dev/stdout is a pipe, not a regular file"), std::string::npos)
        << piped.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.icc")));
    for (const char* command :
         {"VELLICOR quick /dev/stdin < ", "cat %s | VELLICOR quick /dev/stdin",
          "VELLICOR report /dev/stdin /dev/stdin < "}) {
        SCOPED_TRACE(command);
        std::string line = command;
        if (const size_t at = line.find("%s"); at != std::string::npos) {
            line.replace(at, 2, Quote(input));
        } else {
            line += Quote(input);
        }
        const CliRun run = Shell(line, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("no output name is made from /dev/stdin"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("-o"), std::string::npos) << run.err;
    }
}

// A profile on a stream is read once, no further than its header's size: info and --report
// once read the path a second time to its end (growing without a bound on endless data,
// waiting for ever on a FIFO, and calling a profile on a pipe shorter than its header).
TEST(CliTest, AProfileOnAStreamIsReadOnceAndNoFurtherThanItsSize) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.gridPoints = 9;
    options.b2aGridPoints = 9;
    ASSERT_TRUE(
        fixtures::WriteBytesToFile(dir.File("printer.icc"), fixtures::GenerateProfile(options)));
    const std::string input = Quote(dir.File("printer.icc"));
    const std::string page = dir.File("r.html");
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::string line;
    } cases[] = {
        {"info on a pipe", "cat " + input + " | VELLICOR info /dev/stdin"},
        // More data than any buffer holds follows the profile: the writer finishes only if
        // the program reads it all.
        {"info with data after the profile",
         "{ cat " + input + "; head -c 50000000 /dev/zero && touch " + Quote(dir.File("all-read")) +
             "; } | VELLICOR info /dev/stdin"},
        // The guard only keeps a regression from hanging the suite.
        {"info on a FIFO", "cat " + input + " > " + Quote(dir.File("fifo")) +
                               " & timeout 120 VELLICOR info " + Quote(dir.File("fifo"))},
        {"quick with a report, the profile on a pipe",
         "{ cat " + input + "; head -c 50000000 /dev/zero && touch " + Quote(dir.File("all-read")) +
             "; } | VELLICOR quick --level +2 /dev/stdin -o " + Quote(dir.File("o.icc")) +
             " --report " + Quote(page)},
        {"report with its original on a pipe", "cat " + input + " | VELLICOR report /dev/stdin " +
                                                   Quote(dir.File("o.icc")) + " -o " + Quote(page) +
                                                   " --force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Shell(c.line, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("shorter"), std::string::npos) << run.err;
        if (c.line.find(" info ") != std::string::npos) {
            EXPECT_NE(run.out.find("round trip:   A2B0/B2A0: delta E 2000 mean"), std::string::npos)
                << run.out;
        } else {
            EXPECT_NE(ReadText(page).find("<html"), std::string::npos);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("all-read")));
    }
}

// A measurement file on a pipe is read once: it was opened once to see whether it is a data
// file and again to be read, which found the first line cut ("the first line holds 7 words").
TEST(CliTest, AMeasurementFileOnAPipeIsReadOnce) {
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

// Colours read from XYZ name the scale they were read on in the adjusting commands' summary
// too: a dark chart once went through on the wrong scale without a word.
TEST(CliTest, TheImportSummaryNamesTheXyzScale) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::string chart = dir.File("xyz.txt");
    WriteText(chart,
              "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
              "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
              "NUMBER_OF_SETS 4\nBEGIN_DATA\n1 0 0 0 0 84.1 87.1 71.4\n2 100 0 0 0 15.8 23.9 51.4\n"
              "3 0 100 0 0 33.5 17.6 15.2\n4 0 0 0 100 2.2 2.3 2.1\nEND_DATA\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"chart", "--target", chart, "--printer", chart, input, "-o",
                                   dir.File("chart.icc")},
          {"spot", "--target", chart, "--printer", chart, "--reduce-strong", "no", input, "-o",
           dir.File("spot.icc")}}) {
        SCOPED_TRACE(args[0]);
        const CliRun run = Cli(args, dir);
        EXPECT_NE(run.out.find(chart + ": colours from XYZ (D50) on a scale of 100"),
                  std::string::npos)
            << run.out << run.err;
    }
}

// A data file at a long path (its path went whole into the descriptor, refused as holding "a
// quotation mark or a control character") or with a quotation mark in its name converts.
TEST(CliTest, ADataFileAtAnyPathConvertsToCgats) {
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

// A report looks through the intent asked for (relative colorimetric unless told), on both
// roads to a page; a word that names no intent is a usage error.
TEST(CliTest, ReportsLookThroughTheIntentAskedFor) {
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

// The round trip `info` prints for a pair, or -1.
double InfoRoundTripMean(const std::string& info, int table) {
    const std::string label =
        "A2B" + std::to_string(table) + "/B2A" + std::to_string(table) + ": delta E 2000 mean ";
    const size_t at = info.find(label);
    return at == std::string::npos ? -1 : std::stod(info.substr(at + label.size()));
}

// On real printer profiles: by default the B2A tables are carried over byte for byte; with
// --b2a follow they change, the A2B tables are the same as without it, and `info` shows each
// pair agreeing with itself better than the profile whose B2A was kept.
TEST(CliTest, B2ATablesAreKeptByDefaultAndFollowOnRequest) {
    int tried = 0;
    for (const char* input : {"/usr/share/color/icc/ghostscript/default_cmyk.icc",
                              "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc"}) {
        if (!std::filesystem::exists(input)) {
            continue;
        }
        ++tried;
        SCOPED_TRACE(input);
        TempDir dir;
        const std::vector<std::string> quick = {"quick", "--hue",       "red", "--level",
                                                "+2",    "--lightness", "+1",  input};
        std::vector<std::string> keepArgs = quick;
        keepArgs.insert(keepArgs.end(), {"-o", dir.File("keep.icm")});
        std::vector<std::string> followArgs = quick;
        followArgs.insert(followArgs.end(), {"--b2a", "follow", "-o", dir.File("follow.icm")});
        const CliRun keep = Cli(keepArgs, dir);
        ASSERT_EQ(keep.status, 0) << keep.err;
        EXPECT_EQ(keep.out.find("B2A"), std::string::npos) << keep.out;
        const CliRun follow = Cli(followArgs, dir);
        ASSERT_EQ(follow.status, 0) << follow.err;
        EXPECT_NE(follow.out.find("B2A0: follows A2B0: "), std::string::npos) << follow.out;

        IccProfile original;
        IccProfile kept;
        IccProfile followed;
        ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(input), &original), kIccOk);
        ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(dir.File("keep.icm")), &kept), kIccOk);
        ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(dir.File("follow.icm")), &followed),
                  kIccOk);
        constexpr std::array<uint32_t, 3> kB2A{IccSignature("B2A0"), IccSignature("B2A1"),
                                               IccSignature("B2A2")};
        for (const uint32_t name : kB2A) {
            const auto before = IccTagData(original, name);
            const auto after = IccTagData(kept, name);
            ASSERT_FALSE(before.empty()) << name;
            EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(), after.end()))
                << name;
            const auto changed = IccTagData(followed, name);
            EXPECT_EQ(changed.size(), before.size()) << name;
            EXPECT_FALSE(std::equal(before.begin(), before.end(), changed.begin(), changed.end()))
                << name;
        }
        EXPECT_EQ(fixtures::LoadedTables(dir.File("follow.icm")),
                  fixtures::LoadedTables(dir.File("keep.icm")));

        const CliRun infoOriginal = Cli({"info", input}, dir);
        const CliRun infoKept = Cli({"info", dir.File("keep.icm")}, dir);
        const CliRun infoFollowed = Cli({"info", dir.File("follow.icm")}, dir);
        for (int table = 0; table < kTableCount; ++table) {
            SCOPED_TRACE(table);
            const double original = InfoRoundTripMean(infoOriginal.out, table);
            const double kept = InfoRoundTripMean(infoKept.out, table);
            const double followed = InfoRoundTripMean(infoFollowed.out, table);
            ASSERT_GE(original, 0) << infoOriginal.out;
            ASSERT_GE(kept, 0) << infoKept.out;
            ASSERT_GE(followed, 0) << infoFollowed.out;
            // The correction moves colours by several delta E: carried over, the colorimetric
            // B2A misses by about that; followed, it stays near the original's own trip. A
            // perceptual or saturation B2A maps colours on purpose (Ghostscript's trip is over
            // 3 delta E), so there following can only keep what the original pair did.
            EXPECT_LT(followed, original + 0.5);
            EXPECT_LT(followed, kept);
            if (table == 1) {
                EXPECT_GT(kept, original + 1.0);
                EXPECT_LT(followed, kept - 1.0);
            }
        }
    }
    if (tried == 0) {
        GTEST_SKIP() << "no real CMYK profile is installed (libgs-common, scribus-data)";
    }
}

}  // namespace
}  // namespace vellicor
