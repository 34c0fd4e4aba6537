#pragma once
// Making a chart to print and read: the patch set (a standard chart from ArgyllCMS's reference
// files, or patches chosen by ArgyllCMS targen), laid out for the instrument by ArgyllCMS
// printtarg as a TIFF page per sheet and the .ti2 the reading needs. Each helper runs as a
// child without a shell, with its arguments as a list, within a bounded time; what it prints
// is passed on as it comes, and its own words explain a failure.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"

namespace vellicor {

inline constexpr const char* kArgyllReferenceFolder = "/usr/share/color/argyll/ref";
inline constexpr int32_t kChartTargetMinPatches = 10;
inline constexpr int32_t kChartTargetMaxPatches = 10000;

enum class ChartKind { kEci2002, kIt874, kWedge, kGenerated };

struct ChartTargetRequest {
    ChartKind kind = ChartKind::kWedge;
    int32_t patches = 0;     // with kGenerated
    std::string profile;     // the printer's profile the generated patches are chosen for
    std::string instrument;  // a name of kChartInstruments
    std::string outputBase;  // NAME: NAME.ti1, NAME.ti2 and NAME.tif (NAME_01.tif ...) are made
    std::string pageSize = "A4";
    std::string referenceFolder = kArgyllReferenceFolder;
    bool replace = false;  // files of that name may be replaced
    std::chrono::milliseconds timeout = std::chrono::minutes(10);  // per helper run
    std::function<void(std::string_view)> onOutput;  // what the helpers print, as it comes
};

// Its reason gives the helper's words where there were any.
struct ChartTargetReport : Failure {
    std::vector<std::string> commands;  // each helper run, as its program and arguments
    std::string ti2Path;
    std::vector<std::string> pagePaths;  // the printable pages, in order
    int32_t patchCount = 0;              // printtarg's count of the patches laid out
    int32_t pageCount = 0;
};

// The instrument names printtarg knows, and the short code it takes for each.
struct ChartInstrument {
    const char* name;
    const char* code;
    const char* description;
};
extern const std::vector<ChartInstrument> kChartInstruments;

// "eci2002", "it874", "wedge" or a number of patches; false with the cause in `reason`.
bool ParseChartChoice(std::string_view text, ChartKind* kind, int32_t* patches,
                      std::string* reason);

// Makes the chart. Returns 0, or 34 with the cause in the report; files already made by a
// failed run are left for the user to see only when the run got as far as printtarg.
int32_t MakeChartTarget(const ChartTargetRequest& request, ChartTargetReport* report);

}  // namespace vellicor
