// vellicor-cli info: what a profile holds, and whether its tables agree with each other.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/PrintableText.h"
#include "icc/DescTag.h"
#include "icc/IccProfile.h"
#include "icc/TagTypes.h"
#include "report/ProfileRoundTrip.h"
#include "work/ProfileTables.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

std::string SignatureText(uint32_t signature) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((signature >> shift) & 0xFF);
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return text;
}

int RunInfo(const Options& o, const Console& io) {
    const std::string& path = o.inputs[0];
    // Read once, no further than the header's size; the same bytes give the round trips.
    std::vector<uint8_t> whole;
    IccProfile profile;
    Failure failure;
    if (IccReadProfileFile(path, &whole, &failure) != kOk ||
        IccParseProfile(whole, &profile, &failure) != kOk) {
        return Fail(io, kReadErrorMessage, path + ": " + failure.reason);
    }
    std::fprintf(io.out, "profile:      %s\n", Printable(path).c_str());
    std::fprintf(io.out, "description:  %s\n", Printable(ReadDescription(profile)).c_str());
    std::fprintf(io.out, "class:        %s\n", SignatureText(profile.deviceClass).c_str());
    std::fprintf(io.out, "colour space: %s -> %s\n", SignatureText(profile.colorSpace).c_str(),
                 SignatureText(profile.pcs).c_str());
    std::fprintf(io.out, "version:      %u.%u.%u\n", profile.version >> 24,
                 (profile.version >> 20) & 0xF, (profile.version >> 16) & 0xF);
    std::fprintf(io.out, "date:         %04u-%02u-%02u %02u:%02u:%02u\n", profile.dateTime[0],
                 profile.dateTime[1], profile.dateTime[2], profile.dateTime[3], profile.dateTime[4],
                 profile.dateTime[5]);
    for (int table = 0; table < kTableCount; ++table) {
        const TableInfo info = InspectTable(profile, table);
        if (!info.present) {
            std::fprintf(io.out, "%s:         missing\n", TableName(table));
            continue;
        }
        // Only what was read: a table refused for its shape has no grid or curves to tell.
        std::fprintf(io.out, "%s:         %s, %d inputs, %d outputs", TableName(table),
                     SignatureText(info.type).c_str(), info.inputChannels, info.outputChannels);
        if (info.layoutRead) {
            std::fprintf(io.out, ", %d grid points", info.gridPoints);
        }
        std::fprintf(
            io.out, ": %s\n",
            info.adjustable ? "adjustable" : Printable("not adjustable: " + info.reason).c_str());
        std::fprintf(io.out, "              %s", Printable(TableTypeName(info.type)).c_str());
        if (info.layoutRead) {
            std::fprintf(io.out, ", %d-bit values, input curves %s, output curves %s",
                         info.precision * 8, info.inputCurvesShaped ? "shaped" : "identity",
                         info.outputCurvesShaped ? "shaped" : "identity");
        }
        if (info.sharedWith >= 0) {
            std::fprintf(io.out, ", shares its data with %s", TableName(info.sharedWith));
        }
        std::fprintf(io.out, "\n");
    }
    // Whether the profile agrees with itself: a corrected A2B whose B2A was carried over
    // shows as a large round trip.
    const ProfileRoundTrips trips = MeasureRoundTrips(whole);
    for (int table = 0; table < kTableCount; ++table) {
        const PairRoundTrip& trip = trips[static_cast<size_t>(table)];
        std::fprintf(io.out, "round trip:   %s/B2A%d: ", TableName(table), table);
        if (!trip.measured) {
            std::fprintf(io.out, "not measured: %s\n", Printable(trip.reason).c_str());
            continue;
        }
        std::fprintf(io.out,
                     "delta E 2000 mean %.2f, 95%% %.2f, max %.2f over %lld CMYK colours within "
                     "%.0f%% ink\n",
                     trip.deltaE.mean, trip.deltaE.p95, trip.deltaE.max,
                     static_cast<long long>(trip.deltaE.count), trip.inkLimit);
    }
    return 0;
}

}  // namespace

const CommandRow kInfoCommand = {
    .word = "info", .operands = "PROFILE", .operandWords = "one profile", .run = RunInfo};

}  // namespace vellicor::cli
