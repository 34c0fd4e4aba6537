// vellicor-cli end to end: the real executable on generated profiles.

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TableBytes.h"
#include "fixtures/TempDir.h"
#include "measure/MeasurementFile.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/QuickSettings.h"

namespace vellicor {
namespace {

using fixtures::TempDir;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs the command line with standard input from /dev/null (not a terminal).
CliRun Cli(const std::vector<std::string>& args, const TempDir& dir) {
    std::string command = Quote(VELLICOR_CLI);
    for (const std::string& a : args) {
        command += " " + Quote(a);
    }
    const std::string errFile = dir.File("stderr.txt");
    command += " </dev/null 2>" + Quote(errFile);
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

TEST(CliTest, InfoDescribesTheTables) {
    TempDir dir;
    const std::string input = Sample(dir);
    const CliRun run = Cli({"info", input}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Vellicor Synthetic CMYK Printer"), std::string::npos);
    EXPECT_NE(run.out.find("A2B1:         mft1, 4 inputs, 3 outputs, 9 grid points: adjustable"),
              std::string::npos)
        << run.out;
    const CliRun help = Cli({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vellicor-cli"), std::string::npos);
}

}  // namespace
}  // namespace vellicor
