// What each correction mode reads and says on the command line: the sheets' and the chart's
// measurements, the spot colours' warning.

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>

#include <map>
#include <set>
#include <sstream>

#include "CliTestSupport.h"
#include "cli/AdjustModes.h"
#include "fixtures/ProoferProfiles.h"
#include "workflow/ModeTable.h"

namespace vellicor::clitest {
namespace {

TEST(AdjustModesTest, AccurateUsesEveryPatchOfTheFile) {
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
TEST(AdjustModesTest, AFailedCorrectionSaysWhatSmoothingChanged) {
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

TEST(AdjustModesTest, ChartMeasurementsAdjustARealProfileInBothModes) {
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

TEST(AdjustModesTest, StrongSpotNeedsAnAnswerWhenNobodyCanBeAsked) {
    TempDir dir;
    const std::string input = Sample(dir, 11);
    const std::string data = dir.File("spots.txt");
    // Second pass: gains 2, 1.5, 4 make the spot strong (|dL*| 8 > 5).
    WriteText(data,
              "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t2\t1\n"
              "0\t100\t100\t0\t52\t63\t40\t48\t60\t44\t50\t62\t43\n");
    const std::string output = dir.File("spot.icm");
    const CliRun refused = Cli({"spot", "--data", data, input, "-o", output}, dir);
    EXPECT_EQ(refused.status, 1) << refused.err;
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

// Runs the command line with a terminal for its standard input, on which `typed` was typed
// before it started; its output and errors go to files.
CliRun CliOnTerminal(const std::vector<std::string>& args, const std::string& typed,
                     const TempDir& dir) {
    CliRun run;
    int terminal = -1;
    int keyboard = -1;
    if (openpty(&keyboard, &terminal, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no terminal to run on";
        return run;
    }
    const std::string outFile = dir.File("terminal-out.txt");
    const std::string errFile = dir.File("terminal-err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, terminal, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, keyboard);
    std::vector<std::string> words = {VELLICOR_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // The terminal keeps what was typed until the program reads it.
    EXPECT_EQ(::write(keyboard, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(terminal);
    int status = 0;
    if (spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    ::close(keyboard);
    std::ifstream out(outFile);
    run.out.assign(std::istreambuf_iterator<char>(out), {});
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

// With a terminal to ask on, the first letter of the answer decides, and the end of input
// (Ctrl-D) answers nothing: the profile is then not written.
TEST(AdjustModesTest, AStrongSpotIsAskedOnATerminal) {
    TempDir dir;
    const std::string input = Sample(dir, 11);
    const std::string data = dir.File("spots.txt");
    WriteText(data,
              "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t2\t1\n"
              "0\t100\t100\t0\t52\t63\t40\t48\t60\t44\t50\t62\t43\n");
    const std::string output = dir.File("spot.icm");
    std::map<std::string, fixtures::TableBytes> answered;
    for (const char* policy : {"yes", "no"}) {
        const CliRun run =
            Cli({"spot", "--data", data, "--reduce-strong", policy, "--force", input, "-o", output},
                dir);
        ASSERT_EQ(run.status, 0) << run.err;
        answered[policy] = fixtures::LoadedTables(output);
    }
    ASSERT_NE(answered["yes"], answered["no"]);
    const struct {
        const char* typed;
        const char* means;
    } cases[] = {{"y\n", "yes"},
                 {"Yes, reduce it\n", "yes"},
                 {"n\n", "no"},
                 {"\n", "no"},
                 {"maybe\n", "no"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::filesystem::remove(output);
        const CliRun run =
            CliOnTerminal({"spot", "--data", data, input, "-o", output}, c.typed, dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("[y/n]"), std::string::npos) << run.err;
        EXPECT_EQ(fixtures::LoadedTables(output), answered[c.means]);
    }
    std::filesystem::remove(output);
    const CliRun unanswered =
        CliOnTerminal({"spot", "--data", data, input, "-o", output}, "\x04", dir);
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_NE(unanswered.err.find("--reduce-strong"), std::string::npos) << unanswered.err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The press the chart tests correct: an 11-point 16-bit profile written into `dir`.
std::string WritePressProfile(const TempDir& dir) {
    fixtures::GeneratorOptions options;
    options.gridPoints = 11;
    options.tableType = fixtures::TableType::kLut16;
    const std::string profile = dir.File("press.icc");
    EXPECT_TRUE(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile(options)));
    return profile;
}

// Target and proof on different papers, the proof printed without paper simulation: the
// relative aim corrects the drift as the proofer sees it; taking the paper difference as a
// drift (the absolute aim, wrong for this proofer) does much worse in relative terms.
TEST(AdjustModesTest, ChartAimsTellRelativeFromAbsoluteWhenThePapersDiffer) {
    TempDir dir;
    const std::string profile = WritePressProfile(dir);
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

TEST(AdjustModesTest, ChartRemovesADriftAndASecondPassRefines) {
    TempDir dir;
    const std::string profile = WritePressProfile(dir);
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

// A proofer whose black is lighter than the press's: --proofer says how many patches it cannot
// reach; a file that is no proofer's profile is refused with its cause and nothing written.
TEST(AdjustModesTest, ChartTakesAProofersProfileAndRefusesOneThatIsNot) {
    TempDir dir;
    const std::string profile = WritePressProfile(dir);
    const auto press = chart::FirstTable(profile);
    const auto proof = [&](const auto& cmyk) {
        std::array<double, 3> v = TableLabAt(*press, cmyk);
        v[0] = std::max(v[0] - 1.0, 35.0);
        return v;
    };
    const std::string target =
        chart::Write(dir, "target.ti3", [&](const auto& cmyk) { return TableLabAt(*press, cmyk); });
    const std::string printer = chart::Write(dir, "printer.ti3", proof);
    const std::string proofer = dir.File("proofer.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(proofer, fixtures::SmallGamutProofer(35.0)));
    // Beyond the reach: darker than the proofer's black by more than the tolerance, and no
    // lighter patch.
    size_t dark = 0;
    size_t nearBlack = 0;
    for (const auto& cmyk : chart::Chart()) {
        dark += TableLabAt(*press, cmyk)[0] < 33.0 ? 1 : 0;
        nearBlack += TableLabAt(*press, cmyk)[0] < 35.5 ? 1 : 0;
    }
    ASSERT_GT(dark, 20u);
    ASSERT_LT(nearBlack, 1296u);

    const std::string out = dir.File("bounded.icm");
    const CliRun run = Cli({"chart", "--proofer", proofer, "--target", target, "--printer", printer,
                            profile, "-o", out},
                           dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t at = run.out.find("A2B0: ");
    const size_t said =
        run.out.find(" patches out of the proofer's reach, aimed at what it reaches");
    ASSERT_NE(said, std::string::npos) << run.out;
    const int outside = std::stoi(run.out.substr(run.out.rfind(' ', said - 1) + 1));
    EXPECT_GE(outside, static_cast<int>(dark)) << run.out;
    EXPECT_LE(outside, static_cast<int>(nearBlack)) << run.out;
    EXPECT_NE(at, std::string::npos);
    // Without the proofer the summary has no such line.
    const CliRun plain = Cli(
        {"chart", "--target", target, "--printer", printer, profile, "-o", dir.File("plain.icm")},
        dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("proofer"), std::string::npos) << plain.out;

    const std::string scanner = dir.File("scanner.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(
        scanner, fixtures::SmallGamutProofer(35.0, 200.0, fixtures::ProoferVariant::kInputClass)));
    const std::string oneWay = dir.File("one-way.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(
        oneWay, fixtures::SmallGamutProofer(35.0, 200.0, fixtures::ProoferVariant::kNoB2A)));
    const std::string text = dir.File("notes.icc");
    WriteText(text, "not a profile\n");
    struct Refusal {
        std::string proofer;
        std::string says;
    };
    const std::vector<Refusal> refusals = {
        {dir.File("missing.icc"), "missing.icc: the proofer's profile cannot be opened"},
        {text, "notes.icc: no proofer's profile: "},
        {scanner, "scanner.icc: no proofer's profile: it is no output (printer) profile"},
        {oneWay, "one-way.icc: no proofer's profile: it has no Lab-to-device table"},
    };
    const std::string refused = dir.File("refused.icm");
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.proofer);
        const CliRun bad = Cli({"chart", "--proofer", r.proofer, "--target", target, "--printer",
                                printer, profile, "-o", refused},
                               dir);
        EXPECT_EQ(bad.status, 1) << bad.out;
        EXPECT_NE(bad.err.find(r.says), std::string::npos) << bad.err;
        EXPECT_NE(bad.err.find("Error: Can not read the file."), std::string::npos) << bad.err;
        EXPECT_FALSE(std::filesystem::exists(refused));
    }
}

// Colours read from XYZ name the scale they were read on in the adjusting commands' summary
// too: a dark chart once went through on the wrong scale without a word.
// A reading's noise: each of L*, a*, b* moved by up to `amplitude`, the same for the same
// seed and patch on every machine.
chart::Lab3 Noisy(const chart::Lab3& lab, uint32_t seed, uint32_t patch, double amplitude) {
    chart::Lab3 noisy = lab;
    uint32_t state = seed * 2654435761u + patch * 40503u + 12345u;
    for (double& v : noisy) {
        state = state * 1664525u + 1013904223u;
        v += amplitude * (static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2 - 1);
    }
    return noisy;
}

// The chart of chart::Write with `colourOf`'s colours read with noise, and, with `repeats`,
// every 13th patch read a second time (ids R1 ...).
template <typename ColourOf>
std::string WriteReadings(const TempDir& dir, const std::string& name, uint32_t seed,
                          double amplitude, bool repeats, ColourOf colourOf) {
    CgatsExport content;
    const auto cmyks = chart::Chart();
    for (size_t i = 0; i < cmyks.size(); ++i) {
        CgatsPatch patch;
        patch.id = std::to_string(i + 1);
        patch.cmyk = cmyks[i];
        patch.lab = Noisy(colourOf(i, cmyks[i]), seed, static_cast<uint32_t>(i), amplitude);
        content.patches.push_back(patch);
    }
    for (size_t i = 0; repeats && i < cmyks.size(); i += 13) {
        CgatsPatch patch;
        patch.id = "R" + std::to_string(i + 1);
        patch.cmyk = cmyks[i];
        patch.lab = Noisy(colourOf(i, cmyks[i]), seed + 7, static_cast<uint32_t>(i), amplitude);
        content.patches.push_back(patch);
    }
    const std::string path = dir.File(name);
    Failure failure;
    EXPECT_EQ(WriteCgatsFile(path, content, &failure), 0) << failure.reason;
    return path;
}

// After the pass the summary says whether what is left is within the measuring noise, from
// the repeats or, without them, from what the correction leaves; where patches are left far
// off from their neighbours (misread, as it were), it names the worst to measure again. The
// drift leaves the paper alone, which the table's white keeps.
TEST(AdjustModesTest, ChartSaysWhenAnotherPassWillNotHelpOrWhatToMeasureAgain) {
    TempDir dir;
    const std::string profile = WritePressProfile(dir);
    const auto press = chart::FirstTable(profile);
    // Every 10th patch read 4 L* lighter than its neighbours: no smooth correction follows.
    const auto misread = [&](size_t i, const auto& cmyk) {
        chart::Lab3 lab = chart::ShadowDrift(TableLabAt(*press, cmyk));
        lab[0] += i % 10 == 4 ? 4.0 : 0.0;
        return lab;
    };
    const auto drift = [&](size_t, const auto& cmyk) {
        return chart::ShadowDrift(TableLabAt(*press, cmyk));
    };
    const auto asTarget = [&](size_t, const auto& cmyk) { return TableLabAt(*press, cmyk); };
    struct Case {
        const char* name;
        double amplitude;
        bool repeats;
        bool misread;
        const char* noise;  // the noise line's source
    };
    const std::vector<Case> cases = {
        {"noise from repeats", 0.6, true, false, "from the files' repeated readings"},
        {"no noise, from the residual", 0.0, false, false, "estimated from what the correction"},
        {"misreads, repeats", 0.3, true, true, "from the files' repeated readings"},
        {"misreads, no repeats", 0.0, false, true, "estimated from what the correction"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const std::string target =
            WriteReadings(dir, tag + "target.ti3", 1, c.amplitude, c.repeats, asTarget);
        const std::string printer =
            c.misread ? WriteReadings(dir, tag + "printer.ti3", 2, c.amplitude, c.repeats, misread)
                      : WriteReadings(dir, tag + "printer.ti3", 2, c.amplitude, c.repeats, drift);
        const CliRun run = Cli({"chart", "--aim", "absolute", "--target", target, "--printer",
                                printer, profile, "-o", dir.File(tag + ".icm")},
                               dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("Repeated readings: target: ") != std::string::npos, c.repeats)
            << run.out;
        EXPECT_NE(run.out.find("A2B0: Measuring noise: "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.noise), std::string::npos) << run.out;
        const std::string stop =
            "A2B0: the remaining difference is within the measuring noise: another pass will not "
            "help\n";
        const std::string again =
            "A2B0: the remaining difference is more than the measuring "
            "noise (95th percentile ";
        EXPECT_EQ(run.out.find(stop) != std::string::npos, !c.misread) << run.out;
        const size_t list = run.out.find(again);
        ASSERT_EQ(list != std::string::npos, c.misread) << run.out;
        if (!c.misread) {
            continue;
        }
        // Five patches named, each one of the lighter ones (ids 5, 15, 25 ...), with what is
        // left at it.
        std::istringstream lines(run.out.substr(run.out.find('\n', list) + 1));
        for (int i = 0; i < 5; ++i) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            ASSERT_EQ(line.rfind("A2B0:   ", 0), 0u) << line;
            const int id = std::stoi(line.substr(8));
            EXPECT_EQ(id % 10, 5) << line;
            EXPECT_NE(line.find(" (C "), std::string::npos) << line;
            const size_t colon = line.rfind(": ");
            EXPECT_GT(std::stod(line.substr(colon + 2)), 2.0) << line;
        }
    }

    // A patch read a second time 5 L* lighter: refused, naming both readings and their lines,
    // and nothing written.
    const std::string target = WriteReadings(dir, "far target.ti3", 1, 0.0, false, asTarget);
    const std::string out = dir.File("far.icm");
    CgatsExport lighter;
    const auto cmyks = chart::Chart();
    for (size_t i = 0; i < cmyks.size(); ++i) {
        CgatsPatch patch;
        patch.id = std::to_string(i + 1);
        patch.cmyk = cmyks[i];
        patch.lab = drift(i, cmyks[i]);
        lighter.patches.push_back(patch);
    }
    CgatsPatch again = lighter.patches[26];
    again.id = "again";
    again.lab[0] += 5.0;
    lighter.patches.push_back(again);
    const std::string twice = dir.File("misread.ti3");
    ASSERT_EQ(WriteCgatsFile(twice, lighter), 0);
    const CliRun refused = Cli(
        {"chart", "--aim", "absolute", "--target", target, "--printer", twice, profile, "-o", out},
        dir);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("misread.ti3: C 0 M 0 Y 80 K 40 is read 2 times, far apart: L* "),
              std::string::npos)
        << refused.err;
    const size_t first = refused.err.find(" (line ");
    ASSERT_NE(first, std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(") and L* ", first), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(" (line ", first + 1), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A proof on a darker paper, aimed at absolutely with Keep Paper White: the paper's difference
// stays whatever a pass does, so the patches to measure again are the misread ones, never the
// paper.
TEST(AdjustModesTest, ChartNamesNoPatchThatKeepPaperWhiteHolds) {
    TempDir dir;
    const std::string profile = WritePressProfile(dir);
    const auto press = chart::FirstTable(profile);
    const auto asTarget = [&](size_t, const auto& cmyk) { return TableLabAt(*press, cmyk); };
    const auto darkerPaper = [&](size_t i, const auto& cmyk) {
        chart::Lab3 lab = chart::ShadowDrift(TableLabAt(*press, cmyk));
        lab[0] -= i == 0 ? 6.0 : 0.0;
        lab[0] += i % 10 == 4 ? 4.0 : 0.0;
        return lab;
    };
    const std::string target = WriteReadings(dir, "target.ti3", 1, 0.0, false, asTarget);
    const std::string printer = WriteReadings(dir, "printer.ti3", 2, 0.0, false, darkerPaper);
    const CliRun run = Cli({"chart", "--aim", "absolute", "--keep-paper-white", "--target", target,
                            "--printer", printer, profile, "-o", dir.File("out.icm")},
                           dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t list = run.out.find("A2B0: the remaining difference is more than the measuring");
    ASSERT_NE(list, std::string::npos) << run.out;
    std::istringstream lines(run.out.substr(run.out.find('\n', list) + 1));
    for (std::string line; std::getline(lines, line) && line.rfind("A2B0:   ", 0) == 0;) {
        EXPECT_EQ(std::stoi(line.substr(8)) % 10, 5) << line;
    }
}

TEST(AdjustModesTest, TheImportSummaryNamesTheXyzScale) {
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

// The adjusting commands are the mode table's rows, one mode each; no other command runs a
// correction.
TEST(AdjustModesTest, EachModeIsOneCommandOfTheTable) {
    std::set<int32_t> modes;
    for (const cli::AdjustModeRow& mode : cli::AdjustModeTable()) {
        SCOPED_TRACE(mode.command.word);
        EXPECT_EQ(cli::FindCommand(mode.command.word), &mode.command);
        EXPECT_EQ(cli::ModeOf(mode.command), &mode);
        EXPECT_NE(mode.prepare, nullptr);
        EXPECT_TRUE(modes.insert(mode.mode).second);
        // The command line names each mode as the core's row for it does.
        ASSERT_NE(ModeRowOf(mode.mode), nullptr);
        EXPECT_EQ(mode.command.word, ModeRowOf(mode.mode)->command);
    }
    EXPECT_EQ(modes.size(), 4u);
    for (const cli::CommandRow* command : cli::CommandTable()) {
        if (cli::ModeOf(*command) == nullptr) {
            EXPECT_NE(command->run, cli::AdjustModeTable()[0].command.run) << command->word;
        }
    }
}

}  // namespace
}  // namespace vellicor::clitest
