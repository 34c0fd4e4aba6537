// Every #include of the program's sources against the direction its folders depend on. The
// linker alone cannot see a header-only include that goes the wrong way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace vellicor {
namespace {

namespace fs = std::filesystem;

// The folders of src/, top layer first. A folder may include its own files and those of every
// folder in a lower layer; folders of one layer never include each other.
const std::vector<std::vector<std::string_view>> kLayers = {
    {"gui", "cli"},           {"workflow"}, {"report"},        {"verify"}, {"measure"},
    {"engine", "instrument"}, {"work"},     {"icc", "colour"}, {"base"},
};

// The one folder that knows Qt.
constexpr std::string_view kQtFolder = "gui";

std::optional<size_t> LayerOf(std::string_view folder) {
    for (size_t layer = 0; layer < kLayers.size(); ++layer) {
        const auto& names = kLayers[layer];
        if (std::find(names.begin(), names.end(), folder) != names.end()) {
            return layer;
        }
    }
    return std::nullopt;
}

std::string MayUse(std::string_view folder) {
    std::string list(folder);
    for (size_t layer = *LayerOf(folder) + 1; layer < kLayers.size(); ++layer) {
        for (const std::string_view name : kLayers[layer]) {
            list += ", " + std::string(name);
        }
    }
    return list;
}

struct Include {
    bool angled = false;
    std::string path;
};

std::optional<Include> ParseInclude(const std::string& line) {
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
    std::smatch m;
    if (!std::regex_search(line, m, directive)) {
        return std::nullopt;
    }
    return Include{m[1] == "<", m[2]};
}

// Why `line`, in a file of `folder`, breaks the map; nothing when it may stay.
std::optional<std::string> Breach(std::string_view folder, const std::string& line) {
    const std::optional<Include> include = ParseInclude(line);
    if (!include) {
        return std::nullopt;
    }
    if (include->angled) {
        if (folder != kQtFolder && include->path.starts_with('Q')) {
            return "includes the Qt header <" + include->path + ">; only " +
                   std::string(kQtFolder) + " may use Qt";
        }
        return std::nullopt;
    }
    const size_t slash = include->path.find('/');
    if (slash == std::string::npos) {
        return "includes \"" + include->path + "\" without naming its folder";
    }
    const std::string target = include->path.substr(0, slash);
    const std::optional<size_t> to = LayerOf(target);
    if (!to) {
        return "includes \"" + include->path + "\" from \"" + target +
               "\", which is no folder of the map";
    }
    if (target == folder || *to > *LayerOf(folder)) {
        return std::nullopt;
    }
    return "includes \"" + include->path + "\", but " + std::string(folder) + " may use only " +
           MayUse(folder);
}

bool IsSource(const fs::path& path) {
    static const std::vector<std::string> kExtensions = {".h",  ".hpp", ".cpp",
                                                         ".cc", ".cxx", ".inl"};
    return std::find(kExtensions.begin(), kExtensions.end(), path.extension().string()) !=
           kExtensions.end();
}

TEST(IncludeMapTest, EverySourceIncludesOnlyWhatItsFolderMayUse) {
    const fs::path root = VELLICOR_SOURCE_DIR;
    std::vector<std::string> breaches;
    size_t files = 0;
    size_t includes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) {
            continue;
        }
        ++files;
        const fs::path relative = entry.path().lexically_relative(root);
        const std::string shown = "src/" + relative.generic_string();
        const std::string folder = relative.begin()->string();
        if (std::distance(relative.begin(), relative.end()) < 2 || !LayerOf(folder)) {
            breaches.push_back(shown + ": lies in no folder of the map");
            continue;
        }
        std::ifstream in(entry.path());
        ASSERT_TRUE(in) << shown;
        std::string line;
        for (int32_t number = 1; std::getline(in, line); ++number) {
            includes += ParseInclude(line) ? 1 : 0;
            if (const std::optional<std::string> why = Breach(folder, line)) {
                breaches.push_back(shown + ":" + std::to_string(number) + ": " + *why);
            }
        }
    }
    // A wrong path or a directive the pattern misses would otherwise pass silently.
    ASSERT_GT(files, 0u) << "no sources under " << root;
    ASSERT_GT(includes, files) << "includes were not recognised";
    std::sort(breaches.begin(), breaches.end());
    std::string report;
    for (const std::string& breach : breaches) {
        report += breach + "\n";
    }
    EXPECT_TRUE(breaches.empty()) << report;
}

struct LineCase {
    std::string_view folder;
    std::string line;
    bool allowed;
};

TEST(IncludeMapTest, EachKindOfIncludeIsJudged) {
    const LineCase cases[] = {
        {"icc", R"(#include "icc/ByteOrder.h")", true},
        {"icc", R"(#include "engine/LutGrid.h")", false},
        {"icc", R"(#include "colour/DeltaE.h")", false},  // same layer
        {"icc", R"(#include "base/Statistics.h")", true},
        {"colour", R"(#include "base/Status.h")", true},
        {"gui", R"(#include "base/Failure.h")", true},
        {"base", R"(#include "colour/DeltaE.h")", false},
        {"base", R"(#include "icc/ByteOrder.h")", false},
        {"base", R"(#include "base/Status.h")", true},
        {"engine", R"(#include "instrument/TorvexLib.h")", false},
        {"instrument", R"(#include "engine/LutGrid.h")", false},
        {"measure", R"(#include "report/Anything.h")", false},
        {"measure", R"(#include "verify/ProofVerdict.h")", false},
        {"verify", R"(#include "measure/CgatsFile.h")", true},
        {"verify", R"(#include "report/ReportPage.h")", false},
        {"report", R"(#include "verify/ProofVerdict.h")", true},
        {"work", R"(#include "colour/ColourConversions.h")", true},
        {"workflow", R"(  #  include "colour/DeltaE.h"  // trailing words)", true},
        {"gui", R"(#include "cli/CommandLine.h")", false},
        {"cli", R"(#include "gui/MainFrm.h")", false},
        {"gui", "#include <QWidget>", true},
        {"workflow", "#include <QString>", false},
        {"work", "#include <QtCore/QString>", false},
        {"work", "#include <queue>", true},
        {"engine", R"(#include "LutGrid.h")", false},
        {"engine", R"(#include "../work/AdjustWork.h")", false},
        {"engine", R"(#include "widgets/Panel.h")", false},
        {"engine", R"(// #include "instrument/TorvexLib.h")", true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + ": " + c.line);
        EXPECT_EQ(!Breach(c.folder, c.line).has_value(), c.allowed);
    }
}

}  // namespace
}  // namespace vellicor
