// vellicor-cli: every adjustment of the window, from a shell.

#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ChartTargetCommand.h"
#include "cli/CommandLine.h"
#include "cli/MeasureCommand.h"
#include "cli/PrintableText.h"
#include "cli/VerifyCommand.h"
#include "engine/AccurateAdjust.h"
#include "engine/B2AFollow.h"
#include "engine/ChartAdjustAim.h"
#include "icc/AtomicFile.h"
#include "icc/DescTag.h"
#include "icc/IccProfile.h"
#include "icc/ProfileNames.h"
#include "icc/TagTypes.h"
#include "measure/AccurateSheet.h"
#include "measure/CgatsFile.h"
#include "measure/ChartImport.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementImport.h"
#include "measure/MeasurementSummary.h"
#include "measure/SpotSheet.h"
#include "report/ProfileRoundTrip.h"
#include "report/ReportPage.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/CorrectionReport.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/QuickSettings.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

// Exit statuses: 0 success, 1 the work failed, 2 the command line was not understood.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The first line names the cause, which says more than the system's fixed message after it.
int Fail(const std::string& message, const std::string& cause) {
    if (!cause.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, Printable(cause).c_str());
    }
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    return kExitFailed;
}

// A line that parses but does not fit together: said like a parse error.
int Usage(const Options& o, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n%s", kProgramName, Printable(error).c_str(),
                 CommandUsage(o.command).c_str());
    return kExitUsage;
}

// Answers the strong-adjustment warning by a fixed policy, or by asking on a terminal.
class CliStrongPrompt : public StrongAdjustPrompt {
  public:
    explicit CliStrongPrompt(ReducePolicy policy) : policy_(policy) {}

    bool AskReduceStrength(const StrongSpotQuestion& q) override {
        if (policy_ == ReducePolicy::kYes) {
            return true;
        }
        if (policy_ == ReducePolicy::kNo) {
            return false;
        }
        if (!isatty(STDIN_FILENO)) {
            unanswered_ = true;
            return false;
        }
        std::fprintf(stderr, "%s\nNo. %d   C %d  M %d  Y %d  K %d %%\n%s [y/n] ",
                     kStrongAdjustCaption, q.spotNumber, q.cmyk[0], q.cmyk[1], q.cmyk[2], q.cmyk[3],
                     kStrongAdjustQuestion);
        std::fflush(stderr);
        std::string answer;
        if (!std::getline(std::cin, answer)) {
            unanswered_ = true;
            return false;
        }
        return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    }

    // A question came while nobody could answer it.
    bool unanswered() const { return unanswered_; }

  private:
    ReducePolicy policy_;
    bool unanswered_ = false;
};

void PrintChange(const char* name, const TableChange& change) {
    if (change.sharedWith >= 0) {
        std::printf("%s: shares its data with %s, corrected with it\n", name,
                    TableName(change.sharedWith));
        return;
    }
    if (!change.adjustable) {
        if (change.reason.empty()) {
            std::printf("%s: not adjusted (carried over unchanged)\n", name);
        } else {
            std::printf("%s: not adjusted (carried over unchanged): %s\n", name,
                        Printable(change.reason).c_str());
        }
        return;
    }
    if (change.status != 0 && !change.reason.empty()) {
        std::printf("%s: correction refused (status %d), table unchanged: %s\n", name,
                    change.status, Printable(change.reason).c_str());
        return;
    }
    if (change.status != 0 && change.nodesChanged == 0) {
        std::printf("%s: correction failed (status %d), table unchanged\n", name, change.status);
        return;
    }
    const long long changed = change.nodesChanged;
    const long long nodes = change.nodes;
    if (change.status != 0) {
        // The correction did nothing; what changed is the smoothing's.
        std::printf("%s: correction failed (status %d); smoothing changed %lld of %lld nodes", name,
                    change.status, changed, nodes);
    } else {
        std::printf("%s: %lld of %lld nodes changed", name, changed, nodes);
    }
    std::printf(", dE max %.2f mean %.2f, |dL*| max %.2f, |da*| max %.2f, |db*| max %.2f\n",
                change.maxDeltaE, change.meanDeltaE, change.maxDeltaL, change.maxDeltaA,
                change.maxDeltaB);
}

std::tm Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Words in lines of at most `columns`, each line starting with `indent`.
std::string WrappedWords(const std::vector<std::string>& words, const std::string& indent,
                         size_t columns) {
    std::string text;
    std::string line = indent;
    for (const std::string& word : words) {
        if (line.size() > indent.size() && line.size() + 1 + word.size() > columns) {
            text += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + word;
    }
    return text + line + "\n";
}

// What the pairing found and which pairs became the rows, and why those.
void PrintXyzScales(const MeasurementImportReport& report) {
    for (const std::string& line : report.xyzScales) {
        std::printf("%s\n", Printable(line).c_str());
    }
}

void PrintImport(const MeasurementImportReport& report, bool accurateMode) {
    PrintXyzScales(report);
    const PairingReport& pairing = report.pairing;
    std::printf("%d pairs by %s", report.pairs, pairing.byId ? "SAMPLE_ID" : "CMYK");
    if (!pairing.keyNote.empty()) {
        std::printf(" (%s)", Printable(pairing.keyNote).c_str());
    }
    std::printf("\n");
    const size_t used = report.rows.size();
    if (static_cast<int32_t>(used) == report.pairs) {
        std::printf("rows: all %zu pairs\n", used);
        return;
    }
    std::printf("rows: %zu of %d pairs, %s (--rows all|N chooses):\n", used, report.pairs,
                accurateMode ? kAccurateRowChoice : kSpotRowChoice);
    std::vector<std::string> labels;
    for (const int32_t row : report.rows) {
        labels.push_back(Printable(PairLabel(report.paired[static_cast<size_t>(row)])));
    }
    std::fputs(WrappedWords(labels, "  ", 78).c_str(), stdout);
}

// Reads the measurement file, or pairs a target and a printer file, and marks every complete
// row of the section the mode needs.
int LoadMeasurements(const Options& o, AdjustSession* session) {
    AdjustWork* work = &session->work;
    const bool accurateMode = o.command == Command::kAccurate;
    MeasurementFileReport report;
    std::string source = o.data;
    if (!o.target.empty()) {
        MeasurementImport request;
        request.mode = accurateMode ? kModeAccurate : kModeSpot;
        request.targetPath = o.target;
        request.printerPath = o.printer;
        request.mixedConditions = o.mixedConditions;
        request.adjustedPath = o.adjusted;
        std::string reason;
        if (!o.rows.empty() && !ParseRowRequest(o.rows, &request.rows, &reason)) {
            return Usage(o, "--rows: " + reason);
        }
        // Spot colours take as many rows as the dialog's Import fills, so that the window and
        // the command line make the same table from the same files.
        if (o.rows.empty() && !accurateMode) {
            request.rows = RowRequest{RowRequest::Kind::kCount, kSpotRows};
        }
        MeasurementImportReport imported;
        if (const int32_t status = ImportMeasurements(work, request, &imported); status != 0) {
            return Fail(status == kRowSelectionRefused ? kImproperValueMessage : kReadErrorMessage,
                        imported.reason);
        }
        PrintImport(imported, accurateMode);
        report = imported.stored;
        source = o.target;
    } else if (const int32_t status = ReadMeasurementFile(work, o.data, &report); status != 0) {
        std::string cause = o.data + ": " + report.reason;
        if (report.line > 0) {
            cause = o.data + ", line " + std::to_string(report.line) + ": " + report.reason;
        }
        return Fail(kReadErrorMessage, cause);
    }
    const char* section = accurateMode ? "labRev" : "pointRev";
    const int32_t n = accurateMode ? report.labRevN : report.pointRevN;
    const int32_t k = accurateMode ? report.labRevK : report.pointRevK;
    const int32_t rows = accurateMode ? report.labRevRows : report.pointRevRows;
    if (k <= 0) {
        return Fail(kLessDataMessage, source + ": the " + section + " section holds no rows");
    }
    if (rows != k) {
        return Fail(kLessDataMessage, source + ": the " + section + " section announces " +
                                          std::to_string(k) + " rows but holds " +
                                          std::to_string(rows));
    }
    // Every row of the file takes part, not only the rows a dialog can show.
    if (accurateMode) {
        MarkAccurateRowsFromCounts(session->work, &session->accurate, kSheetRows);
        session->accurate.accurateUseAdjusted = n == 2 ? 1 : 0;
    } else {
        MarkSpotRowsFromCounts(session->work, &session->spot, kSheetRows);
        session->spot.spotUseAdjusted = n == 2 ? 1 : 0;
    }
    return 0;
}

void PrintChartStatistics(const char* label, const ChartStatistics& stats) {
    std::printf("%s dE00 mean %.2f, 95th percentile %.2f, max %.2f\n", label, stats.mean, stats.p95,
                stats.max);
}

void PrintChartPapers(const ChartImportReport& report) {
    for (const std::string& line : ChartPaperLines(report)) {
        std::printf("%s\n", Printable(line).c_str());
    }
}

// Chart mode: every pair of the target and printer files (or every spot row of a data file)
// becomes a patch of the correction.
int LoadChartMeasurements(const Options& o, AdjustWork* work) {
    ChartImportReport report;
    if (!o.target.empty()) {
        MeasurementImport request;
        request.targetPath = o.target;
        request.printerPath = o.printer;
        request.mixedConditions = o.mixedConditions;
        request.adjustedPath = o.adjusted;
        const int32_t status = ImportChartPatches(work, request, o.aim, &report);
        if (status == kChartAimMissing) {
            PrintChartPapers(report);
            return Fail("the papers differ: choose --aim relative or --aim absolute",
                        report.import.reason);
        }
        if (status != 0) {
            return Fail(kReadErrorMessage, report.import.reason);
        }
        PrintXyzScales(report.import);
        const PairingReport& pairing = report.import.pairing;
        std::printf("%d pairs by %s", report.import.pairs, pairing.byId ? "SAMPLE_ID" : "CMYK");
        if (!pairing.keyNote.empty()) {
            std::printf(" (%s)", Printable(pairing.keyNote).c_str());
        }
        std::printf("\n");
    } else {
        MeasurementFileReport read;
        if (const int32_t status = ReadMeasurementFile(work, o.data, &read); status != 0) {
            std::string cause = o.data + ": " + read.reason;
            if (read.line > 0) {
                cause = o.data + ", line " + std::to_string(read.line) + ": " + read.reason;
            }
            return Fail(kReadErrorMessage, cause);
        }
        if (read.pointRevK <= 0 || read.pointRevRows != read.pointRevK) {
            return Fail(kLessDataMessage,
                        o.data + ": the pointRev section holds no complete rows of CMYK");
        }
        const int32_t status =
            ChartPatchesFromSpotRows(work, read.pointRevRows, read.pointRevN == 2, o.aim, &report);
        std::printf("%d patches from the pointRev section\n", read.pointRevRows);
        if (status == kChartAimMissing) {
            PrintChartPapers(report);
            return Fail("the papers differ: choose --aim relative or --aim absolute",
                        ChartAimExplanation(report.papers));
        }
    }
    PrintChartPapers(report);
    PrintChartStatistics("target - printer at the patches:", report.printer);
    if (report.withAdjusted) {
        PrintChartStatistics("target - adjusted printer at the patches:", report.adjusted);
    }
    return 0;
}

void PrintChartChange(const char* name, const TableChange& change, int32_t aim) {
    if (change.sharedWith >= 0 || !change.adjustable || change.status != 0) {
        return;
    }
    if (aim == kChartAimRelative || aim == kChartAimAbsolute) {
        std::printf("%s: at the patches in %s colorimetry, before", name,
                    aim == kChartAimRelative ? "relative" : "absolute");
        PrintChartStatistics("", change.chartBefore);
    }
    std::printf("%s: at the patches, predicted", name);
    PrintChartStatistics("", change.chartAfter);
    if (change.clampedNodes > 0) {
        std::printf("%s: %d nodes clamped to what the table encodes\n", name, change.clampedNodes);
    }
}

constexpr const char* kForceHint = " (use --force to replace it)";

// Refuses the outputs of a run before anything is loaded or corrected for them, each with the
// message of what it would have held; the writes themselves decide for good.
int CheckOutputs(const std::vector<OutputPathUse>& outputs, const std::vector<std::string>& inputs,
                 OnExisting onExisting, const std::vector<const char*>& messages) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string& path = outputs[i].path;
        if (path.size() > static_cast<size_t>(kPathCapacity - 1)) {
            return Fail(messages[i], path + ": the path is longer than " +
                                         std::to_string(kPathCapacity - 1) + " bytes");
        }
    }
    std::string cause;
    size_t refused = 0;
    const AtomicWriteResult checked =
        CheckOutputPaths(outputs, inputs, onExisting, &cause, &refused);
    if (checked == AtomicWriteResult::kOk) {
        return 0;
    }
    return Fail(messages[refused],
                checked == AtomicWriteResult::kExists ? cause + kForceHint : cause);
}

int CheckOutput(const std::string& output, const std::vector<std::string>& inputs,
                OnExisting onExisting, const char* message) {
    return CheckOutputs({{output, "the output"}}, inputs, onExisting, {message});
}

// The name an output gets when none is given: beside `input`, unless it came from a stream or
// a device.
int DerivedName(const std::string& input, const std::string& name, std::string* output,
                const char* message) {
    std::string cause;
    if (!MayNameOutputBeside(input, &cause)) {
        return Fail(message, cause + "; name the output with -o");
    }
    *output = name;
    return 0;
}

void PrintFollowing(const B2AFollowResult& result) {
    for (size_t table = 0; table < result.size(); ++table) {
        const B2AFollowing& b2a = result[table];
        if (!b2a.present) {
            continue;
        }
        std::printf("B2A%zu: ", table);
        if (b2a.sharedWith >= 0) {
            std::printf("shares its data with B2A%d, follows with it\n", b2a.sharedWith);
        } else if (!b2a.followed) {
            std::printf("kept: %s\n", Printable(b2a.reason).c_str());
        } else {
            std::printf(
                "follows A2B%zu: %lld of %lld nodes changed; %lld in gamut, missed by mean %.2f, "
                "max %.2f; the rest by mean %.2f, max %.2f\n",
                table, static_cast<long long>(b2a.nodesChanged), static_cast<long long>(b2a.nodes),
                static_cast<long long>(b2a.inGamutChanged), b2a.inGamutMeanMiss, b2a.inGamutMaxMiss,
                b2a.restMeanMiss, b2a.restMaxMiss);
        }
    }
}

// What the adjusted profile does against its original, as an HTML page at `page`.
// The original is read once: from its file, or (`originalBytes` not empty) as already read.
int WriteReport(const std::string& original, std::span<const uint8_t> originalBytes,
                const std::string& adjusted, const std::vector<MeasuredPatch>& patches,
                const std::string& page, OnExisting onExisting, int intent) {
    ProfileReport report;
    std::string reason;
    const int32_t status =
        originalBytes.empty()
            ? ReportProfileFiles(original, adjusted, patches, &report, &reason, intent)
            : ReportProfileFiles(originalBytes, original, adjusted, patches, &report, &reason,
                                 intent);
    if (status != 0) {
        return Fail(kGenerateErrorMessage, reason);
    }
    if (WriteReportHtml(page, report, onExisting, &reason) != AtomicWriteResult::kOk) {
        return Fail(kGenerateErrorMessage, page + ": " + reason);
    }
    std::printf("%s\nreport: %s\n", Printable(report.summary).c_str(), Printable(page).c_str());
    return 0;
}

int RunAdjustment(const Options& o) {
    const std::string& input = o.inputs[0];
    std::string output = o.output;
    if (output.empty()) {
        if (const int refused = DerivedName(
                input, ProposedOutputName(input, Today()) + std::string(kProfileExtension), &output,
                kSaveErrorMessage);
            refused != 0) {
            return refused;
        }
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    std::vector<OutputPathUse> outputs = {{output, "the profile"}};
    std::vector<const char*> messages = {kSaveErrorMessage};
    if (!o.report.empty()) {
        outputs.push_back({o.report, "the report"});
        messages.push_back(kGenerateErrorMessage);
    }
    if (const int refused = CheckOutputs(outputs, {input, o.data, o.target, o.printer, o.adjusted},
                                         onExisting, messages);
        refused != 0) {
        return refused;
    }
    CliStrongPrompt prompt(o.reduceStrong);
    const std::unique_ptr<AdjustSession> session = AdjustSession::Create();
    session->strongPrompt = &prompt;
    AdjustWork* work = &session->work;
    InitAdjustWork(work);
    work->keepPaperWhite = o.keepPaperWhite ? 1 : 0;
    work->keepLightness = o.keepLightness ? 1 : 0;
    work->applySmoothing = o.smooth ? 1 : 0;
    work->followB2A = o.followB2A ? 1 : 0;

    if (o.command == Command::kQuick) {
        InitQuickSettings(work);
        SetQuickArea(work, static_cast<QuickArea>(o.area));
        SetQuickHue(work, static_cast<QuickHue>(o.hue));
        SetQuickLevel(work, o.level);
        if (work->keepLightness == 0) {
            SetQuickLightness(work, o.lightness);
        }
    } else if (o.command == Command::kChart) {
        work->adjustMode = kModeChart;
        if (const int loaded = LoadChartMeasurements(o, work); loaded != 0) {
            return loaded;
        }
    } else {
        work->adjustMode = o.command == Command::kAccurate ? kModeAccurate : kModeSpot;
        if (o.command == Command::kAccurate) {
            ResetAccurateParameters(work);
        }
        const int loaded = LoadMeasurements(o, session.get());
        if (loaded != 0) {
            return loaded;
        }
    }

    // The summary shows no CIEDE2000; a report, when asked for, reads the files it compares.
    const ChooseProfileResult chosen =
        ChooseProfile(session.get(), input, {.statistics = DeltaE2000Statistics::kLeftOut});
    if (!chosen.Loaded()) {
        return Fail(kReadErrorMessage, input + ": " + work->lastError);
    }
    if (prompt.unanswered()) {
        return Fail("a spot needs a strong adjustment and standard input is not a terminal",
                    "answer the warning with --reduce-strong yes or --reduce-strong no");
    }
    for (int table = 0; table < kTableCount; ++table) {
        PrintChange(TableName(table), chosen.tables[static_cast<size_t>(table)]);
        if (o.command == Command::kChart) {
            PrintChartChange(TableName(table), chosen.tables[static_cast<size_t>(table)],
                             work->chartAim);
        }
    }
    if (work->followB2A == 1) {
        PrintFollowing(chosen.b2a);
    }
    const bool failed = !chosen.Succeeded();
    if (failed && !o.allowUnchanged) {
        return Fail(kImproperValueMessage,
                    "a table's correction failed; nothing was written (--allow-unchanged writes "
                    "the profile anyway)");
    }
    // The input as it was read for the correction, kept for the report before the write lets
    // it go: a stream cannot be read again.
    std::vector<uint8_t> original;
    if (!o.report.empty()) {
        original = IccSerializeProfile(work->sourceProfile);
        if (original.empty()) {
            return Fail(kGenerateErrorMessage, input + ": the profile cannot be assembled again");
        }
    }
    if (GenerateProfile(work, output, onExisting) != 0) {
        std::string cause = output + ": " + work->lastError;
        if (CheckOutputFile(output, onExisting) == AtomicWriteResult::kExists) {
            cause += kForceHint;  // it appeared while the profile was being made
        }
        return Fail(kSaveErrorMessage, cause);
    }
    for (const std::string& note : work->writeNotes) {
        std::printf("%s\n", Printable(note).c_str());
    }
    std::printf("%s\n", Printable(output).c_str());
    if (!o.report.empty()) {
        if (const int reported = WriteReport(input, original, output, SessionPatches(*session),
                                             o.report, onExisting, o.intent);
            reported != 0) {
            return reported;
        }
    }
    return failed ? kExitFailed : 0;
}

int LoadForReport(const std::string& path, AdjustSession* session) {
    session->work.adjustMode = 0;  // no correction: the tables as stored
    const ChooseProfileResult chosen =
        ChooseProfile(session, path, {.statistics = DeltaE2000Statistics::kLeftOut});
    if (!chosen.Loaded()) {
        return Fail(kReadErrorMessage, path + ": " + session->work.lastError);
    }
    return 0;
}

int RunInfo(const Options& o) {
    const std::string& path = o.inputs[0];
    // Read once, no further than the header's size; the same bytes give the round trips.
    std::vector<uint8_t> whole;
    IccProfile profile;
    std::string reason;
    if (IccReadProfileFile(path, &whole, &reason) != kIccOk ||
        IccParseProfile(whole, &profile, &reason) != kIccOk) {
        return Fail(kReadErrorMessage, path + ": " + reason);
    }
    std::printf("profile:      %s\n", Printable(path).c_str());
    std::printf("description:  %s\n", Printable(ReadDescription(profile)).c_str());
    std::printf("class:        %s\n", SignatureText(profile.deviceClass).c_str());
    std::printf("colour space: %s -> %s\n", SignatureText(profile.colorSpace).c_str(),
                SignatureText(profile.pcs).c_str());
    std::printf("version:      %u.%u.%u\n", profile.version >> 24, (profile.version >> 20) & 0xF,
                (profile.version >> 16) & 0xF);
    std::printf("date:         %04u-%02u-%02u %02u:%02u:%02u\n", profile.dateTime[0],
                profile.dateTime[1], profile.dateTime[2], profile.dateTime[3], profile.dateTime[4],
                profile.dateTime[5]);
    for (int table = 0; table < kTableCount; ++table) {
        const TableInfo info = InspectTable(profile, table);
        if (!info.present) {
            std::printf("%s:         missing\n", TableName(table));
            continue;
        }
        // Only what was read: a table refused for its shape has no grid or curves to tell.
        std::printf("%s:         %s, %d inputs, %d outputs", TableName(table),
                    SignatureText(info.type).c_str(), info.inputChannels, info.outputChannels);
        if (info.layoutRead) {
            std::printf(", %d grid points", info.gridPoints);
        }
        std::printf(": %s\n", info.adjustable
                                  ? "adjustable"
                                  : Printable("not adjustable: " + info.reason).c_str());
        std::printf("              %s", Printable(TableTypeName(info.type)).c_str());
        if (info.layoutRead) {
            std::printf(", %d-bit values, input curves %s, output curves %s", info.precision * 8,
                        info.inputCurvesShaped ? "shaped" : "identity",
                        info.outputCurvesShaped ? "shaped" : "identity");
        }
        if (info.sharedWith >= 0) {
            std::printf(", shares its data with %s", TableName(info.sharedWith));
        }
        std::printf("\n");
    }
    // Whether the profile agrees with itself: a corrected A2B whose B2A was carried over
    // shows as a large round trip.
    const ProfileRoundTrips trips = MeasureRoundTrips(whole);
    for (int table = 0; table < kTableCount; ++table) {
        const PairRoundTrip& trip = trips[static_cast<size_t>(table)];
        std::printf("round trip:   %s/B2A%d: ", TableName(table), table);
        if (!trip.measured) {
            std::printf("not measured: %s\n", Printable(trip.reason).c_str());
            continue;
        }
        std::printf(
            "delta E 2000 mean %.2f, 95%% %.2f, max %.2f over %lld CMYK colours within "
            "%.0f%% ink\n",
            trip.mean, trip.p95, trip.max, static_cast<long long>(trip.colours), trip.inkLimit);
    }
    return 0;
}

int RunCompare(const Options& o) {
    const std::unique_ptr<AdjustSession> original = AdjustSession::Create();
    const std::unique_ptr<AdjustSession> adjusted = AdjustSession::Create();
    if (const int failed = LoadForReport(o.inputs[0], original.get()); failed != 0) {
        return failed;
    }
    if (const int failed = LoadForReport(o.inputs[1], adjusted.get()); failed != 0) {
        return failed;
    }
    int status = 0;
    for (int table = 0; table < kTableCount; ++table) {
        const size_t t = static_cast<size_t>(table);
        const LutSlot& before = original->work.lutSlots[t];
        const LutSlot& after = adjusted->work.lutSlots[t];
        if (before.sharedWith >= 0 && before.sharedWith == after.sharedWith) {
            std::printf("%s: shares its data with %s\n", TableName(table),
                        TableName(before.sharedWith));
            continue;
        }
        if (before.gridPoints != after.gridPoints) {
            std::printf("%s: not comparable (%d and %d grid points)\n", TableName(table),
                        before.gridPoints, after.gridPoints);
            status = kExitFailed;
            continue;
        }
        PrintChange(TableName(table), CompareTables(before, after));
    }
    return status;
}

constexpr std::array<const char*, 3> kColumnNames = {"target", "printer", "adjusted"};

// The record's section as pairs of its target and printer colours.
std::vector<MeasurementPair> SectionPairs(const AdjustWork& work, bool labRev,
                                          const MeasurementFileSection& section) {
    std::vector<MeasurementPair> pairs;
    CgatsExport target;
    CgatsExport printer;
    const auto exporter = labRev ? CgatsExportFromLabRev : CgatsExportFromPointRev;
    if (!exporter(work, section.rows, MeasurementColumn::kTarget, &target, nullptr) ||
        !exporter(work, section.rows, MeasurementColumn::kPrinter, &printer, nullptr)) {
        return pairs;
    }
    for (size_t i = 0; i < target.patches.size() && i < printer.patches.size(); ++i) {
        MeasurementPair pair;
        pair.target = target.patches[i].lab;
        pair.printer = printer.patches[i].lab;
        pairs.push_back(pair);
    }
    return pairs;
}

void PrintDataFileSummary(const std::string& path, const AdjustWork& work) {
    std::printf("%s: measurement data file\n", Printable(path).c_str());
    for (const bool labRev : {true, false}) {
        const MeasurementFileSection section =
            labRev ? RecordLabRevSection(work) : RecordPointRevSection(work);
        std::printf("  %s: %zu rows (%s)\n", labRev ? "labRev" : "pointRev", section.rows.size(),
                    section.n == 2 ? "target, printer, adjusted" : "target, printer");
        if (section.rows.empty()) {
            continue;
        }
        const DeltaEStatistics d = TargetPrinterDeltaE(SectionPairs(work, labRev, section));
        std::printf("  dE00 target - printer: mean %.2f, 95th percentile %.2f, max %.2f\n", d.mean,
                    d.p95, d.max);
    }
}

int ReadData(const std::string& path, AdjustWork* work, MeasurementFileReport* read = nullptr) {
    MeasurementFileReport report;
    if (ReadMeasurementFile(work, path, &report) != 0) {
        std::string cause = path + ": " + report.reason;
        if (report.line > 0) {
            cause = path + ", line " + std::to_string(report.line) + ": " + report.reason;
        }
        return Fail(kReadErrorMessage, cause);
    }
    if (read != nullptr) {
        *read = report;
    }
    return 0;
}

std::string CauseAt(const std::string& path, int32_t line, const std::string& reason) {
    return line > 0 ? path + ", line " + std::to_string(line) + ": " + reason
                    : path + ": " + reason;
}

// A measurement file's text, read once: what it is is decided from the same bytes it is then
// read from, for a stream cannot be read again.
int ReadText(const std::string& path, std::string* text) {
    CgatsReport report;
    if (ReadMeasurementText(path, text, &report) != 0) {
        return Fail(kReadErrorMessage, CauseAt(path, report.line, report.reason));
    }
    return 0;
}

int ReadCgats(const std::string& path, std::string text, CgatsData* data) {
    CgatsReport report;
    if (ReadCgatsText(std::move(text), data, &report) != 0) {
        return Fail(kReadErrorMessage, CauseAt(path, report.line, report.reason));
    }
    return 0;
}

// A file's name as a CGATS descriptor can carry it: the name without its folders (a path can
// be longer than a descriptor may be), shortened, with quotation marks and control characters
// replaced.
std::string DescriptorName(const std::string& path) {
    constexpr size_t kLongest = 64;
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > kLongest) {
        size_t cut = kLongest - 3;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a UTF-8 character
        }
        name = name.substr(0, cut) + "...";
    }
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 32 || c == '"' || c == 127) {
            c = '?';
        }
    }
    return name;
}

// One column of the data file's section as a CGATS file: the spot colours' section when it
// has rows, for it carries the CMYK another program pairs by, else the accurate one.
int WriteDataAsCgats(const Options& o, const AdjustWork& work, OnExisting onExisting) {
    bool labRev = false;
    MeasurementFileSection section = RecordPointRevSection(work);
    if (section.rows.empty()) {
        labRev = true;
        section = RecordLabRevSection(work);
    }
    const char* sectionName = labRev ? "labRev" : "pointRev";
    const char* column = kColumnNames[static_cast<size_t>(o.column)];
    if (section.rows.empty()) {
        return Fail(kLessDataMessage, o.inputs[0] + ": the file holds no rows");
    }
    if (o.column == 2 && section.n != 2) {
        return Fail(kLessDataMessage,
                    o.inputs[0] + ": the " + sectionName + " section holds no adjusted column");
    }
    CgatsExport content;
    std::string reason;
    const auto exporter = labRev ? CgatsExportFromLabRev : CgatsExportFromPointRev;
    const auto which = static_cast<MeasurementColumn>(o.column);
    if (!exporter(work, section.rows, which, &content, &reason)) {
        return Fail(kGenerateErrorMessage, o.inputs[0] + ": " + reason);
    }
    content.descriptor = std::string(column) + " colours of " + DescriptorName(o.inputs[0]);
    if (WriteCgatsFile(o.output, content, &reason, onExisting) != 0) {
        return Fail(kGenerateErrorMessage, o.output + ": " + reason);
    }
    std::printf("%s: the %s column of the %s section, %zu patches%s\n", Printable(o.output).c_str(),
                column, sectionName, content.patches.size(), labRev ? ", without CMYK" : "");
    return 0;
}

// A target and a printer file as a data file: both sections, each with the rows its mode
// would choose.
int WriteCgatsAsData(const Options& o, const CgatsData& target, const CgatsData& printer,
                     OnExisting onExisting) {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    for (const int32_t mode : {kModeAccurate, kModeSpot}) {
        MeasurementImport request;
        request.mode = mode;
        request.targetPath = o.inputs[0];
        request.printerPath = o.inputs[1];
        request.mixedConditions = o.mixedConditions;
        request.targetData = &target;
        request.printerData = &printer;
        MeasurementImportReport report;
        if (ImportMeasurements(work.get(), request, &report) != 0) {
            return Fail(kGenerateErrorMessage, report.reason);
        }
        std::printf("%s: %zu of %d pairs", mode == kModeAccurate ? "labRev" : "pointRev",
                    report.rows.size(), report.pairs);
        if (static_cast<int32_t>(report.rows.size()) < report.pairs) {
            std::printf(", %s", mode == kModeAccurate ? kAccurateRowChoice : kSpotRowChoice);
        }
        std::printf("\n");
    }
    const MeasurementFileLayout layout{RecordLabRevSection(*work), RecordPointRevSection(*work)};
    std::string reason;
    if (WriteMeasurementFile(*work, o.output, layout, &reason, onExisting) != 0) {
        return Fail(kGenerateErrorMessage, o.output + ": " + reason);
    }
    std::printf("%s\n", Printable(o.output).c_str());
    return 0;
}

// Shows what one or two measurement files hold and converts between the data file and CGATS.
int RunMeasurements(const Options& o) {
    if (o.convertTo == ConvertTo::kNone && !o.output.empty()) {
        return Usage(o, "-o goes with --to");
    }
    if (o.convertTo != ConvertTo::kNone && o.output.empty()) {
        return Usage(o, "--to needs -o FILE");
    }
    std::vector<std::string> texts(o.inputs.size());
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        if (const int failed = ReadText(o.inputs[i], &texts[i]); failed != 0) {
            return failed;
        }
    }
    const bool dataFile = IsMeasurementFileText(texts[0]);
    if (o.inputs.size() == 2 && (dataFile || IsMeasurementFileText(texts[1]))) {
        return Usage(o, "a measurement data file is shown on its own");
    }
    if (o.convertTo == ConvertTo::kCgats && !dataFile) {
        return Usage(o, "--to cgats converts a measurement data file");
    }
    if (o.convertTo == ConvertTo::kData && o.inputs.size() != 2) {
        return Usage(o, "--to data needs a target and a printer file");
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (!o.output.empty()) {
        if (const int refused = CheckOutput(o.output, o.inputs, onExisting, kGenerateErrorMessage);
            refused != 0) {
            return refused;
        }
    }
    if (dataFile) {
        auto work = std::make_unique<AdjustWork>();
        InitAdjustWork(work.get());
        MeasurementFileReport report;
        if (ReadMeasurementFileText(work.get(), texts[0], &report) != 0) {
            return Fail(kReadErrorMessage, CauseAt(o.inputs[0], report.line, report.reason));
        }
        PrintDataFileSummary(o.inputs[0], *work);
        return o.convertTo == ConvertTo::kCgats ? WriteDataAsCgats(o, *work, onExisting) : 0;
    }
    CgatsData target;
    CgatsData printer;
    const bool two = o.inputs.size() == 2;
    if (const int failed = ReadCgats(o.inputs[0], std::move(texts[0]), &target); failed != 0) {
        return failed;
    }
    if (two) {
        if (const int failed = ReadCgats(o.inputs[1], std::move(texts[1]), &printer); failed != 0) {
            return failed;
        }
    }
    const MeasurementSummary summary = SummariseMeasurements(
        o.inputs[0], target, two ? o.inputs[1] : "", two ? &printer : nullptr, PairingKey::kAuto);
    for (const std::string& line : FormatMeasurementSummary(summary)) {
        std::printf("%s\n", Printable(line).c_str());
    }
    return o.convertTo == ConvertTo::kData ? WriteCgatsAsData(o, target, printer, onExisting) : 0;
}

LabColour LabOf(const std::array<double, 3>& lab) {
    return LabColour{lab[0], lab[1], lab[2]};
}

// The patches of a data file: the spot colours' section with its CMYK, the accurate one
// without.
std::vector<MeasuredPatch> DataFilePatches(const AdjustWork& work,
                                           const MeasurementFileReport& read) {
    std::vector<MeasuredPatch> patches;
    for (int32_t row = 0; row < read.pointRevRows && row < kMeasurementRows; ++row) {
        patches.push_back(SpotPatch(work, static_cast<size_t>(row)));
    }
    for (int32_t row = 0; row < read.labRevRows && row < kMeasurementRows; ++row) {
        patches.push_back(AccuratePatch(work, static_cast<size_t>(row)));
    }
    return patches;
}

int RunReport(const Options& o) {
    // Beside the adjusted profile, by its name, unless told otherwise.
    std::string output = o.output;
    if (output.empty()) {
        if (const int refused = DerivedName(o.inputs[1], CutExtension(o.inputs[1]) + ".html",
                                            &output, kGenerateErrorMessage);
            refused != 0) {
            return refused;
        }
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (const int refused = CheckOutputs({{output, "the report"}},
                                         {o.inputs[0], o.inputs[1], o.target, o.printer, o.data},
                                         onExisting, {kGenerateErrorMessage});
        refused != 0) {
        return refused;
    }
    std::vector<MeasuredPatch> patches;
    if (!o.target.empty()) {
        MeasurementImport request;
        request.targetPath = o.target;
        request.printerPath = o.printer;
        request.mixedConditions = o.mixedConditions;
        MeasurementImportReport read;
        if (ReadMeasurementPairs(request, &read) != 0) {
            return Fail(kReadErrorMessage, read.reason);
        }
        for (const MeasurementPair& pair : read.paired) {
            MeasuredPatch p;
            p.name = PairLabel(pair);
            p.hasCmyk = true;
            p.cmyk = pair.cmyk;
            p.target = LabOf(pair.target);
            p.printer = LabOf(pair.printer);
            patches.push_back(p);
        }
    } else if (!o.data.empty()) {
        auto work = std::make_unique<AdjustWork>();
        InitAdjustWork(work.get());
        MeasurementFileReport read;
        if (const int failed = ReadData(o.data, work.get(), &read); failed != 0) {
            return failed;
        }
        patches = DataFilePatches(*work, read);
    }
    return WriteReport(o.inputs[0], {}, o.inputs[1], patches, output, onExisting, o.intent);
}

}  // namespace

int Main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseCommandLine(args);
    const Options& o = parsed.options;
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", kProgramName, Printable(parsed.error).c_str(),
                     CommandUsage(o.command).c_str());
        return kExitUsage;
    }
    if (o.help || o.command == Command::kHelp) {
        std::fputs(CommandUsage(o.command).c_str(), stdout);
        return 0;
    }
    switch (o.command) {
        case Command::kVersion:
            std::printf("%s %s\n", kProgramName, kProductVersion);
            return 0;
        case Command::kInfo:
            return RunInfo(o);
        case Command::kCompare:
            return RunCompare(o);
        case Command::kMeasurements:
            return RunMeasurements(o);
        case Command::kMeasure:
            return RunMeasure(o);
        case Command::kReport:
            return RunReport(o);
        case Command::kVerify:
            return RunVerify(o);
        case Command::kChartTarget:
            return RunChartTarget(o);
        default:
            return RunAdjustment(o);
    }
}

}  // namespace vellicor::cli

int main(int argc, char** argv) {
    // A profile's tables pass through buffers of the same few sizes, one table after another.
    // By default each buffer of more than 128 KiB is mapped afresh and unmapped when freed, so
    // every table faults its pages in again; kept in the heap, the next table reuses them (the
    // largest blocks go on huge pages instead: LargeBlocks.cpp). The process is short-lived, so
    // what the heap keeps is returned at exit.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    vellicor::InstallTemporaryFileCleanup();
    return vellicor::cli::Main(argc, argv);
}
