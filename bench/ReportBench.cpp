// The report model of a correction, as the window makes it after Choose Profile (whose table
// comparison already holds the nodes' CIEDE2000): both profiles evaluated through LittleCMS
// over an evaluation set within 300 % total ink for each of three distinct tables, the
// swatches, the maps and the curves, with ten measured spots; and as the command line makes it
// from two files, the comparison of every node included. Goals: an 11-point profile under 200 ms, a
// 33-point one under 2 s. The page is timed too, from a built report.
//
//   bench_report --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "report/ReportPage.h"
#include "workflow/CorrectionReport.h"
#include "workflow/QuickSettings.h"

namespace vellicor {
namespace {

struct Case {
    std::vector<uint8_t> original;
    std::vector<uint8_t> adjusted;
    ChooseProfileResult chosen;
};

// A quick-mode correction of a generated profile, made once per grid.
const Case& CaseFor(int grid) {
    static std::map<int, std::unique_ptr<Case>> made;
    if (auto found = made.find(grid); found != made.end()) {
        return *found->second;
    }
    auto c = std::make_unique<Case>();
    fixtures::GeneratorOptions options;
    options.gridPoints = grid;
    options.tableType = grid > 11 ? fixtures::TableType::kLut16 : fixtures::TableType::kLut8;
    c->original = fixtures::GenerateProfile(options);
    fixtures::TempDir dir;
    const std::string path = dir.File("in.icc");
    fixtures::WriteBytesToFile(path, c->original);
    auto session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    InitQuickSettings(&session->work);
    SetQuickHue(&session->work, QuickHue::Red);
    SetQuickLevel(&session->work, 2);
    c->chosen = ChooseProfile(session.get(), path);
    AdjustedProfileBytes(&session->work, &c->adjusted);
    return *made.emplace(grid, std::move(c)).first->second;
}

ReportRequest RequestFor(const Case& c) {
    ReportRequest request;
    request.original = c.original;
    request.adjusted = c.adjusted;
    request.tables = c.chosen.tables;
    for (int i = 0; i < 10; ++i) {
        request.patches.push_back({"Spot " + std::to_string(i + 1),
                                   true,
                                   {10.0 * i, 50, 100 - 10.0 * i, 5},
                                   {50, 10, 10},
                                   {52, 8, 12}});
    }
    return request;
}

void BM_ReportModel(benchmark::State& state) {
    const Case& c = CaseFor(static_cast<int>(state.range(0)));
    const ReportRequest request = RequestFor(c);
    for (auto _ : state) {
        ProfileReport report;
        Failure failure;
        if (BuildProfileReport(request, &report, &failure) != kOk) {
            state.SkipWithError(failure.reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(report.summary.data());
    }
    state.counters["nodes"] = static_cast<double>(c.chosen.tables[0].nodes);
}
BENCHMARK(BM_ReportModel)->Arg(11)->Arg(33)->Unit(benchmark::kMillisecond);

// The command line's road: both files read, their tables compared node by node (the nodes'
// CIEDE2000 included), then the model.
void BM_ReportFromFiles(benchmark::State& state) {
    const Case& c = CaseFor(static_cast<int>(state.range(0)));
    fixtures::TempDir dir;
    const std::string original = dir.File("original.icc");
    const std::string adjusted = dir.File("adjusted.icc");
    fixtures::WriteBytesToFile(original, c.original);
    fixtures::WriteBytesToFile(adjusted, c.adjusted);
    const std::vector<MeasuredPatch> patches = RequestFor(c).patches;
    for (auto _ : state) {
        ProfileReport report;
        Failure failure;
        if (ReportProfileFiles(original, adjusted, patches, &report, &failure) != kOk) {
            state.SkipWithError(failure.reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(report.summary.data());
    }
}
BENCHMARK(BM_ReportFromFiles)->Arg(11)->Arg(33)->Unit(benchmark::kMillisecond);

void BM_ReportPage(benchmark::State& state) {
    ProfileReport report;
    BuildProfileReport(RequestFor(CaseFor(11)), &report, nullptr);
    for (auto _ : state) {
        const std::string html = ReportHtml(report);
        benchmark::DoNotOptimize(html.data());
    }
}
BENCHMARK(BM_ReportPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellicor

BENCHMARK_MAIN();
