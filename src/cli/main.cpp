// vellicor-cli: every adjustment of the window, from a shell.

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "engine/AccurateAdjust.h"
#include "icc/AtomicFile.h"
#include "icc/DescTag.h"
#include "icc/ProfileNames.h"
#include "icc/TagTypes.h"
#include "measure/AccurateSheet.h"
#include "measure/MeasurementFile.h"
#include "measure/SpotSheet.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/QuickSettings.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

constexpr const char* kProgram = kProgramName;
constexpr const char* kReadError = kReadErrorMessage;
constexpr const char* kSaveError = kSaveErrorMessage;
constexpr const char* kLessData = kLessDataMessage;

// Exit statuses: 0 success, 1 the work failed, 2 the command line was not understood.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& message, const std::string& cause) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    if (!cause.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, cause.c_str());
    }
    return kExitFailed;
}

std::string SignatureText(uint32_t signature) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((signature >> shift) & 0xFF);
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return text;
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
        std::printf("%s: not adjusted (carried over unchanged)\n", name);
        return;
    }
    if (change.status != 0 && !change.reason.empty()) {
        std::printf("%s: correction refused (status %d), table unchanged: %s\n", name,
                    change.status, change.reason.c_str());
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

// Reads the measurement file and marks every complete row of the section the mode needs.
int LoadMeasurements(const Options& o, AdjustSession* session) {
    MeasurementFileReport report;
    const int32_t status = ReadMeasurementFile(&session->work, o.data, &report);
    if (status != 0) {
        std::string cause = o.data + ": " + report.reason;
        if (report.line > 0) {
            cause = o.data + ", line " + std::to_string(report.line) + ": " + report.reason;
        }
        return Fail(kReadError, cause);
    }
    const bool accurateMode = o.command == Command::kAccurate;
    const char* section = accurateMode ? "labRev" : "pointRev";
    const int32_t n = accurateMode ? report.labRevN : report.pointRevN;
    const int32_t k = accurateMode ? report.labRevK : report.pointRevK;
    const int32_t rows = accurateMode ? report.labRevRows : report.pointRevRows;
    if (k <= 0) {
        return Fail(kLessData, o.data + ": the " + section + " section holds no rows");
    }
    if (rows != k) {
        return Fail(kLessData, o.data + ": the " + section + " section announces " +
                                   std::to_string(k) + " rows but holds " + std::to_string(rows));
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

constexpr const char* kForceHint = " (use --force to replace it)";

// Refuses an output path before anything is loaded or corrected for it; the write itself
// decides for good.
int CheckOutput(const std::string& output, OnExisting onExisting) {
    if (output.size() > static_cast<size_t>(kPathCapacity - 1)) {
        return Fail(kSaveError, output + ": the path is longer than " +
                                    std::to_string(kPathCapacity - 1) + " bytes");
    }
    std::string cause;
    const AtomicWriteResult checked = CheckOutputFile(output, onExisting, &cause);
    if (checked == AtomicWriteResult::kOk) {
        return 0;
    }
    return Fail(kSaveError, checked == AtomicWriteResult::kExists ? cause + kForceHint : cause);
}

int RunAdjustment(const Options& o) {
    const std::string& input = o.inputs[0];
    const std::string output =
        o.output.empty() ? ProposedOutputName(input, Today()) + std::string(kProfileExtension)
                         : o.output;
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (const int refused = CheckOutput(output, onExisting); refused != 0) {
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

    if (o.command == Command::kQuick) {
        InitQuickSettings(work);
        SetQuickArea(work, static_cast<QuickArea>(o.area));
        SetQuickHue(work, static_cast<QuickHue>(o.hue));
        SetQuickLevel(work, o.level);
        if (work->keepLightness == 0) {
            SetQuickLightness(work, o.lightness);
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

    const ChooseProfileResult chosen = ChooseProfile(session.get(), input);
    if (!chosen.Loaded()) {
        return Fail(kReadError, input + ": " + work->lastError);
    }
    if (prompt.unanswered()) {
        return Fail("a spot needs a strong adjustment and standard input is not a terminal",
                    "answer the warning with --reduce-strong yes or --reduce-strong no");
    }
    for (int table = 0; table < kTableCount; ++table) {
        PrintChange(TableName(table), chosen.tables[static_cast<size_t>(table)]);
    }
    const bool failed = !chosen.Succeeded();
    if (failed && !o.allowUnchanged) {
        return Fail(kImproperValueMessage,
                    "a table's correction failed; nothing was written (--allow-unchanged writes "
                    "the profile anyway)");
    }
    if (GenerateProfile(work, output, onExisting) != 0) {
        std::string cause = output + ": " + work->lastError;
        if (CheckOutputFile(output, onExisting) == AtomicWriteResult::kExists) {
            cause += kForceHint;  // it appeared while the profile was being made
        }
        return Fail(kSaveError, cause);
    }
    std::printf("%s\n", output.c_str());
    return failed ? kExitFailed : 0;
}

int LoadForReport(const std::string& path, AdjustSession* session) {
    session->work.adjustMode = 0;  // no correction: the tables as stored
    const ChooseProfileResult chosen = ChooseProfile(session, path);
    if (!chosen.Loaded()) {
        return Fail(kReadError, path + ": " + session->work.lastError);
    }
    return 0;
}

int RunInfo(const Options& o) {
    const std::string& path = o.inputs[0];
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return Fail(kReadError, path + ": cannot open");
    }
    IccProfile profile;
    std::string reason;
    const int32_t status = IccReadProfile(file, &profile, &reason);
    std::fclose(file);
    if (status != kIccOk) {
        return Fail(kReadError, path + ": " + reason);
    }
    std::printf("profile:      %s\n", path.c_str());
    std::printf("description:  %s\n", ReadDescription(profile).c_str());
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
        std::printf("%s:         %s, %d inputs, %d outputs, %d grid points: %s\n", TableName(table),
                    SignatureText(info.type).c_str(), info.inputChannels, info.outputChannels,
                    info.gridPoints,
                    info.adjustable ? "adjustable" : ("not adjustable: " + info.reason).c_str());
        std::printf("              %s, %d-bit values, input curves %s, output curves %s",
                    TableTypeName(info.type).c_str(), info.precision * 8,
                    info.inputCurvesShaped ? "shaped" : "identity",
                    info.outputCurvesShaped ? "shaped" : "identity");
        if (info.sharedWith >= 0) {
            std::printf(", shares its data with %s", TableName(info.sharedWith));
        }
        std::printf("\n");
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

}  // namespace

int Main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseCommandLine(args);
    const Options& o = parsed.options;
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(),
                     CommandUsage(o.command).c_str());
        return kExitUsage;
    }
    if (o.help || o.command == Command::kHelp) {
        std::fputs(CommandUsage(o.command).c_str(), stdout);
        return 0;
    }
    switch (o.command) {
        case Command::kVersion:
            std::printf("%s %s\n", kProgram, kProductVersion);
            return 0;
        case Command::kInfo:
            return RunInfo(o);
        case Command::kCompare:
            return RunCompare(o);
        default:
            return RunAdjustment(o);
    }
}

}  // namespace vellicor::cli

int main(int argc, char** argv) {
    vellicor::InstallTemporaryFileCleanup();
    return vellicor::cli::Main(argc, argv);
}
