#include "work/AdjustWork.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace vellicor {

int32_t InitAdjustWork(AdjustWork* work) {
    work->keepPaperWhite = 1;
    work->keepLightness = 0;
    work->applySmoothing = 0;
    work->followB2A = 0;
    work->adjustMode = kModeQuick;
    work->accuratePatchCount = 0;
    work->accurateTargetCount = 0;
    work->accuratePrinterCount = 0;
    work->accurateAdjustedCount = 0;
    work->spotCount = 0;
    work->spotTargetCount = 0;
    work->spotPrinterCount = 0;
    work->spotAdjustedCount = 0;
    work->chartPatches.clear();
    work->clampedNodes = 0;
    work->chartFit = ChartFitParameters{};
    work->chartMeasured.clear();
    work->chartAim = 0;
    work->chartPapers = {};
    work->chartProofer.clear();
    work->chartOutOfReach = 0;
    work->chartPatchNames.clear();
    work->chartRepeatNoise = 0;
    work->chartRepeatedPatches = 0;
    return 0;
}

namespace {

size_t FourthPower(int32_t points) {
    const size_t p = static_cast<size_t>(points);
    return p * p * p * p;
}

}  // namespace

void DeltaGrid::Free::operator()(NodeDelta* nodes) const {
    ::munmap(nodes, bytes);
}

std::unique_ptr<NodeDelta[], DeltaGrid::Free> DeltaGrid::Zeroed(size_t nodes) {
    static_assert(std::is_trivially_copyable_v<NodeDelta> && std::is_aggregate_v<NodeDelta>,
                  "zero pages must be NodeDelta{} and the block an array of them");
    if (nodes > SIZE_MAX / sizeof(NodeDelta)) {
        throw std::bad_alloc();
    }
    const size_t bytes = std::max<size_t>(nodes, 1) * sizeof(NodeDelta);
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return std::unique_ptr<NodeDelta[], Free>(static_cast<NodeDelta*>(block), Free{bytes});
}

namespace {

// A block just zeroed reads the same once its whole pages are dropped: private anonymous pages
// read as zeros again, and are given back to the system until they are next written. A large
// table's smoothing space is then held only by a correction that smooths.
void DropZeroPages(std::span<int32_t> zeros) {
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<uintptr_t>(zeros.data());
    const uintptr_t begin = (at + page - 1) / page * page;
    const uintptr_t end = (at + zeros.size_bytes()) / page * page;
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
}

// Below this, dropping and faulting the pages in again costs more than holding them.
constexpr size_t kDroppedScratchBytes = size_t{1} << 20;

}  // namespace

void DeltaGrid::Forget() {
    if (nodes_) {
        // Private anonymous pages read as zeros again once dropped.
        ::madvise(nodes_.get(), nodes_.get_deleter().bytes, MADV_DONTNEED);
    }
}

DeltaGrid::DeltaGrid(const DeltaGrid& other) : points_(other.nodes_ ? other.points_ : 0) {
    if (points_ > 0) {
        const size_t nodes = FourthPower(static_cast<int32_t>(points_));
        nodes_ = Zeroed(nodes);
        std::copy_n(other.nodes_.get(), nodes, nodes_.get());
    }
}

DeltaGrid& DeltaGrid::operator=(const DeltaGrid& other) {
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this grid as it was. The second
        // assignment is the move, not a recursion.
        DeltaGrid copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void DeltaGrid::Reserve(int32_t points) {
    if (points <= 0 || (static_cast<size_t>(points) <= points_ && nodes_)) {
        return;
    }
    // The old grid goes first, so that the two are never held at once.
    nodes_.reset();
    points_ = 0;
    nodes_ = Zeroed(FourthPower(points));
    points_ = static_cast<size_t>(points);
}

void SetIdentityInputTables(LutSlot* slot) {
    for (auto& table : slot->inputTables) {
        table.resize(kInputTableEntries);
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<uint16_t>(i);
        }
    }
    slot->inputTableMax = kInputTableEntries - 1;
}

bool SizeTableSlot(AdjustWork* work, int table, int32_t gridPoints, int32_t valueBytes) {
    if (table < 0 || table >= kLutSlotCount || gridPoints < 1 || gridPoints > 255 ||
        (valueBytes != 1 && valueBytes != 2)) {
        return false;
    }
    LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
    const size_t nodes = FourthPower(gridPoints);
    try {
        // A slot that held a table as large keeps its memory: no page is faulted in again.
        slot.clut.assign(nodes * 3 * static_cast<size_t>(valueBytes), 0);
        work->deltaGrid.Reserve(gridPoints);
        const size_t sliceNodes = nodes / static_cast<size_t>(gridPoints);
        if (work->smoothingScratch.size() < kSmoothingArrays * sliceNodes) {
            std::vector<int32_t>(kSmoothingArrays * sliceNodes).swap(work->smoothingScratch);
            if (work->smoothingScratch.size() * sizeof(int32_t) >= kDroppedScratchBytes) {
                DropZeroPages(work->smoothingScratch);
            }
        }
    } catch (const std::exception&) {
        std::vector<uint8_t>().swap(slot.clut);
        slot.gridPoints = 0;
        return false;
    }
    slot.inputChannels = 4;
    slot.outputChannels = 3;
    slot.gridPoints = gridPoints;
    slot.valueBytes = valueBytes;
    slot.sharedWith = -1;
    // The whole encoding until the loader narrows it; L never beyond 100.
    const int32_t scale = valueBytes == 2 ? 256 : 1;
    slot.valueMin = {0, 0, 0};
    slot.valueMax = {255 * scale, valueBytes == 2 ? 0xFFFF : 255, valueBytes == 2 ? 0xFFFF : 255};
    return true;
}

bool SetPathField(std::array<char, kPathCapacity>* field, std::string_view path) {
    field->fill('\0');
    // A length of 255 fits and 256 does not, leaving room for the terminating zero. A zero inside
    // the path would cut it short for a reader of the field.
    if (path.size() >= field->size() || path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::copy(path.begin(), path.end(), field->begin());
    return true;
}

}  // namespace vellicor
