#pragma once
// The distinct tables of a profile are corrected independently of one another, so a large
// profile's tables can be corrected side by side on the machine's cores. A small pool: the
// caller's thread and a few more, each extra thread with a record of its own that holds the
// caller's settings and grids sized for the largest table it is given. A table corrected there is
// lent to that record for the time of its correction, so the results are those of correcting it in
// the caller's record, bit for bit.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "work/AdjustWork.h"

namespace vellicor {

// Threads worth giving a pass over the record's loaded tables that holds nothing of its own per
// table: 1 (no thread) when fewer than two distinct tables are loaded or their work (their
// nodes, or in chart mode a chart of a few hundred patches to fit for each) is too little to
// repay starting a thread; otherwise one per distinct table, never more than the processors
// this process may run on.
int32_t TableThreads(const AdjustWork& work);
// Threads worth giving the correction of the record's loaded tables: as TableThreads, but no
// more than the memory allows. Each thread holds a delta grid of 12 bytes a node of its table,
// twice what a 16-bit table's values take: where the grids are larger than the process's own
// start-up memory, together they may hold no more than the slots' node values do, so that the
// correction's peak stays within about three times the profile (the profile once, its tables'
// values once, and the grids).
int32_t CorrectionThreads(const AdjustWork& work);

class TableWorkers {
  public:
    // One table's work on one record: `record` is the caller's record or a worker's, whose
    // `currentTable` is `table`.
    using Task = void (*)(AdjustWork* record, int32_t table, void* context);

    TableWorkers() = default;
    ~TableWorkers();
    TableWorkers(const TableWorkers&) = delete;
    TableWorkers& operator=(const TableWorkers&) = delete;

    // Whether Run lends each table's slot to the record the table is worked on.
    enum class Lending { kSlots, kNone };

    // Readies `threads` - 1 threads beside the caller's (at most one per table of `tables`),
    // with kSlots each with a record holding `work`'s settings, and deltaGrid and smoothing
    // space for the largest of the tables it will be given when Run is given the same `tables`
    // (with kNone the threads alone, for runs that lend nothing). The settings are those of the
    // moment: prepare again after changing them. Allocates; when the memory or a thread cannot
    // be had, fewer are readied (at worst none: Run then works on the caller's thread alone).
    void Prepare(AdjustWork* work, std::span<const int32_t> tables, int32_t threads,
                 Lending lending = Lending::kSlots);
    // The threads Run works on, the caller's included.
    int32_t Threads() const { return static_cast<int32_t>(workers_.size()) + 1; }
    // Gives the workers' delta grids' pages back (DeltaGrid::Forget) once the correction is
    // done with them; they are given fresh zero pages when they are written again.
    void ForgetGrids();

    // Runs `task` once for each of `tables` and returns when all are done: table i of the list
    // on thread i modulo Threads(), the caller's thread with `work` itself. With kSlots a
    // worker's record holds the table's slot while its task runs; with kNone every task is
    // given `work` (each task then touches only its own table); workers prepared with kNone
    // are run as with kNone. An exception a task throws is
    // thrown here once all are done. Allocates nothing.
    void Run(AdjustWork* work, std::span<const int32_t> tables, Task task, void* context,
             Lending lending);

  private:
    struct Worker {
        std::unique_ptr<AdjustWork> record;
        std::thread thread;
    };

    // Thread `index` (from 1), waiting for runs after the run `seen`.
    void Loop(size_t index, uint64_t seen);
    // The tables of the current run that thread `index` (0: the caller's) works on.
    void RunShare(size_t index);
    void Stop();

    std::vector<Worker> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    uint64_t generation_ = 0;
    size_t pending_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    // The current run.
    AdjustWork* work_ = nullptr;
    std::span<const int32_t> tables_;
    Task task_ = nullptr;
    void* context_ = nullptr;
    Lending lending_ = Lending::kNone;
};

}  // namespace vellicor
