#pragma once
// The command line of vellicor-cli, parsed into what the commands need.

#include <optional>
#include <string>
#include <vector>

namespace vellicor::cli {

inline constexpr char kProgramName[] = "vellicor-cli";

struct CommandRow;
struct Console;

enum class ReducePolicy { kUnset, kYes, kNo, kAsk };
enum class ConvertTo { kNone, kCgats, kData };

// What the groups of options several commands take store, each group once.

// Where a measurement comes from: a data file, or measurement files of other programs (a
// target, a printer and, for a second pass, an adjusted printer).
struct MeasurementInputs {
    std::string data;
    std::string target;
    std::string printer;
    std::string adjusted;
    // Files measured under different conditions (M0, M1, M2 ...) are used together.
    bool mixedConditions = false;
};

// PREFS, as the menu starts.
struct Preferences {
    bool keepPaperWhite = true;
    bool keepLightness = false;
    bool smooth = false;
};

// What is written, and how.
struct OutputChoices {
    std::string output;
    std::string report;  // an adjusting command's report page, or verify's
    bool label = false;  // verify: print the proof label
    int intent = 1;      // the rendering intent a report looks through (ICC's numbers)
    bool force = false;
    bool allowUnchanged = false;
};

// The line as understood: the command's row, and what its options stored. An option's row
// names the member it stores to.
struct Options : MeasurementInputs, Preferences, OutputChoices {
    const CommandRow* command = nullptr;  // the row of the command given
    bool help = false;                    // --help after a command: that command's usage

    // Quick mode, as the dialog starts: All, Cyan, 0, 0.
    int area = 0;  // 0 all, 1 bright, 2 medium, 3 dark
    int hue = 0;   // 0 cyan, 1 magenta, 2 yellow, 3 red, 4 green, 5 blue
    int level = 0;
    int lightness = 0;

    // accurate and spot: how many pairs of a target and a printer file become the rows ("all"
    // or a number); spot: the answer to the strong-adjustment warning.
    std::string rows;
    ReducePolicy reduceStrong = ReducePolicy::kUnset;
    // chart: the colorimetry the correction aims at (0 not chosen, 1 relative, 2 absolute).
    int aim = 0;
    // chart: the proofer's profile, whose gamut bounds what the patches ask; empty: none.
    std::string proofer;
    // Whether the B2A tables follow the corrected A2B tables or are carried over as they were.
    bool followB2A = false;

    // measurements: what to convert to, and which column of a data file becomes the CGATS
    // file.
    ConvertTo convertTo = ConvertTo::kNone;
    int column = 0;  // 0 target, 1 printer, 2 adjusted
    // measure: how many patches to read ("1" when not given); a chart's layout (.ti2) to read
    // with chartread, patch by patch for an instrument without a strip mode.
    std::string count;
    std::string readChart;
    bool patchByPatch = false;
    // chart-target: the patch set (eci2002, it874, wedge or a number), the profile a number of
    // patches is chosen for (`profile`, below), and the instrument the chart is laid out for.
    std::string chart;
    std::string instrument;

    // verify: the aim as a target profile (or measured, with --target), the criteria set, the
    // wedge, the proof printer's name in the history; --history lists the checks instead of
    // making one. chart-target: the profile a number of patches is chosen for.
    std::string profile;
    bool absoluteAim = true;
    bool aimGiven = false;  // --aim was on the line: it belongs to --profile
    std::string criteria;
    std::string wedge;
    std::string printerName;
    bool history = false;

    std::vector<std::string> inputs;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the line was understood
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The overview of every command.
std::string UsageText();
// A command's own usage; the overview for a line without a command.
std::string CommandUsage(const CommandRow* command);

// Does what the line asks, writing to the console's streams; the program's exit status: 0
// success, 1 the work failed, 2 the line was not understood (3 a proof that did not pass).
int RunCommandLine(const std::vector<std::string>& args, const Console& io);

}  // namespace vellicor::cli
