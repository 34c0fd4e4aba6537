#pragma once
// What the tests that run vellicor-cli share: running it, and the profiles and measurement
// files they give it.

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
#include "CommandRowsSupport.h"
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

namespace vellicor::clitest {

using fixtures::TempDir;

// Runs the command line with standard input from /dev/null (not a terminal), in `cwd` when
// one is given.
// With `wholeCommand`, `args` name the program to run as their first word.
inline CliRun Cli(const std::vector<std::string>& args, const TempDir& dir,
                  const std::string& cwd = "", bool wholeCommand = false) {
    const std::string program = wholeCommand ? std::string() : Quote(VELLICOR_CLI);
    std::string command = cwd.empty() ? program : "cd " + Quote(cwd) + " && " + program;
    for (const std::string& a : args) {
        command += " " + Quote(a);
    }
    return RunShell(command + " </dev/null", dir);
}

inline std::string Sample(const TempDir& dir, int grid = 9) {
    fixtures::GeneratorOptions options;
    options.gridPoints = grid;
    const std::string path = dir.File("printer.icc");
    EXPECT_TRUE(fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(options)));
    return path;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// What the engine itself makes of the profile with the record prepared by `prepare`.
template <typename Prepare>
inline fixtures::TableBytes Expected(const std::string& input, Prepare prepare) {
    const std::unique_ptr<AdjustSession> session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    prepare(&session->work, &session->accurate, &session->spot);
    // The values the correction asked for, kept in the slots to be read.
    ChooseProfileOptions options;
    options.values = ChooseProfileOptions::TableValues::kKept;
    const ChooseProfileResult result = ChooseProfile(session.get(), input, options);
    EXPECT_TRUE(result.Loaded());
    return fixtures::SlotTables(session->work);
}

inline std::string LabRows(int rows) {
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

// A chart measured twice by ArgyllCMS's fakeread: the target from ISO Coated v2, the printer
// from a quick-adjusted copy of it.
struct ChartFiles {
    std::string profile = kIsoCoatedProfile;
    std::string target;
    std::string printer;
};

inline ChartFiles MakeChartFiles(const TempDir& dir) {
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
inline void ImportInto(AdjustWork* w, AccurateSheetState* a, SpotSheetState* s,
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

// `bytes` with curve `index` (from 0) of the curve set whose offset field lies at `field` of
// tag `signature` (12: B curves, 28: A curves of lutAtoB and lutBtoA) made a parametric curve
// x^gamma: in place where the curve has room, at the end where it ends the tag.
inline std::vector<uint8_t> WithGamma(const std::vector<uint8_t>& bytes, uint32_t signature,
                                      int field, int index, double gamma) {
    IccProfile profile;
    EXPECT_EQ(IccParseProfile(bytes, &profile), kOk);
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
              kOk);
    return IccSerializeProfile(profile);
}

inline struct stat StatOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

inline bool IsProfile(const std::string& path) {
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (profile == nullptr) {
        return false;
    }
    cmsCloseProfile(profile);
    return true;
}

inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string DateStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16] = {};
    std::strftime(stamp, sizeof stamp, " %y%m%d.icm", &local);
    return stamp;
}

// Chart mode on a generated 16-bit profile: a drift that depends on the colour, measured on a
// chart of 1,296 patches, is nearly removed in one pass; the second pass, with the proof made
// through the first pass's profile, takes it further.
namespace chart {

using Lab3 = std::array<double, 3>;

inline Lab3 Drift(const Lab3& lab) {
    return {lab[0] - 1.5 - 0.04 * (lab[0] - 50.0), 1.1 * lab[1] + 2.0, 0.92 * lab[2] - 1.0};
}

inline std::unique_ptr<LutSlot> FirstTable(const std::string& profile) {
    const std::unique_ptr<AdjustSession> session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    session->work.adjustMode = 0;
    EXPECT_TRUE(ChooseProfile(session.get(), profile).Loaded());
    return std::make_unique<LutSlot>(session->work.lutSlots[0]);
}

inline std::vector<std::array<double, 4>> Chart() {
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
inline std::string Write(const TempDir& dir, const std::string& name, ColourOf colourOf) {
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
inline double MeanError(const LutSlot& target, const LutSlot& table) {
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
inline Lab3 OnPaper(const Lab3& relative, const Lab3& paper) {
    // LabRelativeTo scales XYZ by D50 / white; a white of D50 * D50 / paper scales by paper /
    // D50, which puts a relative colour on that paper.
    const Lab3 d50 = XyzOfLab({100, 0, 0});
    const Lab3 p = XyzOfLab(paper);
    return LabRelativeTo(relative,
                         {d50[0] * d50[0] / p[0], d50[1] * d50[1] / p[1], d50[2] * d50[2] / p[2]});
}

// A drift that leaves white alone: darker and more colourful toward the shadows.
inline Lab3 ShadowDrift(const Lab3& lab) {
    const double depth = std::clamp((100.0 - lab[0]) / 100.0, 0.0, 1.0);
    return {lab[0] - 3.0 * depth, lab[1] * (1 + 0.15 * depth) + 1.5 * depth,
            lab[2] * (1 - 0.1 * depth) - 2.0 * depth};
}

inline double MeanShadowError(const LutSlot& target, const LutSlot& table) {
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

// Runs a shell command line in which VELLICOR stands for the program, with standard input from
// /dev/null unless the line says otherwise.
inline CliRun Shell(const std::string& line, const TempDir& dir) {
    std::string command = line;
    const std::string program = Quote(VELLICOR_CLI);
    for (size_t at = command.find("VELLICOR"); at != std::string::npos;
         at = command.find("VELLICOR", at + program.size())) {
        command.replace(at, 8, program);
    }
    return RunShell("{ " + command + "; }", dir);
}

// The round trip `info` prints for a pair, or -1.
inline double InfoRoundTripMean(const std::string& info, int table) {
    const std::string label =
        "A2B" + std::to_string(table) + "/B2A" + std::to_string(table) + ": delta E 2000 mean ";
    const size_t at = info.find(label);
    return at == std::string::npos ? -1 : std::stod(info.substr(at + label.size()));
}

}  // namespace vellicor::clitest
