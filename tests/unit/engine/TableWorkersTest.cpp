// The tables corrected side by side must come out exactly as corrected one after another, in
// every mode that may run on workers, and a worker's failure must leave the record whole.

#include "engine/TableWorkers.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

#include "EngineTestSupport.h"
#include "engine/AccurateAdjust.h"
#include "engine/ChartAdjust.h"
#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"

namespace vellicor {
namespace {

constexpr std::array<int32_t, 3> kAllTables{0, 1, 2};

using GridSizes = std::array<int32_t, 3>;

// Three distinct printer-like tables of `sizes` points, each shifted differently, so that a
// table corrected on the wrong record or with another's grid shows.
std::unique_ptr<AdjustWork> ThreeTables(int32_t mode, const GridSizes& sizes) {
    auto work = test::NewWork();
    work->adjustMode = mode;
    work->applySmoothing = 1;
    for (int32_t table = 0; table < 3; ++table) {
        const int32_t n = sizes[static_cast<size_t>(table)];
        EXPECT_TRUE(SizeTableSlot(work.get(), table, n, 1));
        test::FillTable(work.get(), table, n, [=](int32_t c, int32_t m, int32_t y, int32_t k) {
            NodeLab lab = test::PrinterLikeColour(n, c, m, y, k);
            lab.a = std::clamp(lab.a + 5 * table - 5, 0, 255);
            lab.l = std::clamp(lab.l - 3 * table, 0, 255);
            return lab;
        });
    }
    return work;
}

void SetQuick(AdjustWork* work) {
    work->quickHueAngle = 220;
    work->quickLevel = 2.0f;
    work->quickLightnessGamma = 0.7f;
    work->quickChromaBandHigh = work->quickLightBandHigh = 100;
    work->quickChromaBandLow = work->quickLightBandLow = 30;
}

// Fills three patches and sets both counts to match. AccurateSheet has to flag the same three as
// measured, so a change in the number of patches must be made in both places.
void SetAccurate(AdjustWork* work) {
    for (size_t i = 0; i < 3; ++i) {
        work->accurateTargetLab[i] = {50.0f + i, 10, -4};
        work->accuratePrinterLab[i] = {48, 6, -1};
        work->accurateAdjustedLab[i] = {49, 8, -3};
    }
    work->accuratePatchCount = 3;
    work->accurateAdjustedCount = 3;
}

AccurateSheetState AccurateSheet() {
    AccurateSheetState sheet;
    sheet.accurateUseAdjusted = 1;
    for (size_t i = 0; i < 3; ++i) {
        sheet.accurateTargetMeasured[i] = 1;
        sheet.accuratePrinterMeasured[i] = 1;
        sheet.accurateAdjustedMeasured[i] = 1;
    }
    return sheet;
}

// Spreads 40 patches over the ink space without a random generator, so the serial and the parallel
// record get identical charts. For i = 3 the inks are C 10, M 58, Y 11 and K 39. Every third patch
// asks for b* +9 instead of +1, which makes the wanted change uneven across the chart.
void SetChart(AdjustWork* work) {
    for (int32_t i = 0; i < 40; ++i) {
        ChartPatch patch;
        patch.cmyk = {static_cast<double>(i * 37 % 101), static_cast<double>(i * 53 % 101),
                      static_cast<double>(i * 71 % 101), static_cast<double>(i * 13 % 61)};
        patch.printerLab = {90.0 - i, -10.0 + i % 7, 5.0 - i % 5};
        patch.targetLab = {patch.printerLab[0] + 1.5, patch.printerLab[1] - 2.0,
                           patch.printerLab[2] + (i % 3 == 0 ? 9.0 : 1.0)};
        work->chartPatches.push_back(patch);
    }
}

struct Correction {
    const char* name;
    int32_t mode;
    std::function<void(AdjustWork*)> settings;
};

// Kept at namespace scope because the context pointer of a task already carries the Outcome. It is
// const, so tasks on several threads can read it at once.
const AccurateSheetState kSheet = AccurateSheet();

const Correction kCorrections[] = {
    {"quick", kModeQuick, SetQuick},
    {"accurate", kModeAccurate, SetAccurate},
    {"chart", kModeChart, SetChart},
};

// What a task records of one table's correction.
struct Outcome {
    std::array<int32_t, 3> status{};
    std::array<int32_t, 3> clamped{};
};

void Correct(AdjustWork* record, int32_t table, void* context) {
    auto* outcome = static_cast<Outcome*>(context);
    int32_t status = 0;
    // Quick mode and accurate mode's second pass smooth with the weighted filter.
    DeltaRules rules{.smoothing = SmoothingFilter::kWeighted};
    switch (record->adjustMode) {
        case kModeQuick:
            status = RunQuickAdjustment(record);
            break;
        case kModeAccurate:
            status = AccurateAdjust(record, kSheet);
            break;
        default:
            status = ChartAdjust(record);
            rules = {.unit = DeltaUnit::kFine};
            break;
    }
    ApplyDeltas(record, rules);
    outcome->status[static_cast<size_t>(table)] = status;
    outcome->clamped[static_cast<size_t>(table)] = record->clampedNodes;
}

// Each worker's grid is sized for the tables it is given alone: tables of several sizes, the
// largest on a worker and a smaller one on the caller's thread, show a grid sized for the
// wrong table as a table left uncorrected.
TEST(TableWorkers, TablesCorrectedSideBySideMatchThoseCorrectedOneByOne) {
    for (const GridSizes& sizes : {GridSizes{13, 13, 13}, GridSizes{5, 13, 9}}) {
        for (const Correction& correction : kCorrections) {
            SCOPED_TRACE(::testing::Message() << correction.name << " " << sizes[0] << "/"
                                              << sizes[1] << "/" << sizes[2]);
            auto serial = ThreeTables(correction.mode, sizes);
            auto parallel = ThreeTables(correction.mode, sizes);
            correction.settings(serial.get());
            correction.settings(parallel.get());

            Outcome one;
            for (const int32_t table : kAllTables) {
                serial->currentTable = table;
                Correct(serial.get(), table, &one);
            }
            Outcome side;
            TableWorkers workers;
            workers.Prepare(parallel.get(), kAllTables, 3);
            EXPECT_EQ(workers.Threads(), 3);
            workers.Run(parallel.get(), kAllTables, Correct, &side, TableWorkers::Lending::kSlots);

            for (const size_t t : {0u, 1u, 2u}) {
                EXPECT_EQ(parallel->lutSlots[t].clut, serial->lutSlots[t].clut) << "table " << t;
                EXPECT_EQ(side.status[t], one.status[t]) << "table " << t;
                EXPECT_EQ(side.clamped[t], one.clamped[t]) << "table " << t;
            }
            // The corrections did something, so equal tables mean equal work.
            for (const size_t t : {0u, 1u, 2u}) {
                EXPECT_NE(serial->lutSlots[t].clut,
                          ThreeTables(correction.mode, sizes)->lutSlots[t].clut)
                    << "table " << t;
            }
        }
    }
}

TEST(TableWorkers, AFailingTaskIsReportedAndItsTableReturned) {
    auto work = ThreeTables(kModeQuick, {5, 5, 5});
    const auto before = work->lutSlots;
    TableWorkers workers;
    workers.Prepare(work.get(), kAllTables, 3);
    const auto failOnOne = [](AdjustWork* record, int32_t table, void*) {
        record->lutSlots[static_cast<size_t>(table)].clut[0] ^= 1;
        if (table == 1) {
            throw std::runtime_error("table 1 failed");
        }
        record->lutSlots[static_cast<size_t>(table)].clut[0] ^= 1;
    };
    EXPECT_THROW(
        workers.Run(work.get(), kAllTables, failOnOne, nullptr, TableWorkers::Lending::kSlots),
        std::runtime_error);
    // Every slot is back in the record, table 1 with the change its task made before failing.
    EXPECT_EQ(work->lutSlots[0].clut, before[0].clut);
    EXPECT_NE(work->lutSlots[1].clut, before[1].clut);
    EXPECT_EQ(work->lutSlots[2].clut, before[2].clut);
    // The pool still works after a failure.
    Outcome outcome;
    EXPECT_NO_THROW(
        workers.Run(work.get(), kAllTables, Correct, &outcome, TableWorkers::Lending::kSlots));
}

// The processors this test process may run on, as `taskset` or a CPU set leaves them.
int32_t AllowedProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    EXPECT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    return CPU_COUNT(&allowed);
}

std::unique_ptr<AdjustWork> TablesOf(int32_t grid, bool shared, int32_t mode = kModeQuick,
                                     size_t patches = 0) {
    auto work = test::NewWork();
    work->adjustMode = mode;
    work->chartPatches.resize(patches);
    for (int table = 0; table < 3; ++table) {
        EXPECT_TRUE(SizeTableSlot(work.get(), table, grid, 2));
        if (shared && table > 0) {
            work->lutSlots[static_cast<size_t>(table)].sharedWith = 0;
        }
    }
    return work;
}

TEST(TableWorkers, ThreadsOnlyForSeveralLargeDistinctTables) {
    const int32_t cores = AllowedProcessors();
    struct Case {
        const char* name;
        int32_t grid;
        bool shared;  // tables 1 and 2 share table 0's data
        int32_t threads;
        int32_t mode = kModeQuick;
        size_t patches = 0;
    };
    const Case cases[] = {
        {"three small tables", 11, false, 1},
        {"three 27-point tables", 27, false, std::min(3, cores)},
        {"one 27-point table shared by all three", 27, true, 1},
        // Each table's chart fit costs the same whatever its size.
        {"three small tables, a chart of 1500 patches", 11, false, std::min(3, cores), kModeChart,
         1500},
        {"three small tables, a chart of 100 patches", 11, false, 1, kModeChart, 100},
        {"one small table shared by all three, a large chart", 11, true, 1, kModeChart, 1500},
        {"three small tables, patches left from chart mode", 11, false, 1, kModeQuick, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableThreads(*TablesOf(c.grid, c.shared, c.mode, c.patches)), c.threads);
    }
}

// A thread's delta grid holds 12 bytes a node, twice a 16-bit table's values: a second grid
// beside three such tables would take the correction past three times the profile, so the
// correction keeps to one thread where a pass that holds nothing per table takes three.
TEST(TableWorkers, CorrectionThreadsHoldNoMoreGridsThanTheTablesValues) {
    const auto work = TablesOf(27, false);
    EXPECT_EQ(TableThreads(*work), std::min(3, AllowedProcessors()));
    EXPECT_EQ(CorrectionThreads(*work), 1);
    EXPECT_EQ(CorrectionThreads(*TablesOf(11, false)), 1);
    // Small tables' grids are cheap: a large chart's fits still run side by side.
    EXPECT_EQ(CorrectionThreads(*TablesOf(11, false, kModeChart, 1500)),
              std::min(3, AllowedProcessors()));
}

// A process held to fewer processors than the machine has (taskset, a container's CPU set)
// starts no more threads than it may run at once.
TEST(TableWorkers, NoMoreThreadsThanTheProcessorsAllowed) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(before), &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    const int32_t threads = TableThreads(*TablesOf(27, false));
    ASSERT_EQ(::sched_setaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(threads, 1);
}

}  // namespace
}  // namespace vellicor
