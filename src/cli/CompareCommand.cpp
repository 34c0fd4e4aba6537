// vellicor-cli compare: what changed from one profile's tables to another's.

#include <cstdio>
#include <memory>
#include <string>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/TableChangeText.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

int LoadForReport(const Console& io, const std::string& path, AdjustSession* session) {
    session->work.adjustMode = 0;  // no correction: the tables as stored
    const ChooseProfileResult chosen =
        ChooseProfile(session, path, {.statistics = DeltaE2000Statistics::kLeftOut});
    if (!chosen.Loaded()) {
        return Fail(io, kReadErrorMessage, path + ": " + chosen.load.reason);
    }
    return 0;
}

int RunCompare(const Options& o, const Console& io) {
    const std::unique_ptr<AdjustSession> original = AdjustSession::Create();
    const std::unique_ptr<AdjustSession> adjusted = AdjustSession::Create();
    if (const int failed = LoadForReport(io, o.inputs[0], original.get()); failed != 0) {
        return failed;
    }
    if (const int failed = LoadForReport(io, o.inputs[1], adjusted.get()); failed != 0) {
        return failed;
    }
    int status = 0;
    for (int table = 0; table < kTableCount; ++table) {
        const size_t t = static_cast<size_t>(table);
        const LutSlot& before = original->work.lutSlots[t];
        const LutSlot& after = adjusted->work.lutSlots[t];
        if (before.sharedWith >= 0 && before.sharedWith == after.sharedWith) {
            std::fprintf(io.out, "%s: shares its data with %s\n", TableName(table),
                         TableName(before.sharedWith));
            continue;
        }
        if (before.gridPoints != after.gridPoints) {
            std::fprintf(io.out, "%s: not comparable (%d and %d grid points)\n", TableName(table),
                         before.gridPoints, after.gridPoints);
            status = kExitFailed;
            continue;
        }
        PrintChange(io, TableName(table), CompareTables(before, after));
    }
    return status;
}

}  // namespace

const CommandRow kCompareCommand = {.word = "compare",
                                    .operands = "ORIGINAL ADJUSTED",
                                    .operandWords = "two profiles",
                                    .run = RunCompare};

}  // namespace vellicor::cli
