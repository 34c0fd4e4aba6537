#pragma once
// The adjustment work record: all state of one profile adjustment. It lives in the
// application's one session, on the heap (it is several megabytes); tests allocate theirs
// on the heap too. Every core operation receives a pointer to it.

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "icc/IccProfile.h"
#include "work/ChartFitParameters.h"
#include "work/ChartFitWorkspace.h"

namespace vellicor {

class NodeCodec;

inline constexpr int32_t kModeAccurate = 1;
inline constexpr int32_t kModeQuick = 2;
inline constexpr int32_t kModeSpot = 4;
inline constexpr int32_t kModeChart = 8;

// Sizes of a small 8-bit table, the largest whose CLUT smoothing filters as a whole. A fresh
// slot holds no nodes: a load sizes its CLUT and the working spaces to what its tables need.
inline constexpr int kMaxGridPoints = 11;       // grid points per axis of a small table
inline constexpr int kClutCapacity = 45764;     // bytes of a small table's CLUT
inline constexpr int kInputTableEntries = 256;  // entries of a fresh slot's input curves
// The largest grid a table may have, whatever its file holds: 128 points per axis are 268
// million nodes, the most that 32-bit node offsets walk.
inline constexpr int kLargestGridPoints = 128;
inline constexpr int kMeasurementRows = 256;  // rows of each measurement array
inline constexpr int kLutSlotCount = 6;       // slots 0..2 are used
inline constexpr int kTableCount = 3;         // A2B0, A2B1, A2B2
// Path fields, terminating zero included: as long as Linux allows a path to be.
inline constexpr int kPathCapacity = PATH_MAX;

// A node's correction per channel: in node units, in fine steps (kFineDeltaScale per node
// unit, up to 255 x 256 either way) or, while smoothing the change alone, in a 16-bit table's
// stored units (up to 65,535 either way): more than 16 bits, so 32 bits each and no more.
struct NodeDelta {
    int32_t dL = 0;
    int32_t da = 0;
    int32_t db = 0;
};
static_assert(sizeof(NodeDelta) == 12, "a large table's deltas are most of the record's memory");

struct LutSlot {
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    int32_t gridPoints = 0;
    // The node colours in CLUT order, in the engine's units: `valueBytes` 1 holds the 8-bit
    // Lab encoding (L 0..255, a and b + 128), for a lut8 table with identity output tables
    // exactly its file bytes; `valueBytes` 2 holds big-endian values 256 times finer, for
    // tables of 16-bit precision. Sized at load (SizeTableSlot); a fresh slot holds none, for
    // zeroing room for tables that a profile may not have costs every run its pages. Once a
    // correction's table is written into workProfile and told, Choose Profile empties it too
    // (unless asked to keep it, or the B2A tables follow): the table is then its codes there,
    // marked in storedTables, and storing keeps them.
    std::vector<uint8_t> clut;
    int32_t valueBytes = 1;
    // What the table can encode, per node channel, in the units of `clut`: a change is
    // clamped to it.
    std::array<int32_t, 3> valueMin{0, 0, 0};
    std::array<int32_t, 3> valueMax{255, 255, 255};
    // The table's input curves, one per input channel, sampled evenly over the input range
    // with outputs 0..inputTableMax (lut8: 256 entries of 0..255): spot colours are placed
    // on the grid through them.
    std::array<std::vector<uint16_t>, 4> inputTables{
        std::vector<uint16_t>(kInputTableEntries), std::vector<uint16_t>(kInputTableEntries),
        std::vector<uint16_t>(kInputTableEntries), std::vector<uint16_t>(kInputTableEntries)};
    int32_t inputTableMax = 255;
    // -1, or the index of an earlier table whose tag data this one shares: the table is
    // corrected (and written) there once, and the slot holds no nodes of its own.
    int32_t sharedWith = -1;
    // True for a small 8-bit table whose nodes are its file's bytes (lut8, at most
    // kMaxGridPoints points, identity output tables): smoothing filters the corrected table
    // itself. Any other table's curvature (paper corner, solids, dark end) is its data, so
    // smoothing filters only the change the correction made.
    bool smoothWholeTable = true;
};

// Fills the input curves of a slot with the 8-bit identity (a table without shaping).
void SetIdentityInputTables(LutSlot* slot);

struct SpotEntry {
    std::array<double, 3> targetLab{};
    std::array<double, 3> printerLab{};
    std::array<double, 3> adjustedLab{};
    std::array<double, 3> gain{};
    std::array<int32_t, 4> cmyk{};
    int32_t reduceStrength = 0;
};

// One patch of a measured chart: its CMYK and the colours measured on the target and on the
// printer. A chart holds as many as its files do, not a sheet's rows.
struct ChartPatch {
    std::array<double, 4> cmyk{};  // percent, 0..100
    std::array<double, 3> targetLab{};
    std::array<double, 3> printerLab{};
    // How much the patch counts in the fit for the proofer's reach: 1 within it, less for a
    // colour the proofer cannot give (engine/ChartProoferReach.h).
    double reach = 1.0;
};

using LabRows = std::array<std::array<float, 3>, kMeasurementRows>;

// One correction per node, at (c, m, y, k) like the nodes. It holds Points() per axis: none
// until a table is sized (Reserve), then as many as the largest table it was sized for, so a
// record never holds a grid larger than its tables. An index past Points() is the caller's
// error, as with an array.
class DeltaGrid {
  public:
    DeltaGrid() = default;
    DeltaGrid(const DeltaGrid& other);
    // A grid moved from holds no points.
    DeltaGrid(DeltaGrid&& other) noexcept
        : points_(std::exchange(other.points_, 0)), nodes_(std::move(other.nodes_)) {}
    DeltaGrid& operator=(const DeltaGrid& other);
    DeltaGrid& operator=(DeltaGrid&& other) noexcept {
        points_ = std::exchange(other.points_, 0);
        nodes_ = std::move(other.nodes_);
        return *this;
    }

    int32_t Points() const { return static_cast<int32_t>(points_); }
    // Grows the grid to hold exactly `points` per axis, unless it holds as many already; the
    // changes it held are lost when it grows. Allocates: called when a profile is loaded,
    // never while correcting.
    void Reserve(int32_t points);

    // Gives the grid's pages back to the system once a correction is done with it: the grid
    // keeps its points and reads as zeros, and the next correction that writes it is given
    // fresh zero pages, as a fresh grid is (page faults, no allocation). A large table's grid
    // is then not held beside the tables while they are written.
    void Forget();

    NodeDelta& At(int32_t c, int32_t m, int32_t y, int32_t k) { return nodes_[Index(c, m, y, k)]; }
    const NodeDelta& At(int32_t c, int32_t m, int32_t y, int32_t k) const {
        return nodes_[Index(c, m, y, k)];
    }

  private:
    size_t Index(int32_t c, int32_t m, int32_t y, int32_t k) const {
        return ((static_cast<size_t>(c) * points_ + static_cast<size_t>(m)) * points_ +
                static_cast<size_t>(y)) *
                   points_ +
               static_cast<size_t>(k);
    }

    // Zeroed memory mapped from the system: a fresh block's pages are the system's zero pages
    // until a correction writes them, so a record that is only read (a report's) keeps none
    // resident and a correction does not zero what it overwrites anyway; and its pages can be
    // given back whole (Forget).
    struct Free {
        constexpr Free() noexcept : bytes(0) {}
        constexpr explicit Free(size_t size) noexcept : bytes(size) {}
        void operator()(NodeDelta* nodes) const;
        size_t bytes;
    };
    static std::unique_ptr<NodeDelta[], Free> Zeroed(size_t nodes);

    size_t points_ = 0;
    std::unique_ptr<NodeDelta[], Free> nodes_;
};

// Working arrays of the smoothing pass, one value per node of one C slice (the nodes that share
// a cyan index) each.
inline constexpr size_t kSmoothingArrays = 8;

struct AdjustWork {
    // Head and preferences.
    int32_t adjustMode = 0;
    // The profile to be written: a copy of sourceProfile that shares its block (IccBlock) until
    // a tag is first changed, which for a correction is when its tables are told and stored;
    // from then on a block of its own, into which each table is copied from sourceProfile just
    // before it is written (IccOwnDataUnfilled), so that its pages are touched one table at a
    // time.
    IccProfile workProfile;
    // The profile as read, whole, until the record is loaded again or written: what a table
    // was (SourceTable), the original of a report and the B2A tables' following read it.
    IccProfile sourceProfile;
    int32_t keepPaperWhite = 0;
    int32_t keepLightness = 0;
    int32_t applySmoothing = 0;
    // 1: the B2A tables are rebuilt to follow the corrected A2B tables; 0: carried over as
    // they were.
    int32_t followB2A = 0;
    DeltaGrid deltaGrid{};
    // How many nodes of the table ApplyDeltas last changed asked for more than its encoding
    // holds, and were clamped to it.
    int32_t clampedNodes = 0;

    // Accurate mode.
    float accurateLightnessGamma = 0;
    int32_t accuratePatchCount = 0;
    int32_t accurateTargetCount = 0;
    int32_t accuratePrinterCount = 0;
    int32_t accurateAdjustedCount = 0;
    float accurateDeltaA = 0;
    float accurateDeltaB = 0;
    LabRows accurateTargetLab{};
    LabRows accuratePrinterLab{};
    LabRows accurateAdjustedLab{};
    float accurateLightBandHigh = 0;
    float accurateLightBandLow = 0;
    float accurateChromaBandHigh = 0;
    float accurateChromaBandLow = 0;
    int32_t accurateLightBandHighByte = 0;
    int32_t accurateLightBandLowByte = 0;
    int32_t accurateChromaBandHighByte = 0;
    int32_t accurateChromaBandLowByte = 0;

    // Quick mode.
    float quickLightnessGamma = 0;
    float quickLevel = 0;
    float quickHueAngle = 0;
    float quickLightBandHigh = 0;
    float quickLightBandLow = 0;
    float quickChromaBandHigh = 0;
    float quickChromaBandLow = 0;
    int32_t quickLightBandHighByte = 0;
    int32_t quickLightBandLowByte = 0;
    int32_t quickChromaBandHighByte = 0;
    int32_t quickChromaBandLowByte = 0;

    // Spot colour mode.
    int32_t spotCount = 0;
    int32_t spotTargetCount = 0;
    int32_t spotPrinterCount = 0;
    int32_t spotAdjustedCount = 0;
    std::array<SpotEntry, kMeasurementRows> spotEntries{};

    // Chart mode: every paired patch of the target and printer files.
    std::vector<ChartPatch> chartPatches;
    // How the chart correction fits its field: the defaults unless an experiment sets others.
    ChartFitParameters chartFit;
    // The patches as the files measured them, the colorimetry the correction aims at (0 as
    // measured, 1 relative, 2 absolute: engine/ChartAdjustAim.h) and the papers of the target
    // and of the printer file the correction starts from (L*a*b*); chartPatches is made from
    // these when a profile is loaded and an aim is chosen.
    std::vector<ChartPatch> chartMeasured;
    int32_t chartAim = 0;
    std::array<std::array<double, 3>, 2> chartPapers{};
    // The proofer's profile (work/ProoferProfile.h; empty: none given), whose gamut bounds
    // what the patches ask, and how many patches the last load found out of its reach.
    std::vector<uint8_t> chartProofer;
    int32_t chartOutOfReach = 0;
    // What the summaries name each patch of chartMeasured by (its id, name or CMYK; none for
    // patches from a data file's rows), and the measuring noise the files' repeated readings
    // tell (root mean square dE00 between two readings of one colour; 0 when no file repeats a
    // patch) over how many repeated patches: a pass's remaining differences are judged by it.
    std::vector<std::string> chartPatchNames;
    double chartRepeatNoise = 0;
    int32_t chartRepeatedPatches = 0;
    // The chart fit's working memory, sized for chartPatches before correcting (SizeChartFit).
    ChartFitWorkspace chartWorkspace;

    // Tables and paths.
    int32_t currentTable = 0;
    std::array<LutSlot, kLutSlotCount> lutSlots{};
    // The codec of each loaded table, built from its curves when the profile is loaded and used
    // again to read the table back and to write it: building one costs more than coding a
    // 17-point table's nodes. Null for a table not loaded.
    std::array<std::shared_ptr<const NodeCodec>, kTableCount> tableCodecs{};
    // A fingerprint of each slot's node colours whose codes the working profile's table already
    // holds (written once by the pass that tells what it wrote), 0 for none: storing a slot
    // unchanged since then, or emptied since, costs no second pass.
    std::array<uint64_t, kTableCount> storedTables{};
    // Why each table is carried over unchanged, or empty for a table the load made ready to
    // adjust: one table that cannot be adjusted leaves the others adjustable.
    std::array<std::string, kTableCount> keptTables{};
    // The smoothing pass's working space: kSmoothingArrays values per node of a C slice of the
    // largest table the record holds. Sized with the slots, so that smoothing allocates nothing.
    std::vector<int32_t> smoothingScratch;
    std::array<char, kPathCapacity> outputPath{};
    std::array<char, kPathCapacity> inputPath{};

    // What the last write did to tags beside the tables ("gamt: left out: ..."), one line each.
    std::vector<std::string> writeNotes;

    // Why the last failing operation failed (which tag, which offset, which line),
    // so that the window can keep its fixed message and the command line add the cause.
    std::string lastError;
};

// Sets the mode and preferences of a fresh form and clears the measurement counts;
// nothing else is reset. Returns 0.
int32_t InitAdjustWork(AdjustWork* work);

// Copies a path into a fixed path field. Returns false, leaving the field empty,
// when it does not fit (kPathCapacity - 1 bytes and the terminating zero).
bool SetPathField(std::array<char, kPathCapacity>* field, std::string_view path);

// Gives slot `table` room for a CMYK -> Lab grid of `gridPoints` per axis with `valueBytes`
// (1 or 2) bytes per value, and grows deltaGrid and the smoothing space to hold it. The
// slot's counts are set and its values zeroed; its curves and ranges are left to the caller.
// Allocates; false (the slot then holds no nodes) when the memory cannot be had.
bool SizeTableSlot(AdjustWork* work, int table, int32_t gridPoints, int32_t valueBytes);

}  // namespace vellicor
