#pragma once
// Lab-to-device tables (B2A0..2) that follow the corrected device-to-Lab tables, so that an
// adjusted profile does not contradict itself. Each B2A keeps the printer's choices: its black
// generation (a colour keeps the K the original gives it, unless the corrected printer cannot
// make it with that K), its total ink limit, paper white, its gamut mapping where the A2B
// cannot reach a colour, and its grid, curves, tag type and sharing; only colour-table codes
// change, and a node the correction does not reach keeps its bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "icc/ToneCurve.h"
#include "work/AdjustWork.h"
#include "work/B2ATables.h"

namespace vellicor {

// What following did to one B2A table.
struct B2AFollowing {
    bool present = false;     // the profile has this B2A tag
    bool followed = false;    // rebuilt; false: carried over as it was, for `reason`
    int32_t sharedWith = -1;  // an earlier B2A whose data this one shares: rebuilt with it
    std::string reason;
    int64_t nodes = 0;
    int64_t nodesChanged = 0;
    // How far (CIE76) the adjusted A2B of a changed node's new CMYK lies from the colour the
    // node aims at: over the nodes in gamut (aiming at their own Lab), and over the rest
    // (aiming, in part or whole, at what the original pair gave, which may be out of reach).
    int64_t inGamutChanged = 0;
    double inGamutMeanMiss = 0;
    double inGamutMaxMiss = 0;
    double restMeanMiss = 0;
    double restMaxMiss = 0;
};
using B2AFollowResult = std::array<B2AFollowing, kTableCount>;

// What following reads before it starts and the memory it rebuilds the tables in, made by
// SizeB2AFollow from the record as loaded, so that following allocates nothing. Valid while the
// record's source profile and slots keep the shapes they had when it was sized.
struct B2AFollowWorkspace {
    // Each table's summary as far as it is known before following: whether it is present, whom
    // it shares with, and why it is carried over where it cannot follow.
    B2AFollowResult planned;
    struct Table {
        std::optional<LabToDevice> b2a;  // held: the table follows
        int32_t a2bTable = 0;            // the slot of the A2B it follows
        std::optional<OriginalA2B> original;
        std::array<ToneCurve, 4> correctedCurves{};  // the slot's input curves
    };
    std::array<Table, kTableCount> tables;
    // The table being followed: its A2B as read and as corrected (L*, a* and b* a node), and its
    // B2A's colour-table codes as they are rebuilt, each sized for the largest table.
    std::vector<float> originalLab;
    std::vector<float> correctedLab;
    std::vector<uint8_t> codes;
};

// Reads the B2A tables of `work`'s source profile, and the A2B tables they follow as the
// profile holds them, and sizes `space` for following them. Allocates.
void SizeB2AFollow(const AdjustWork& work, B2AFollowWorkspace* space);

// Rebuilds B2A0, B2A1 and B2A2 of `workProfile` from those of `sourceProfile`, each to follow
// the A2B table of the same index as the record's slots hold it (after the correction), in
// `space` as SizeB2AFollow sized it for the record, once per sizing (its planned summaries
// become `result`). Allocates nothing where the working profile holds a block of its own, as
// telling the tables leaves it (else the first table written gives it one). A table that cannot
// follow (no A2B held for it, input curves that cannot be inverted, a matrix before its colour
// table) is carried over unchanged, with a reason. Returns 0, or 104 when a rebuilt table
// cannot be written into its tag.
int32_t FollowB2ATables(AdjustWork* work, B2AFollowWorkspace* space, B2AFollowResult* result);

}  // namespace vellicor
