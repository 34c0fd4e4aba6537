#pragma once
// Moving the three A2B tables between a profile file and the work record, and
// writing the adjusted profile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "icc/AtomicFile.h"
#include "work/AdjustWork.h"

namespace vellicor {

// The signatures of the three tables, by table index.
uint32_t TableSignature(int table);
// "A2B0", "A2B1", "A2B2".
const char* TableName(int table);

// What a profile's table is, and whether this build can correct it.
struct TableInfo {
    bool present = false;
    // The layout was read: grid, precision and curves below are the table's. A table of
    // another shape (a 7-colour profile's, say) is refused before them.
    bool layoutRead = false;
    uint32_t type = 0;  // the tag type signature, e.g. 'mft2'
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    int32_t gridPoints = 0;
    int32_t precision = 0;            // bytes per colour-table value: 1 or 2
    bool inputCurvesShaped = false;   // input tables or A curves other than the identity
    bool outputCurvesShaped = false;  // output tables, or M curves, matrix, B curves
    int32_t sharedWith = -1;          // an earlier table whose tag data this one shares
    // Read whole and laid out where it may be written: whether adjustable or not, the table
    // can be carried over as it is. A damaged table refuses the whole profile.
    bool wellFormed = false;
    bool adjustable = false;
    std::string reason;  // why it is not adjustable
};
TableInfo InspectTable(const IccProfile& profile, int table);
// Reads `inputPath` into `sourceProfile`, copies it into `workProfile` and gives lutSlots
// 0..2 the node colours of A2B0, A2B1, A2B2, each slot sized for its table. A table that
// shares another's data is held once, by the first of them. A table that cannot be adjusted
// (one read whole whose curves or matrix cannot carry a change back) holds no nodes and is
// carried over unchanged, its reason in `keptTables`; a damaged table refuses the profile. Returns
// 0, 100, 102 (also for a header that is not a CMYK to Lab profile of version 2 or 4, refused
// before the rest of the file is read, for a missing table, and when no table can be adjusted) or
// 103 (memory); on failure both profile copies are released and `lastError` says why.
int32_t LoadProfileTables(AdjustWork* work);
// The same from a profile's bytes already read (`inputPath` is not read).
int32_t LoadProfileTablesFromBytes(AdjustWork* work, std::span<const uint8_t> bytes);
// Writes the slots' node colours back into `workProfile`'s tables through each table's own
// curves and encoding; a node whose colour did not change keeps its codes exactly. Returns 0
// or 104.
int32_t StoreProfileTables(AdjustWork* work);

// What StoreProfileTables writes for `table`, read back: `written` becomes the slot with the
// node colours the written codes decode to. Returns 0; or 104, with a reason, when the table
// cannot be written, would be unreadable once written, or a changed node would land further
// from its colour than its encoding resolves (one step of each code, and the curves'
// rounding), so that the encoding cannot carry the change.
int32_t ReadBackTable(const AdjustWork& work, int table, LutSlot* written, std::string* reason);

// A node whose colour the one pass below changed: its stored values (in the slot's units) as its
// old codes decode and as the codes written for it decode.
struct WrittenNode {
    size_t node = 0;
    std::array<int32_t, 3> before{};
    std::array<int32_t, 3> written{};
};
// Told in batches, in node order: one call per many nodes keeps the pass's loop tight.
using WrittenNodeSink = void (*)(void* context, std::span<const WrittenNode> nodes);

// StoreProfileTables and ReadBackTable in one pass over `table`'s nodes, each encoded once:
// the codes go straight into `workProfile`'s table (while it holds the codes it was loaded
// with), and every node whose decoded colour they change is told to `sink`, so that a summary
// is made from the codes written. `written`, when not null, becomes the slot with the colours
// the written codes decode to. On 104 (as ReadBackTable's) the table keeps its loaded codes;
// on 0 a later StoreProfileTables leaves the table as written, unless its slot changed since.
int32_t WriteTableTelling(AdjustWork* work, int table, WrittenNodeSink sink, void* context,
                          LutSlot* written, std::string* reason);

// Writes `workProfile` to `outputPath` with a new description and date, atomically.
// Returns 0, 101 (the file cannot be created: also a path that leads to anything but a
// regular file, a file the user may not write, and an existing file unless `onExisting`
// allows replacing it) or 104; on success both profile copies are released, on failure
// they are kept and any existing file is left untouched.
int32_t WriteAdjustedProfile(AdjustWork* work, OnExisting onExisting = OnExisting::kRefuse);
// Sets `outputPath` (refusing, with 101, a path that does not fit) and writes.
int32_t WriteAdjustedProfileTo(AdjustWork* work, std::string_view path,
                               OnExisting onExisting = OnExisting::kRefuse);

}  // namespace vellicor
