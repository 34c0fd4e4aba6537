#include "engine/TableWorkers.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <utility>

namespace vellicor {
namespace {

// Below this many nodes over the distinct tables, a table is corrected in a few milliseconds:
// less than a thread and its record cost to set up.
constexpr size_t kParallelNodes = 500000;
// A chart correction fits its field for each table on the same coarse grid whatever the table's
// size, in about 8 us per patch: from this many patches a table's fit outlasts a worker's set-up
// (under 2 ms), however small the table.
constexpr size_t kParallelChartPatches = 300;
// Delta grids together this small take less than the process's own start-up memory: a thread
// for each table costs nothing worth counting against the profile's size.
constexpr size_t kAffordableGrids = size_t{4} << 20;

size_t NodesOf(const LutSlot& slot) {
    const size_t n = static_cast<size_t>(slot.gridPoints);
    return n * n * n * n;
}

bool HoldsNodes(const LutSlot& slot) {
    return slot.gridPoints > 0 && slot.sharedWith < 0;
}

// The processors this process may run on, which `taskset` or a container's CPU set can make
// fewer than the machine has: more threads than these only take turns.
int32_t Cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        return std::max(1, CPU_COUNT(&allowed));
    }
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Gives `record` everything of `work` but its profiles, slots and grids, which stay the
// record's own: a large profile is not copied to make a worker.
void CopySettings(AdjustWork* work, AdjustWork* record) {
    struct SetAside {
        IccProfile workProfile;
        IccProfile sourceProfile;
        std::array<LutSlot, kLutSlotCount> lutSlots;
        DeltaGrid deltaGrid;
        std::vector<int32_t> smoothingScratch;
    };
    const auto take = [](AdjustWork* from, SetAside* into) {
        into->workProfile = std::move(from->workProfile);
        into->sourceProfile = std::move(from->sourceProfile);
        into->lutSlots = std::move(from->lutSlots);
        into->deltaGrid = std::move(from->deltaGrid);
        into->smoothingScratch = std::move(from->smoothingScratch);
    };
    const auto give = [](SetAside* from, AdjustWork* into) {
        into->workProfile = std::move(from->workProfile);
        into->sourceProfile = std::move(from->sourceProfile);
        into->lutSlots = std::move(from->lutSlots);
        into->deltaGrid = std::move(from->deltaGrid);
        into->smoothingScratch = std::move(from->smoothingScratch);
    };
    // Made before anything is moved: making them allocates (fresh slots), moving does not.
    auto caller = std::make_unique<SetAside>();
    auto own = std::make_unique<SetAside>();
    take(work, caller.get());
    take(record, own.get());
    try {
        *record = *work;
    } catch (...) {
        give(caller.get(), work);
        give(own.get(), record);
        throw;
    }
    give(caller.get(), work);
    give(own.get(), record);
}

}  // namespace

int32_t TableThreads(const AdjustWork& work) {
    int32_t tables = 0;
    size_t nodes = 0;
    for (int32_t table = 0; table < kTableCount; ++table) {
        const LutSlot& slot = work.lutSlots[static_cast<size_t>(table)];
        if (HoldsNodes(slot)) {
            ++tables;
            nodes += NodesOf(slot);
        }
    }
    const bool longFits =
        work.adjustMode == kModeChart && work.chartPatches.size() >= kParallelChartPatches;
    if (tables < 2 || (nodes < kParallelNodes && !longFits)) {
        return 1;
    }
    return std::min(tables, Cores());
}

int32_t CorrectionThreads(const AdjustWork& work) {
    const int32_t threads = TableThreads(work);
    size_t values = 0;
    size_t largestGrid = 0;
    for (int32_t table = 0; table < kTableCount; ++table) {
        const LutSlot& slot = work.lutSlots[static_cast<size_t>(table)];
        if (HoldsNodes(slot)) {
            values += NodesOf(slot) * 3 * static_cast<size_t>(slot.valueBytes);
            largestGrid = std::max(largestGrid, NodesOf(slot) * sizeof(NodeDelta));
        }
    }
    if (largestGrid * static_cast<size_t>(threads) <= kAffordableGrids) {
        return threads;
    }
    const size_t grids = values / largestGrid;
    return std::clamp(static_cast<int32_t>(std::min<size_t>(grids, kTableCount)), 1, threads);
}

void TableWorkers::ForgetGrids() {
    for (Worker& worker : workers_) {
        if (worker.record) {
            worker.record->deltaGrid.Forget();
        }
    }
}

TableWorkers::~TableWorkers() {
    Stop();
}

void TableWorkers::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) {
            worker.thread.join();
        }
    }
    workers_.clear();
    stopping_ = false;
}

void TableWorkers::Prepare(AdjustWork* work, std::span<const int32_t> tables, int32_t threads,
                           Lending lending) {
    Stop();
    const int32_t extra = std::min({threads, kTableCount, static_cast<int32_t>(tables.size())}) - 1;
    if (extra <= 0) {
        return;
    }
    // Worker i takes tables i, i + threads, ... of the list: its grid and smoothing space are
    // sized for the largest of those alone.
    const size_t stride = static_cast<size_t>(extra) + 1;
    const auto largestFor = [&](size_t worker) {
        int32_t largest = 0;
        for (size_t i = worker; i < tables.size(); i += stride) {
            const int32_t table = tables[i];
            if (table >= 0 && table < kLutSlotCount) {
                const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
                if (HoldsNodes(slot)) {
                    largest = std::max(largest, slot.gridPoints);
                }
            }
        }
        return largest;
    };
    try {
        workers_.reserve(static_cast<size_t>(extra));
        for (int32_t i = 0; i < extra; ++i) {
            if (lending == Lending::kNone) {
                workers_.push_back(Worker{nullptr, std::thread()});
                continue;
            }
            auto record = std::make_unique<AdjustWork>();
            CopySettings(work, record.get());
            const int32_t largest = largestFor(static_cast<size_t>(i) + 1);
            const size_t n = static_cast<size_t>(largest);
            record->deltaGrid.Reserve(largest);
            std::vector<int32_t>(kSmoothingArrays * n * n * n).swap(record->smoothingScratch);
            workers_.push_back(Worker{std::move(record), std::thread()});
        }
    } catch (const std::bad_alloc&) {
        // As many workers as there was memory for.
    }
    for (size_t i = 0; i < workers_.size(); ++i) {
        try {
            workers_[i].thread = std::thread(&TableWorkers::Loop, this, i + 1, generation_);
        } catch (const std::exception&) {
            // No thread for it: the workers that have one are all there are.
            workers_.resize(i);
            break;
        }
    }
}

void TableWorkers::Loop(size_t index, uint64_t seen) {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) {
                return;
            }
            seen = generation_;
        }
        RunShare(index);
        {
            const std::lock_guard lock(mutex_);
            if (--pending_ == 0) {
                done_.notify_all();
            }
        }
    }
}

void TableWorkers::RunShare(size_t index) {
    const size_t threads = workers_.size() + 1;
    for (size_t i = index; i < tables_.size(); i += threads) {
        const int32_t table = tables_[i];
        AdjustWork* record = work_;
        if (index > 0 && lending_ == Lending::kSlots && workers_[index - 1].record) {
            record = workers_[index - 1].record.get();
        }
        const bool lend = record != work_;
        LutSlot& slot = work_->lutSlots[static_cast<size_t>(table)];
        if (lend) {
            std::swap(record->lutSlots[static_cast<size_t>(table)], slot);
            record->currentTable = table;
        } else if (lending_ == Lending::kSlots && index == 0) {
            work_->currentTable = table;
        }
        try {
            task_(record, table, context_);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
        }
        if (lend) {
            std::swap(record->lutSlots[static_cast<size_t>(table)], slot);
        }
    }
}

void TableWorkers::Run(AdjustWork* work, std::span<const int32_t> tables, Task task, void* context,
                       Lending lending) {
    {
        const std::lock_guard lock(mutex_);
        work_ = work;
        tables_ = tables;
        task_ = task;
        context_ = context;
        lending_ = lending;
        failure_ = nullptr;
        pending_ = workers_.size();
        ++generation_;
    }
    wake_.notify_all();
    RunShare(0);
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace vellicor
