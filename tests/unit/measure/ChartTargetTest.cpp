// Making a chart: the helpers' arguments, their sentences parsed, their failures in their own
// words, a helper that hangs stopped, with stand-ins for targen and printtarg; then a real run
// of the installed ArgyllCMS tools.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArgyllSupport.h"
#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "instrument/ChildProcess.h"
#include "measure/CgatsFile.h"
#include "measure/ChartTarget.h"

#ifndef VELLICOR_STUB_ARGYLL_DIR
#error "VELLICOR_STUB_ARGYLL_DIR names the folder of the stub targen and printtarg"
#endif

namespace vellicor {
namespace {

// Sets environment variables for one test and restores them when it goes.
class ScopedEnvironment {
  public:
    ScopedEnvironment& Set(const std::string& name, const std::string& value) {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
        return *this;
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    void Save(const std::string& name) {
        if (saved_.count(name) == 0) {
            const char* value = ::getenv(name.c_str());
            saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

class StubChartTools : public ::testing::Test {
  protected:
    void Use(const std::string& scenario) {
        const char* path = ::getenv("PATH");
        environment_
            .Set("PATH", std::string(VELLICOR_STUB_ARGYLL_DIR) + ":" +
                             (path != nullptr ? path : "/usr/bin:/bin"))
            .Set("STUB_ARGYLL_SCENARIO", scenario)
            .Set("STUB_ARGYLL_LOG", folder_.File("stub.log"));
    }

    // The arguments each program got, in order, from the stubs' log.
    std::vector<std::string> Arguments(const std::string& program) const {
        std::istringstream log(ReadText(folder_.File("stub.log")));
        std::vector<std::string> arguments;
        const std::string prefix = program + " arg: ";
        for (std::string line; std::getline(log, line);) {
            if (line.starts_with(prefix)) {
                arguments.push_back(line.substr(prefix.size()));
            }
        }
        return arguments;
    }

    std::vector<int> Pids() const {
        std::istringstream log(ReadText(folder_.File("stub.log")));
        std::vector<int> pids;
        for (std::string line; std::getline(log, line);) {
            const size_t at = line.find(" pid: ");
            if (at != std::string::npos) {
                pids.push_back(std::stoi(line.substr(at + 6)));
            }
        }
        return pids;
    }

    ChartTargetRequest Request(ChartKind kind, const std::string& name) const {
        ChartTargetRequest request;
        request.kind = kind;
        request.patches = kind == ChartKind::kGenerated ? 120 : 0;
        request.instrument = "i1pro";
        request.outputBase = folder_.File(name);
        request.timeout = std::chrono::seconds(60);
        return request;
    }

    TestFolder folder_;
    ScopedEnvironment environment_;
};

// The name holds what a shell would split or run: each argument reaches the program whole.
TEST_F(StubChartTools, HelpersGetTheirArgumentsAsAListAndTheirSentencesAreRead) {
    Use("two-pages");
    const std::string profile = folder_.Write("press profile.icc", "not read by the stub");
    ChartTargetRequest request = Request(ChartKind::kGenerated, "proof; rm -rf $HOME 'x'");
    request.profile = profile;
    std::string streamed;
    request.onOutput = [&streamed](std::string_view text) { streamed += text; };
    ChartTargetReport report;
    ASSERT_EQ(MakeChartTarget(request, &report), 0) << report.reason;

    EXPECT_EQ(Arguments("targen"), (std::vector<std::string>{"-v", "-d4", "-f", "120", "-c",
                                                             profile, request.outputBase}));
    EXPECT_EQ(Arguments("printtarg"),
              (std::vector<std::string>{"-v", "-i", "i1", "-t", "-p", "A4", request.outputBase}));
    EXPECT_EQ(report.patchCount, 2);
    EXPECT_EQ(report.pageCount, 2);
    EXPECT_EQ(report.ti2Path, request.outputBase + ".ti2");
    EXPECT_EQ(report.pagePaths, (std::vector<std::string>{request.outputBase + "_01.tif",
                                                          request.outputBase + "_02.tif"}));
    EXPECT_EQ(report.commands.size(), 2u);
    EXPECT_NE(streamed.find("Total number of patches = 12"), std::string::npos) << streamed;
    EXPECT_NE(streamed.find("Total pages needed = 2"), std::string::npos) << streamed;
    // No shell ran the words: the folder holds only what the programs were to write.
    std::vector<std::string> entries = folder_.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries,
              (std::vector<std::string>{
                  "press profile.icc", "proof; rm -rf $HOME 'x'.ti1", "proof; rm -rf $HOME 'x'.ti2",
                  "proof; rm -rf $HOME 'x'_01.tif", "proof; rm -rf $HOME 'x'_02.tif", "stub.log"}));
}

TEST_F(StubChartTools, FailuresAreToldInTheHelpersOwnWords) {
    const struct {
        const char* scenario;
        ChartKind kind;
        const char* cause;
    } cases[] = {
        {"targen-fail", ChartKind::kGenerated,
         "targen failed (exit status 1): targen: Error - Can't open profile"},
        {"targen-silent", ChartKind::kGenerated, "targen finished but wrote no"},
        {"printtarg-fail", ChartKind::kGenerated,
         "printtarg failed (exit status 1): printtarg: Error - Patch size is too small"},
        {"printtarg-no-ti2", ChartKind::kGenerated, "printtarg finished but wrote no"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        Use(c.scenario);
        ChartTargetReport report;
        EXPECT_EQ(MakeChartTarget(Request(c.kind, "chart" + std::to_string(++n)), &report),
                  kChartTargetFailed);
        EXPECT_NE(report.reason.find(c.cause), std::string::npos) << report.reason;
    }
}

// A helper that never ends is stopped at the request's bound, its whole process group with it.
TEST_F(StubChartTools, AHelperThatHangsIsStoppedAtTheBound) {
    Use("printtarg-hang");
    ChartTargetRequest request = Request(ChartKind::kWedge, "hung");
    if (!std::filesystem::exists(std::string(kArgyllReferenceFolder) + "/FograStrip3.ti1")) {
        GTEST_SKIP() << "ArgyllCMS's charts (Debian package argyll-ref) are not installed";
    }
    request.timeout = std::chrono::seconds(1);
    ChartTargetReport report;
    EXPECT_EQ(MakeChartTarget(request, &report), kChartTargetFailed);
    EXPECT_NE(report.reason.find("printtarg did not finish within 1 s and was stopped; it last "
                                 "said: Patches = 2"),
              std::string::npos)
        << report.reason;
    const std::vector<int> pids = Pids();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(::kill(pids[0], 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(StubChartTools, RequestsThatCannotBeMetAreRefusedBeforeAnyHelperRuns) {
    Use("ok");
    folder_.Write("taken.ti2", "the user's");
    const struct {
        const char* name;
        ChartTargetRequest request;
        const char* cause;
    } cases[] = {
        {"instrument",
         [&] {
             ChartTargetRequest r = Request(ChartKind::kWedge, "a");
             r.instrument = "i2pro";
             return r;
         }(),
         "unknown instrument 'i2pro'; one of: i1pro i1pro3 colormunki"},
        {"existing", Request(ChartKind::kWedge, "taken"), "taken.ti2 exists"},
        {"folder",
         [&] {
             ChartTargetRequest r = Request(ChartKind::kWedge, "none/a");
             return r;
         }(),
         "does not exist"},
        {"profile",
         [&] {
             ChartTargetRequest r = Request(ChartKind::kGenerated, "b");
             r.profile = folder_.File("missing.icc");
             return r;
         }(),
         "missing.icc is not a file"},
        {"reference",
         [&] {
             ChartTargetRequest r = Request(ChartKind::kIt874, "c");
             r.referenceFolder = folder_.File("");
             return r;
         }(),
         "the patch set of it874 (IT8.7-4.ti1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartTargetReport report;
        EXPECT_EQ(MakeChartTarget(c.request, &report), kChartTargetFailed);
        EXPECT_NE(report.reason.find(c.cause), std::string::npos) << report.reason;
        EXPECT_TRUE(report.commands.empty());
    }
    EXPECT_EQ(ReadText(folder_.File("taken.ti2")), "the user's");
}

TEST_F(StubChartTools, AMissingHelperIsNamed) {
    environment_.Set("PATH", folder_.File(""));
    ChartTargetReport report;
    EXPECT_EQ(MakeChartTarget(Request(ChartKind::kGenerated, "x"), &report), kChartTargetFailed);
    EXPECT_NE(report.reason.find("targen was not found on PATH"), std::string::npos)
        << report.reason;
}

TEST(ChartTargetTest, ChartChoiceWordsAndNumbers) {
    const struct {
        const char* text;
        bool ok;
        ChartKind kind;
        int32_t patches;
    } cases[] = {
        {"eci2002", true, ChartKind::kEci2002, 0},
        {"it874", true, ChartKind::kIt874, 0},
        {"wedge", true, ChartKind::kWedge, 0},
        {"400", true, ChartKind::kGenerated, 400},
        {"10", true, ChartKind::kGenerated, 10},
        {"9", false, {}, 0},
        {"10001", false, {}, 0},
        {"12x", false, {}, 0},
        {"ECI2002", false, {}, 0},
        {"", false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ChartKind kind = ChartKind::kWedge;
        int32_t patches = -1;
        std::string reason;
        EXPECT_EQ(ParseChartChoice(c.text, &kind, &patches, &reason), c.ok);
        if (c.ok) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(patches, c.patches);
        } else {
            EXPECT_NE(reason.find("--chart takes eci2002, it874, wedge or a number"),
                      std::string::npos);
        }
    }
}

// printtarg writes device values on the 8-bit steps the page carries (10.196 as 10.1961).
std::array<double, 4> Step(const std::array<double, 4>& cmyk) {
    std::array<double, 4> stepped{};
    for (size_t i = 0; i < 4; ++i) {
        stepped[i] = std::round(cmyk[i] * 2.55) / 2.55;
    }
    return stepped;
}

// printtarg fills the last strip of a sheet with paper-white patches: the laid-out chart holds
// every patch of `expected` and, beyond them, only white.
void ExpectSamePatchesPlusPaper(const CgatsData& laidOut, const CgatsData& expected) {
    std::multiset<std::array<double, 4>> left;
    for (const CgatsPatch& patch : laidOut.patches) {
        left.insert(Step(patch.cmyk));
    }
    for (const CgatsPatch& patch : expected.patches) {
        const auto found = left.find(Step(patch.cmyk));
        ASSERT_NE(found, left.end()) << patch.cmyk[0] << " " << patch.cmyk[1] << " "
                                     << patch.cmyk[2] << " " << patch.cmyk[3];
        left.erase(found);
    }
    for (const std::array<double, 4>& extra : left) {
        EXPECT_EQ(extra, (std::array<double, 4>{0, 0, 0, 0}));
    }
}

// The installed targen and printtarg: the standard charts keep every patch of their reference
// files, a generated chart has the patches asked for, and each .ti2 reads as a chart.
TEST(ChartTargetTest, WithArgyllStandardAndGeneratedChartsAreLaidOut) {
    SKIP_WITHOUT_ARGYLL();
    if (FindExecutable("targen").empty() || FindExecutable("printtarg").empty()) {
        GTEST_SKIP() << "ArgyllCMS's targen and printtarg are not installed";
    }
    TestFolder folder;
    const struct {
        ChartKind kind;
        int32_t patches;
        const char* instrument;
    } cases[] = {
        // FograStrip3.ti1, the Media Wedge, has 72 patches; ECI2002.ti2 1539.
        {ChartKind::kWedge, 72, "i1pro"},
        {ChartKind::kEci2002, 1539, "dtp20"},
        {ChartKind::kGenerated, 60, "colormunki"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instrument);
        ChartTargetRequest request;
        request.kind = c.kind;
        request.patches = c.kind == ChartKind::kGenerated ? c.patches : 0;
        request.instrument = c.instrument;
        request.outputBase = folder.File("chart" + std::to_string(++n));
        if (c.kind == ChartKind::kGenerated) {
            request.profile = kIsoCoatedProfile;
        }
        ChartTargetReport report;
        ASSERT_EQ(MakeChartTarget(request, &report), 0) << report.reason;
        EXPECT_EQ(report.patchCount, c.patches);
        ASSERT_FALSE(report.pagePaths.empty());
        EXPECT_EQ(report.pageCount, static_cast<int32_t>(report.pagePaths.size()));
        for (const std::string& page : report.pagePaths) {
            EXPECT_GT(std::filesystem::file_size(page), 1000u) << page;
        }
        const CgatsData laidOut = ReadCgatsOk(report.ti2Path);
        EXPECT_GE(static_cast<int32_t>(laidOut.patches.size()), c.patches);
        if (c.kind == ChartKind::kEci2002) {
            ExpectSamePatchesPlusPaper(laidOut,
                                       ReadCgatsOk(std::string(kArgyllCharts) + "/ECI2002.ti2"));
        }
    }
}

}  // namespace
}  // namespace vellicor
