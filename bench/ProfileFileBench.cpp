// Quick mode with smoothing from file to file: load a CMYK profile with three distinct A2B
// tables, correct them, write the adjusted copy. The profiles are made once by the project's
// generator, as lut16 and as lutAtoB, on 17 and 33 grid points (83,521 and 1,185,921 nodes
// per table).
//
//   bench_profile_file --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "fixtures/ProfileGenerator.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

namespace fs = std::filesystem;

// One folder for the run's profiles, removed at exit.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "vellicor-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// The input profile for a type and grid, written on first use.
std::string InputProfile(fixtures::TableType type, int grid) {
    static std::map<std::pair<int, int>, std::string> made;
    const auto key = std::make_pair(static_cast<int>(type), grid);
    if (const auto found = made.find(key); found != made.end()) {
        return found->second;
    }
    fixtures::GeneratorOptions options;
    options.tableType = type;
    options.gridPoints = grid;
    options.shapedOutputCurves = true;
    const std::string path = (Folder().Path() / ("in-" + std::to_string(key.first) + "-" +
                                                 std::to_string(grid) + ".icc"))
                                 .string();
    fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(options));
    made[key] = path;
    return path;
}

void QuickFileToFile(benchmark::State& state, fixtures::TableType type) {
    const int grid = static_cast<int>(state.range(0));
    const std::string input = InputProfile(type, grid);
    const std::string output = (Folder().Path() / "out.icc").string();
    auto work = std::make_unique<AdjustWork>();
    for (auto _ : state) {
        InitAdjustWork(work.get());
        work->applySmoothing = 1;
        work->quickHueAngle = 220;  // Cyan +3, lightness +2, all
        work->quickLevel = 2.0f;
        work->quickLightnessGamma = 0.8f;
        work->quickChromaBandLow = work->quickLightBandLow = 0;
        work->quickChromaBandHigh = work->quickLightBandHigh = 100;
        SetPathField(&work->inputPath, input);
        if (LoadProfileTables(work.get()) != kOk) {
            state.SkipWithError(work->lastError.c_str());
            return;
        }
        for (int32_t table = 0; table < kTableCount; ++table) {
            work->currentTable = table;
            RunQuickAdjustment(work.get());
            ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
        }
        if (WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace) != kOk) {
            state.SkipWithError(work->lastError.c_str());
            return;
        }
    }
    state.counters["nodes per table"] = static_cast<double>(grid) * grid * grid * grid;
}

void BM_QuickFileToFileLut16(benchmark::State& state) {
    QuickFileToFile(state, fixtures::TableType::kLut16);
}
void BM_QuickFileToFileLutAtoB(benchmark::State& state) {
    QuickFileToFile(state, fixtures::TableType::kLutAtoB);
}
BENCHMARK(BM_QuickFileToFileLut16)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFileToFileLutAtoB)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellicor

BENCHMARK_MAIN();
