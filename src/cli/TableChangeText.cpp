#include "cli/TableChangeText.h"

#include "cli/PrintableText.h"
#include "work/ProfileTables.h"

namespace vellicor::cli {

void PrintChange(const Console& io, const char* name, const TableChange& change) {
    if (change.sharedWith >= 0) {
        std::fprintf(io.out, "%s: shares its data with %s, corrected with it\n", name,
                     TableName(change.sharedWith));
        return;
    }
    if (!change.adjustable) {
        if (change.reason.empty()) {
            std::fprintf(io.out, "%s: not adjusted (carried over unchanged)\n", name);
        } else {
            std::fprintf(io.out, "%s: not adjusted (carried over unchanged): %s\n", name,
                         Printable(change.reason).c_str());
        }
        return;
    }
    if (change.status != 0 && !change.reason.empty()) {
        std::fprintf(io.out, "%s: correction refused (status %d), table unchanged: %s\n", name,
                     change.status, Printable(change.reason).c_str());
        return;
    }
    if (change.status != 0 && change.nodesChanged == 0) {
        std::fprintf(io.out, "%s: correction failed (status %d), table unchanged\n", name,
                     change.status);
        return;
    }
    const long long changed = change.nodesChanged;
    const long long nodes = change.nodes;
    if (change.status != 0) {
        // The correction did nothing; what changed is the smoothing's.
        std::fprintf(io.out,
                     "%s: correction failed (status %d); smoothing changed %lld of %lld nodes",
                     name, change.status, changed, nodes);
    } else {
        std::fprintf(io.out, "%s: %lld of %lld nodes changed", name, changed, nodes);
    }
    std::fprintf(
        io.out, ", dE max %.2f mean %.2f, |dL*| max %.2f, |da*| max %.2f, |db*| max %.2f\n",
        change.maxDeltaE, change.meanDeltaE, change.maxDeltaL, change.maxDeltaA, change.maxDeltaB);
}

}  // namespace vellicor::cli
