// What is particular to each correction mode on the command line, one row per mode: quick's
// settings, the sheets' and the chart's measurements, the chart's figures at its patches.

#include "cli/AdjustModes.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/AdjustCommand.h"
#include "cli/PrintableText.h"
#include "engine/AccurateAdjust.h"
#include "engine/ChartAdjustAim.h"
#include "measure/AccurateSheet.h"
#include "measure/ChartImport.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementImport.h"
#include "measure/MeasuringNoise.h"
#include "measure/SpotSheet.h"
#include "work/ProoferProfile.h"
#include "workflow/ModeTable.h"
#include "workflow/QuickSettings.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

void PrintXyzScales(const Console& io, const MeasurementImportReport& report) {
    for (const std::string& line : report.xyzScales) {
        std::fprintf(io.out, "%s\n", Printable(line).c_str());
    }
}

void PrintPairing(const Console& io, int32_t pairs, const PairingReport& pairing) {
    std::fprintf(io.out, "%d pairs by %s", pairs, pairing.byId ? "SAMPLE_ID" : "CMYK");
    if (!pairing.keyNote.empty()) {
        std::fprintf(io.out, " (%s)", Printable(pairing.keyNote).c_str());
    }
    std::fprintf(io.out, "\n");
}

// How the accurate and the spot-colour sheets differ in what they read.
struct Sheet {
    int32_t mode;
    const char* section;  // the data file's section the sheet's rows come from
    // Rows taken from a target and a printer file when --rows is not given: 0 for all.
    int32_t defaultRows;
    int32_t MeasurementFileReport::*columns;  // 2 with an adjusted printer's column
    int32_t MeasurementFileReport::*announced;
    int32_t MeasurementFileReport::*held;
    // Marks every complete row the sheet takes part with, and whether it has an adjusted
    // printer's column.
    void (*mark)(AdjustSession* session, bool withAdjusted);
};

constexpr Sheet kAccurateSheet = {
    .mode = kModeAccurate,
    .section = "labRev",
    .defaultRows = 0,
    .columns = &MeasurementFileReport::labRevN,
    .announced = &MeasurementFileReport::labRevK,
    .held = &MeasurementFileReport::labRevRows,
    .mark =
        [](AdjustSession* session, bool withAdjusted) {
            MarkAccurateRowsFromCounts(session->work, &session->accurate, kSheetRows);
            session->accurate.accurateUseAdjusted = withAdjusted ? 1 : 0;
        },
};
// Spot colours take as many rows as the dialog's Import fills, so that the window and the
// command line make the same table from the same files.
constexpr Sheet kSpotSheet = {
    .mode = kModeSpot,
    .section = "pointRev",
    .defaultRows = kSpotRows,
    .columns = &MeasurementFileReport::pointRevN,
    .announced = &MeasurementFileReport::pointRevK,
    .held = &MeasurementFileReport::pointRevRows,
    .mark =
        [](AdjustSession* session, bool withAdjusted) {
            MarkSpotRowsFromCounts(session->work, &session->spot, kSheetRows);
            session->spot.spotUseAdjusted = withAdjusted ? 1 : 0;
        },
};

// The target, printer and adjusted printer files the options name, as an import takes them.
MeasurementImport ImportRequestOf(const Options& o) {
    MeasurementImport request;
    request.targetPath = o.target;
    request.printerPath = o.printer;
    request.mixedConditions = o.mixedConditions;
    request.adjustedPath = o.adjusted;
    return request;
}

// What the pairing found and which pairs became the rows, and why those.
void PrintImport(const Console& io, const MeasurementImportReport& report, const Sheet& sheet) {
    PrintXyzScales(io, report);
    PrintPairing(io, report.pairs, report.pairing);
    const size_t used = report.rows.size();
    if (static_cast<int32_t>(used) == report.pairs) {
        std::fprintf(io.out, "rows: all %zu pairs\n", used);
        return;
    }
    std::fprintf(io.out, "rows: %zu of %d pairs, %s (--rows all|N chooses):\n", used, report.pairs,
                 ModeRowOf(sheet.mode)->rowChoice);
    std::vector<std::string> labels;
    for (const int32_t row : report.rows) {
        labels.push_back(Printable(PairLabel(report.paired[static_cast<size_t>(row)])));
    }
    // The first label opens the list's first line.
    const std::string first = labels.empty() ? "" : labels.front();
    const std::vector<std::string> rest(labels.begin() + (labels.empty() ? 0 : 1), labels.end());
    std::fputs(Wrapped("  " + first, rest, 2, 78).c_str(), io.out);
}

// Reads the measurement file, or pairs a target and a printer file, and marks every complete
// row of the section the sheet needs.
int LoadSheetMeasurements(const Options& o, AdjustSession* session, const Console& io,
                          const Sheet& sheet) {
    AdjustWork* work = &session->work;
    MeasurementFileReport report;
    std::string source = o.data;
    if (!o.target.empty()) {
        MeasurementImport request = ImportRequestOf(o);
        request.mode = sheet.mode;
        std::string reason;
        if (!o.rows.empty() && !ParseRowRequest(o.rows, &request.rows, &reason)) {
            return UsageError(io, o.command, "--rows: " + reason);
        }
        if (o.rows.empty() && sheet.defaultRows > 0) {
            request.rows = RowRequest{RowRequest::Kind::kCount, sheet.defaultRows};
        }
        MeasurementImportReport imported;
        if (const int32_t status = ImportMeasurements(work, request, &imported); status != 0) {
            return Fail(io,
                        status == kRowSelectionRefused ? kImproperValueMessage : kReadErrorMessage,
                        imported.reason);
        }
        PrintImport(io, imported, sheet);
        report = imported.stored;
        source = o.target;
    } else if (const int32_t status = ReadMeasurementFile(work, o.data, &report); status != 0) {
        return Fail(io, kReadErrorMessage, CauseAt(o.data, report.line, report.reason));
    }
    const int32_t k = report.*sheet.announced;
    const int32_t rows = report.*sheet.held;
    if (k <= 0) {
        return Fail(io, kLessDataMessage,
                    source + ": the " + sheet.section + " section holds no rows");
    }
    if (rows != k) {
        return Fail(io, kLessDataMessage,
                    source + ": the " + sheet.section + " section announces " + std::to_string(k) +
                        " rows but holds " + std::to_string(rows));
    }
    // Every row of the file takes part, not only the rows a dialog can show.
    sheet.mark(session, report.*sheet.columns == 2);
    return 0;
}

void PrintChartStatistics(const Console& io, const char* label, const Statistics& stats) {
    std::fprintf(io.out, "%s dE00 mean %.2f, 95th percentile %.2f, max %.2f\n", label, stats.mean,
                 stats.p95, stats.max);
}

void PrintChartPapers(const Console& io, const ChartImportReport& report) {
    for (const std::string& line : ChartPaperLines(report)) {
        std::fprintf(io.out, "%s\n", Printable(line).c_str());
    }
}

// Each file's repeated readings and the measuring noise they tell.
void PrintChartRepeats(const Console& io, const ChartImportReport& report) {
    for (const std::string& line : ChartRepeatLines(report)) {
        std::fprintf(io.out, "%s\n", Printable(line).c_str());
    }
}

// After the pass: whether what the table leaves is within the measuring noise, or the
// patches to measure again.
void PrintChartVerdict(const Console& io, const char* name, const TableChange& change) {
    for (const std::string& line : ChartVerdictLines(change.chartVerdict)) {
        std::fprintf(io.out, "%s: %s\n", name, Printable(line).c_str());
    }
}

// Chart mode: every pair of the target and printer files (or every spot row of a data file)
// becomes a patch of the correction.
int LoadChartMeasurements(const Options& o, AdjustWork* work, const Console& io) {
    ChartImportReport report;
    if (!o.target.empty()) {
        const int32_t status = ImportChartPatches(work, ImportRequestOf(o), o.aim, &report);
        if (status == kChartAimMissing) {
            PrintChartPapers(io, report);
            return Fail(io, "the papers differ: choose --aim relative or --aim absolute",
                        report.import.reason);
        }
        if (status != 0) {
            return Fail(io, kReadErrorMessage, report.import.reason);
        }
        PrintXyzScales(io, report.import);
        PrintPairing(io, report.import.pairs, report.import.pairing);
    } else {
        MeasurementFileReport read;
        if (const int32_t status = ReadMeasurementFile(work, o.data, &read); status != 0) {
            return Fail(io, kReadErrorMessage, CauseAt(o.data, read.line, read.reason));
        }
        if (read.pointRevK <= 0 || read.pointRevRows != read.pointRevK) {
            return Fail(io, kLessDataMessage,
                        o.data + ": the pointRev section holds no complete rows of CMYK");
        }
        const int32_t status =
            ChartPatchesFromSpotRows(work, read.pointRevRows, read.pointRevN == 2, o.aim, &report);
        std::fprintf(io.out, "%d patches from the pointRev section\n", read.pointRevRows);
        if (status == kChartAimMissing) {
            PrintChartPapers(io, report);
            return Fail(io, "the papers differ: choose --aim relative or --aim absolute",
                        ChartAimExplanation(report.papers));
        }
    }
    PrintChartPapers(io, report);
    PrintChartStatistics(io, "target - printer at the patches:", report.printer);
    if (report.withAdjusted) {
        PrintChartStatistics(io, "target - adjusted printer at the patches:", report.adjusted);
    }
    PrintChartRepeats(io, report);
    return 0;
}

void PrintChartChange(const Console& io, const char* name, const TableChange& change, int32_t aim) {
    if (change.sharedWith >= 0 || !change.adjustable || change.status != 0) {
        return;
    }
    if (aim == kChartAimRelative || aim == kChartAimAbsolute) {
        std::fprintf(io.out, "%s: at the patches in %s colorimetry, before", name,
                     aim == kChartAimRelative ? "relative" : "absolute");
        PrintChartStatistics(io, "", change.chartBefore);
    }
    if (change.chartOutOfReach >= 0) {
        std::fprintf(io.out,
                     "%s: %d patches out of the proofer's reach, aimed at what it reaches\n", name,
                     change.chartOutOfReach);
    }
    std::fprintf(io.out, "%s: at the patches, predicted", name);
    PrintChartStatistics(io, "", change.chartAfter);
    if (change.clampedNodes > 0) {
        std::fprintf(io.out, "%s: %d nodes clamped to what the table encodes\n", name,
                     change.clampedNodes);
    }
    PrintChartVerdict(io, name, change);
}

int PrepareQuick(const Options& o, AdjustSession* session, const Console&) {
    AdjustWork* work = &session->work;
    InitQuickSettings(work);
    SetQuickArea(work, static_cast<QuickArea>(o.area));
    SetQuickHue(work, static_cast<QuickHue>(o.hue));
    SetQuickLevel(work, o.level);
    if (work->keepLightness == 0) {
        SetQuickLightness(work, o.lightness);
    }
    return 0;
}

int PrepareAccurate(const Options& o, AdjustSession* session, const Console& io) {
    ResetAccurateParameters(&session->work);
    return LoadSheetMeasurements(o, session, io, kAccurateSheet);
}

int PrepareSpot(const Options& o, AdjustSession* session, const Console& io) {
    return LoadSheetMeasurements(o, session, io, kSpotSheet);
}

int PrepareChart(const Options& o, AdjustSession* session, const Console& io) {
    if (!o.proofer.empty()) {
        Failure failure;
        if (ReadProoferProfile(o.proofer, &session->work.chartProofer, &failure) != 0) {
            return Fail(io, kReadErrorMessage, failure.reason);
        }
    }
    return LoadChartMeasurements(o, &session->work, io);
}

constexpr std::array<OptionChoice, 4> kAreas = {{
    {"all", 0},
    {"bright", 1},
    {"medium", 2},
    {"dark", 3},
}};
constexpr std::array<OptionChoice, 6> kHues = {{
    {"cyan", 0},
    {"magenta", 1},
    {"yellow", 2},
    {"red", 3},
    {"green", 4},
    {"blue", 5},
}};
constexpr std::array<OptionChoice, 3> kReducePolicies = {{
    {"yes", static_cast<int>(ReducePolicy::kYes)},
    {"no", static_cast<int>(ReducePolicy::kNo)},
    {"ask", static_cast<int>(ReducePolicy::kAsk)},
}};
constexpr std::array<OptionChoice, 2> kAims = {{
    {"relative", 1},
    {"absolute", 2},
}};

constexpr OptionRow kAreaOption = {.name = "--area",
                                   .value = OptionValue::kChoice,
                                   .choices = kAreas,
                                   .store = [](Options& o, int v) { o.area = v; }};
constexpr OptionRow kHueOption = {.name = "--hue",
                                  .value = OptionValue::kChoice,
                                  .choices = kHues,
                                  .store = [](Options& o, int v) { o.hue = v; }};
constexpr OptionRow kLevelOption = {.name = "--level",
                                    .value = OptionValue::kStep,
                                    .store = [](Options& o, int v) { o.level = v; }};
constexpr OptionRow kLightnessOption = {.name = "--lightness",
                                        .value = OptionValue::kStep,
                                        .store = [](Options& o, int v) { o.lightness = v; }};
constexpr OptionRow kRowsOption = {.name = "--rows",
                                   .value = OptionValue::kText,
                                   .argument = "all|N",
                                   .with = "--target",
                                   .text = &Options::rows};
constexpr OptionRow kReduceStrongOption = {
    .name = "--reduce-strong",
    .value = OptionValue::kChoice,
    .choices = kReducePolicies,
    .store = [](Options& o, int v) { o.reduceStrong = static_cast<ReducePolicy>(v); }};
constexpr OptionRow kChartAimOption = {
    .name = "--aim",
    .value = OptionValue::kChoice,
    .argument = "relative|absolute",
    .choices = kAims,
    .help =
        "what the proofs should match: relative, each on its own paper\n"
        "taken as white; absolute, the target's paper simulated; needed\n"
        "when the papers differ",
    .store = [](Options& o, int v) { o.aim = v; }};

constexpr OptionRow kProoferOption = {
    .name = "--proofer",
    .value = OptionValue::kText,
    .argument = "PROFILE",
    .help =
        "the proofer's output profile: patches beyond its gamut are\n"
        "aimed at what it reaches, so that they do not bend their\n"
        "neighbours",
    .text = &Options::proofer};

constexpr auto kQuickOptions = Joined(
    std::array<OptionUse, 4>{{{&kAreaOption}, {&kHueOption}, {&kLevelOption}, {&kLightnessOption}}},
    kAdjustingOptions);
constexpr auto kAccurateOptions =
    Joined(kMeasurementInputs, std::array<OptionUse, 1>{{{&kRowsOption}}}, kAdjustingOptions);
constexpr auto kSpotOptions =
    Joined(kMeasurementInputs, std::array<OptionUse, 2>{{{&kRowsOption}, {&kReduceStrongOption}}},
           kAdjustingOptions);
constexpr auto kChartOptions =
    Joined(kMeasurementInputs, std::array<OptionUse, 2>{{{&kChartAimOption}, {&kProoferOption}}},
           kAdjustingOptions);

constexpr CommandRow Adjusting(std::string_view word, std::span<const OptionUse> options) {
    return {.word = word,
            .operands = "INPUT",
            .operandWords = "one profile",
            .options = options,
            .run = RunAdjustment};
}

constexpr std::array<AdjustModeRow, 4> kModes = {{
    {.command = Adjusting("quick", kQuickOptions), .mode = kModeQuick, .prepare = PrepareQuick},
    {.command = Adjusting("accurate", kAccurateOptions),
     .mode = kModeAccurate,
     .prepare = PrepareAccurate},
    {.command = Adjusting("spot", kSpotOptions), .mode = kModeSpot, .prepare = PrepareSpot},
    {.command = Adjusting("chart", kChartOptions),
     .mode = kModeChart,
     .prepare = PrepareChart,
     .printTable = PrintChartChange},
}};

}  // namespace

std::span<const AdjustModeRow> AdjustModeTable() {
    return kModes;
}

const AdjustModeRow* ModeOf(const CommandRow& command) {
    for (const AdjustModeRow& row : kModes) {
        if (&row.command == &command) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace vellicor::cli
