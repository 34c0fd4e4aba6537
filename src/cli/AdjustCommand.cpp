// The one road of every adjusting command; what differs by mode comes from its row in
// AdjustModes.cpp.

#include "cli/AdjustCommand.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli/AdjustModes.h"
#include "cli/OutputChecks.h"
#include "cli/PrintableText.h"
#include "cli/ReportCommand.h"
#include "cli/TableChangeText.h"
#include "engine/B2AFollow.h"
#include "icc/IccProfile.h"
#include "icc/ProfileNames.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/CorrectionReport.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

constexpr std::array<OptionChoice, 2> kB2AChoices = {{
    {"follow", 1},
    {"keep", 0},
}};

// Answers the strong-adjustment warning by a fixed policy, or by asking on a terminal.
class CliStrongPrompt : public StrongAdjustPrompt {
  public:
    CliStrongPrompt(ReducePolicy policy, const Console& io) : policy_(policy), io_(io) {}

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
        std::fprintf(io_.err, "%s\nNo. %d   C %d  M %d  Y %d  K %d %%\n%s [y/n] ",
                     kStrongAdjustCaption, q.spotNumber, q.cmyk[0], q.cmyk[1], q.cmyk[2], q.cmyk[3],
                     kStrongAdjustQuestion);
        std::fflush(io_.err);
        // The first letter of the line decides; stdio rather than a C++ stream, whose set-up
        // every run of the command line would otherwise pay for at its start.
        int first = std::getc(stdin);
        if (first == EOF) {
            unanswered_ = true;
            return false;
        }
        for (int c = first; c != '\n' && c != EOF;) {
            c = std::getc(stdin);
        }
        return first == 'y' || first == 'Y';
    }

    // A question came while nobody could answer it.
    bool unanswered() const { return unanswered_; }

  private:
    ReducePolicy policy_;
    Console io_;
    bool unanswered_ = false;
};

std::tm Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void PrintFollowing(const Console& io, const B2AFollowResult& result) {
    for (size_t table = 0; table < result.size(); ++table) {
        const B2AFollowing& b2a = result[table];
        if (!b2a.present) {
            continue;
        }
        std::fprintf(io.out, "B2A%zu: ", table);
        if (b2a.sharedWith >= 0) {
            std::fprintf(io.out, "shares its data with B2A%d, follows with it\n", b2a.sharedWith);
        } else if (!b2a.followed) {
            std::fprintf(io.out, "kept: %s\n", Printable(b2a.reason).c_str());
        } else {
            std::fprintf(
                io.out,
                "follows A2B%zu: %lld of %lld nodes changed; %lld in gamut, missed by mean %.2f, "
                "max %.2f; the rest by mean %.2f, max %.2f\n",
                table, static_cast<long long>(b2a.nodesChanged), static_cast<long long>(b2a.nodes),
                static_cast<long long>(b2a.inGamutChanged), b2a.inGamutMeanMiss, b2a.inGamutMaxMiss,
                b2a.restMeanMiss, b2a.restMaxMiss);
        }
    }
}

}  // namespace

const OptionRow kB2AOption = {.name = "--b2a",
                              .value = OptionValue::kChoice,
                              .choices = kB2AChoices,
                              .store = [](Options& o, int v) { o.followB2A = v == 1; }};

int RunAdjustment(const Options& o, const Console& io) {
    const AdjustModeRow* mode = ModeOf(*o.command);
    if (mode == nullptr) {
        return Fail(io, kImproperValueMessage, "no correction mode is given to this command");
    }
    const std::string& input = o.inputs[0];
    std::string output = o.output;
    if (output.empty()) {
        if (const int refused = DerivedName(
                io, input, ProposedOutputName(input, Today()) + std::string(kProfileExtension),
                &output, kSaveErrorMessage);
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
    if (const int refused =
            CheckOutputs(io, outputs, {input, o.data, o.target, o.printer, o.adjusted, o.proofer},
                         onExisting, messages);
        refused != 0) {
        return refused;
    }
    CliStrongPrompt prompt(o.reduceStrong, io);
    const std::unique_ptr<AdjustSession> session = AdjustSession::Create();
    session->strongPrompt = &prompt;
    AdjustWork* work = &session->work;
    InitAdjustWork(work);
    work->keepPaperWhite = o.keepPaperWhite ? 1 : 0;
    work->keepLightness = o.keepLightness ? 1 : 0;
    work->applySmoothing = o.smooth ? 1 : 0;
    work->followB2A = o.followB2A ? 1 : 0;

    work->adjustMode = mode->mode;
    if (const int prepared = mode->prepare(o, session.get(), io); prepared != 0) {
        return prepared;
    }

    // The summary shows no CIEDE2000; a report, when asked for, reads the files it compares.
    const ChooseProfileResult chosen =
        ChooseProfile(session.get(), input, {.statistics = DeltaE2000Statistics::kLeftOut});
    if (!chosen.Loaded()) {
        return Fail(io, kReadErrorMessage, input + ": " + chosen.load.reason);
    }
    if (prompt.unanswered()) {
        return Fail(io, "a spot needs a strong adjustment and standard input is not a terminal",
                    "answer the warning with --reduce-strong yes or --reduce-strong no");
    }
    for (int table = 0; table < kTableCount; ++table) {
        PrintChange(io, TableName(table), chosen.tables[static_cast<size_t>(table)]);
        if (mode->printTable != nullptr) {
            mode->printTable(io, TableName(table), chosen.tables[static_cast<size_t>(table)],
                             work->chartAim);
        }
    }
    if (work->followB2A == 1) {
        PrintFollowing(io, chosen.b2a);
    }
    const bool failed = !chosen.Succeeded();
    if (failed && !o.allowUnchanged) {
        return Fail(io, kImproperValueMessage,
                    "a table's correction failed; nothing was written (--allow-unchanged writes "
                    "the profile anyway)");
    }
    // The input as it was read for the correction, kept for the report before the write lets
    // it go: a stream cannot be read again.
    std::vector<uint8_t> original;
    if (!o.report.empty()) {
        original = IccSerializeProfile(work->sourceProfile);
        if (original.empty()) {
            return Fail(io, kGenerateErrorMessage,
                        input + ": the profile cannot be assembled again");
        }
    }
    if (GenerateProfile(work, output, onExisting) != 0) {
        std::string cause = output + ": " + work->lastError;
        if (CheckOutputFile(output, onExisting) == AtomicWriteResult::kExists) {
            cause += kForceHint;  // it appeared while the profile was being made
        }
        return Fail(io, kSaveErrorMessage, cause);
    }
    for (const std::string& note : work->writeNotes) {
        std::fprintf(io.out, "%s\n", Printable(note).c_str());
    }
    std::fprintf(io.out, "%s\n", Printable(output).c_str());
    if (!o.report.empty()) {
        if (const int reported = WriteReport(io, input, original, output, SessionPatches(*session),
                                             o.report, onExisting, o.intent);
            reported != 0) {
            return reported;
        }
    }
    return failed ? kExitFailed : 0;
}

}  // namespace vellicor::cli
