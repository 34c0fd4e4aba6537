// The corrections run inside one button press on tables of up to 14641 nodes and must not
// touch the heap: this binary counts every global allocation while they run.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "EngineTestSupport.h"
#include "engine/AccurateAdjust.h"
#include "engine/B2AFollow.h"
#include "engine/ChartAdjust.h"
#include "engine/ChartFieldFit.h"
#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "engine/SpotAdjust.h"
#include "engine/TableWorkers.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "work/ProfileTables.h"

namespace {

// Constant-initialised, so the replaced operators below see false even when some static object
// allocates before main. Only a CountAllocations scope turns it on.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Common path of the unaligned operators. The count goes up before malloc is tried, so an
// allocation that fails is counted too.
void* Allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null, so a size of 0 is raised to 1. Without this an empty allocation could end in
    // bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    const std::size_t a = static_cast<std::size_t>(alignment);
    // aligned_alloc is given a size that is a multiple of the alignment: 100 bytes at alignment 64
    // become (100 + 63) / 64 * 64 = 128. A size of 0 stays 0 here, so the next line asks for one
    // whole alignment unit instead.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// The nothrow forms go through the same counter and turn bad_alloc into the null pointer their
// callers test for. Letting it escape a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) {
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return AllocateAligned(size, a);
}
// free accepts memory from both malloc and aligned_alloc, so all the delete forms, sized or
// aligned, come down to this one call. They must stay matched with the allocating operators above.
// Releases are not counted.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace vellicor {
namespace {

// Accepts each question and keeps only a number, so the prompt itself adds no allocation to the
// count.
class AlwaysYes : public StrongAdjustPrompt {
  public:
    bool AskReduceStrength(const StrongSpotQuestion&) override {
        ++asked;
        return true;
    }
    int asked = 0;
};

// Counts from construction to destruction. The counter is global, so allocations of other threads
// count as well, and a second scope opened inside the first would reset it and then switch
// counting off early. Tests open the scope after their setup, because building the record and its
// tables may allocate.
class CountAllocations {
  public:
    CountAllocations() {
        // Cleared before counting starts, so nothing left over from an earlier test is included.
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    long Count() const { return allocations.load(); }
};

// Fills all three tables with 11 grid points per ink, 11^4 = 14641 nodes each, and turns smoothing
// on so that ApplyDeltas runs the filter as well. The caller still has to choose currentTable.
std::unique_ptr<AdjustWork> PrinterWork(int32_t mode) {
    auto work = test::NewWork();
    work->adjustMode = mode;
    work->applySmoothing = 1;
    for (int32_t table = 0; table < 3; ++table) {
        test::FillTable(work.get(), table, 11, [](int32_t c, int32_t m, int32_t y, int32_t k) {
            return test::PrinterLikeColour(11, c, m, y, k);
        });
    }
    return work;
}

// The control for the tests below: their expected zero means something only if the replaced
// operators are the ones in use and the counter moves.
TEST(NoAllocation, TheCounterSeesAnAllocation) {
    CountAllocations scope;
    // Called directly: a new-expression could be elided by the optimiser.
    void* probe = ::operator new(16);
    // Read before the assertion, so nothing gtest might allocate can enter the number.
    const long seen = scope.Count();
    ::operator delete(probe);
    EXPECT_EQ(seen, 1);
}

TEST(NoAllocation, QuickModeWithSmoothing) {
    auto work = PrinterWork(kModeQuick);
    work->quickHueAngle = 220;
    work->quickLevel = 2.0f;
    work->quickLightnessGamma = 0.7f;
    work->quickChromaBandHigh = work->quickLightBandHigh = 100;
    work->quickChromaBandLow = work->quickLightBandLow = 0;
    work->keepLightness = 1;
    CountAllocations scope;
    for (int32_t table = 0; table < 3; ++table) {
        work->currentTable = table;
        RunQuickAdjustment(work.get());
        ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    }
    EXPECT_EQ(scope.Count(), 0);
}

TEST(NoAllocation, AccurateSecondPassWithSmoothing) {
    auto work = PrinterWork(kModeAccurate);
    AccurateSheetState sheet;
    sheet.accurateUseAdjusted = 1;
    for (size_t i = 0; i < 3; ++i) {
        sheet.accurateTargetMeasured[i] = 1;
        sheet.accuratePrinterMeasured[i] = 1;
        sheet.accurateAdjustedMeasured[i] = 1;
        work->accurateTargetLab[i] = {50.0f + i, 10, -4};
        work->accuratePrinterLab[i] = {48, 6, -1};
        work->accurateAdjustedLab[i] = {49, 8, -3};
    }
    work->accuratePatchCount = 3;
    work->accurateAdjustedCount = 3;
    CountAllocations scope;
    for (int32_t table = 0; table < 3; ++table) {
        work->currentTable = table;
        ASSERT_EQ(AccurateAdjust(work.get(), sheet), 0);
        ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    }
    EXPECT_EQ(scope.Count(), 0);
}

TEST(NoAllocation, SpotSecondPassWithWarningsAndSmoothing) {
    auto work = PrinterWork(kModeSpot);
    SpotSheetState sheet;
    sheet.spotUseAdjusted = 1;
    work->spotCount = 10;
    work->spotAdjustedCount = 10;
    for (int32_t i = 0; i < 10; ++i) {
        SpotEntry& e = work->spotEntries[static_cast<size_t>(i)];
        e.cmyk = {i * 10, 100 - i * 10, (i * 37) % 101, i % 3 * 20};
        const NodeLab at = test::PrinterLikeColour(11, i, 10 - i, (i * 37) % 101 / 10, i % 3 * 2);
        e.printerLab = {at.l * 100.0 / 255, at.a - 128.0, at.b - 128.0};
        e.targetLab = {e.printerLab[0] + 4, e.printerLab[1] + 3, e.printerLab[2] - 4};
        e.adjustedLab = {e.printerLab[0] + 2, e.printerLab[1] + 2, e.printerLab[2] - 1};
    }
    AlwaysYes prompt;
    CountAllocations scope;
    for (int32_t table = 0; table < 3; ++table) {
        work->currentTable = table;
        SpotAdjust(work.get(), sheet, &prompt);
        ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kPlainMean});
    }
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_EQ(prompt.asked, 10);
}

// The workers' records and threads are made before the correction; correcting on them, the
// caller's thread and the workers' alike, allocates nothing.
TEST(NoAllocation, QuickModeOnWorkerThreads) {
    auto work = PrinterWork(kModeQuick);
    work->quickHueAngle = 40;
    work->quickLevel = 3.0f;
    work->quickLightnessGamma = 1.2f;
    work->quickChromaBandHigh = work->quickLightBandHigh = 100;
    work->quickChromaBandLow = work->quickLightBandLow = 0;
    const std::array<int32_t, 3> tables{0, 1, 2};
    TableWorkers workers;
    workers.Prepare(work.get(), tables, 3);
    ASSERT_EQ(workers.Threads(), 3);
    const auto correct = [](AdjustWork* record, int32_t, void*) {
        RunQuickAdjustment(record);
        ApplyDeltas(record, {.smoothing = SmoothingFilter::kWeighted});
    };
    const auto untouched = work->lutSlots[1].clut;
    CountAllocations scope;
    workers.Run(work.get(), tables, correct, nullptr, TableWorkers::Lending::kSlots);
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_NE(work->lutSlots[1].clut, untouched);
}

TEST(NoAllocation, SeventeenPointLutAtoBTablesSizedAtLoad) {
    fixtures::TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLutAtoB;
    options.gridPoints = 17;
    options.shapedOutputCurves = true;
    const std::string path = dir.File("in.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(options)));
    auto work = test::NewWork();
    ASSERT_TRUE(SetPathField(&work->inputPath, path));
    ASSERT_EQ(LoadProfileTables(work.get()), kOk) << work->lastError;
    work->adjustMode = kModeQuick;
    work->applySmoothing = 1;
    work->quickHueAngle = 100;
    work->quickLevel = 1.2f;
    work->quickLightnessGamma = 1.2f;
    work->quickChromaBandHigh = work->quickLightBandHigh = 100;
    work->quickChromaBandLow = work->quickLightBandLow = 0;
    CountAllocations scope;
    for (int32_t table = 0; table < 3; ++table) {
        work->currentTable = table;
        ASSERT_EQ(TableGridPoints(work.get()), 17);
        RunQuickAdjustment(work.get());
        ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    }
    EXPECT_EQ(scope.Count(), 0);
}

// Every mode's first pass (no "Printer(Adjusted)" yet) without smoothing, and quick mode with
// smoothing off: the roads the smoothing tests above do not take.
TEST(NoAllocation, EveryModeWithoutSmoothing) {
    struct Case {
        const char* name;
        int32_t mode;
    };
    for (const Case& c :
         {Case{"quick", kModeQuick}, Case{"accurate", kModeAccurate}, Case{"spot", kModeSpot}}) {
        SCOPED_TRACE(c.name);
        auto work = PrinterWork(c.mode);
        work->applySmoothing = 0;
        work->quickHueAngle = 300;
        work->quickLevel = 2.5f;
        work->quickLightnessGamma = 0.8f;
        work->quickChromaBandHigh = work->quickLightBandHigh = 100;
        work->quickChromaBandLow = work->quickLightBandLow = 0;
        AccurateSheetState accurate;
        for (size_t i = 0; i < 3; ++i) {
            accurate.accurateTargetMeasured[i] = 1;
            accurate.accuratePrinterMeasured[i] = 1;
            work->accurateTargetLab[i] = {40.0f + 10 * i, 6, -8};
            work->accuratePrinterLab[i] = {38.0f + 10 * i, 9, -5};
        }
        work->accuratePatchCount = 3;
        SpotSheetState spot;
        work->spotCount = 4;
        for (int32_t i = 0; i < 4; ++i) {
            SpotEntry& e = work->spotEntries[static_cast<size_t>(i)];
            e.cmyk = {i * 25, 30, 100 - i * 25, i * 10};
            const NodeLab at = test::PrinterLikeColour(11, i * 2, 3, 10 - i * 2, i);
            e.printerLab = {at.l * 100.0 / 255, at.a - 128.0, at.b - 128.0};
            e.targetLab = {e.printerLab[0] - 1, e.printerLab[1] + 2, e.printerLab[2] + 1};
        }
        AlwaysYes prompt;
        std::array<int32_t, 3> statuses{};
        long count = 0;
        {
            CountAllocations scope;
            for (int32_t table = 0; table < 3; ++table) {
                work->currentTable = table;
                int32_t& status = statuses[static_cast<size_t>(table)];
                if (c.mode == kModeQuick) {
                    status = RunQuickAdjustment(work.get());
                } else if (c.mode == kModeAccurate) {
                    status = AccurateAdjust(work.get(), accurate);
                } else {
                    status = SpotAdjust(work.get(), spot, &prompt);
                }
                ApplyDeltas(work.get(), {});
            }
            count = scope.Count();
        }
        EXPECT_EQ(statuses, (std::array<int32_t, 3>{}));
        EXPECT_EQ(count, 0);
    }
}

// A chart of `patches` patches spread over the inks by a fixed walk, each colour drifting by its
// own amount, on 11-point tables.
std::unique_ptr<AdjustWork> ChartWork(size_t patches) {
    auto work = PrinterWork(kModeChart);
    for (size_t i = 0; i < patches; ++i) {
        ChartPatch patch;
        for (size_t axis = 0; axis < 4; ++axis) {
            patch.cmyk[axis] = static_cast<double>((i * (axis * 2 + 3) * 37) % 101);
        }
        patch.targetLab = TableLabAt(work->lutSlots[0], patch.cmyk);
        patch.printerLab = {patch.targetLab[0] - 2.0 + 0.001 * static_cast<double>(i % 7),
                            patch.targetLab[1] * 1.1, patch.targetLab[2] - 1.0};
        work->chartPatches.push_back(patch);
    }
    return work;
}

// Sized for its chart and tables before correcting, the chart correction fits, brings the field
// to the nodes and applies it without one allocation, for a small chart and a large one, with
// the stiffer field of smoothing and without, table after table.
TEST(NoAllocation, ChartModeSizedBeforeCorrecting) {
    for (const size_t patches : {150, 1500}) {
        for (const int32_t smoothing : {0, 1}) {
            SCOPED_TRACE(testing::Message() << patches << " patches, smoothing " << smoothing);
            auto work = ChartWork(patches);
            work->applySmoothing = smoothing;
            SizeChartFit(work.get());
            const auto untouched = work->lutSlots[2].clut;
            long count = 0;
            {
                CountAllocations scope;
                for (int32_t table = 0; table < 3; ++table) {
                    work->currentTable = table;
                    ASSERT_EQ(ChartAdjust(work.get()), 0);
                    ApplyDeltas(work.get(), {.unit = DeltaUnit::kFine});
                }
                count = scope.Count();
            }
            EXPECT_EQ(count, 0);
            EXPECT_NE(work->lutSlots[2].clut, untouched);
        }
    }
}

// A record not sized for its chart still corrects it: the fit grows its memory, and what it
// writes is what a sized record writes.
TEST(NoAllocation, ChartFitGrowsWhereNotSized) {
    auto sized = ChartWork(400);
    auto grown = ChartWork(400);
    SizeChartFit(sized.get());
    ASSERT_EQ(ChartAdjust(sized.get()), 0);
    long count = 0;
    {
        CountAllocations scope;
        ASSERT_EQ(ChartAdjust(grown.get()), 0);
        count = scope.Count();
    }
    EXPECT_GT(count, 0);
    for (int32_t c = 0; c < 11; ++c) {
        for (int32_t m = 0; m < 11; ++m) {
            for (int32_t y = 0; y < 11; ++y) {
                for (int32_t k = 0; k < 11; ++k) {
                    const NodeDelta& a = sized->deltaGrid.At(c, m, y, k);
                    const NodeDelta& b = grown->deltaGrid.At(c, m, y, k);
                    ASSERT_EQ(std::tie(a.dL, a.da, a.db), std::tie(b.dL, b.da, b.db));
                }
            }
        }
    }
}

// The chart correction on worker threads: the workers' records carry the sized workspace.
TEST(NoAllocation, ChartModeOnWorkerThreads) {
    auto work = ChartWork(600);
    SizeChartFit(work.get());
    const std::array<int32_t, 3> tables{0, 1, 2};
    TableWorkers workers;
    workers.Prepare(work.get(), tables, 3);
    ASSERT_EQ(workers.Threads(), 3);
    const auto correct = [](AdjustWork* record, int32_t, void*) {
        if (ChartAdjust(record) != 0) {
            throw std::runtime_error("chart correction rejected");
        }
        ApplyDeltas(record, {.unit = DeltaUnit::kFine});
    };
    const auto untouched = work->lutSlots[1].clut;
    CountAllocations scope;
    workers.Run(work.get(), tables, correct, nullptr, TableWorkers::Lending::kSlots);
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_NE(work->lutSlots[1].clut, untouched);
}

// The profile at `path` loaded and corrected (quick mode, every table of its own), its working
// profile made its own as telling the tables makes it: what the B2A tables follow.
std::unique_ptr<AdjustWork> CorrectedForFollowing(const std::string& path) {
    auto work = test::NewWork();
    EXPECT_TRUE(SetPathField(&work->inputPath, path));
    EXPECT_EQ(LoadProfileTables(work.get()), kOk) << work->lastError;
    work->adjustMode = kModeQuick;
    work->quickHueAngle = 40;
    work->quickLevel = 2.0f;
    work->quickLightnessGamma = 0.9f;
    work->quickChromaBandHigh = work->quickLightBandHigh = 100;
    work->quickChromaBandLow = work->quickLightBandLow = 0;
    for (int32_t table = 0; table < kTableCount; ++table) {
        if (work->lutSlots[static_cast<size_t>(table)].sharedWith >= 0) {
            continue;
        }
        work->currentTable = table;
        EXPECT_EQ(RunQuickAdjustment(work.get()), 0);
        ApplyDeltas(work.get(), {});
    }
    EXPECT_EQ(IccOwnData(&work->workProfile), kOk);
    return work;
}

// Follows the B2A tables of the corrected `work`, sized before; how many allocations following
// made.
long FollowingAllocations(AdjustWork* work, B2AFollowResult* result) {
    B2AFollowWorkspace space;
    SizeB2AFollow(*work, &space);
    CountAllocations scope;
    EXPECT_EQ(FollowB2ATables(work, &space, result), 0) << work->lastError;
    return scope.Count();
}

// Read and sized before it starts, following rebuilds every B2A table of each type, and one that
// shares its data, without one allocation.
TEST(NoAllocation, B2AFollowingOnEveryTableType) {
    struct Case {
        const char* name;
        fixtures::TableType type;
        bool shaped;
        bool shareB2A2;
    };
    for (const Case& c :
         {Case{"lut8", fixtures::TableType::kLut8, false, false},
          Case{"lut16, shaped curves", fixtures::TableType::kLut16, true, false},
          Case{"lutAtoB, shared B2A2", fixtures::TableType::kLutAtoB, true, true}}) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        fixtures::GeneratorOptions options;
        options.tableType = c.type;
        options.gridPoints = 9;
        options.b2aGridPoints = 9;
        options.shapedInputCurves = c.shaped;
        options.shapedOutputCurves = c.shaped;
        options.shareB2A2WithB2A0 = c.shareB2A2;
        const std::string path = dir.File("in.icc");
        ASSERT_TRUE(fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(options)));
        auto work = CorrectedForFollowing(path);
        B2AFollowResult result;
        EXPECT_EQ(FollowingAllocations(work.get(), &result), 0);
        for (size_t table = 0; table < result.size(); ++table) {
            EXPECT_TRUE(result[table].followed) << table << ": " << result[table].reason;
            EXPECT_GT(result[table].nodesChanged, 0) << table;
        }
        EXPECT_EQ(result[2].sharedWith, c.shareB2A2 ? 0 : -1);
    }
}

// A real printer profile's B2A tables, read from its installed path.
TEST(NoAllocation, B2AFollowingOnARealProfile) {
    const std::string path = "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path << " is not installed";
    }
    auto work = CorrectedForFollowing(path);
    B2AFollowResult result;
    EXPECT_EQ(FollowingAllocations(work.get(), &result), 0);
    for (size_t table = 0; table < result.size(); ++table) {
        EXPECT_TRUE(result[table].followed) << table << ": " << result[table].reason;
    }
}

}  // namespace
}  // namespace vellicor
