// The table as the source profile holds it stands in for a copy of the slot made at load: it
// must give every node exactly the values the load gave, whatever the table's type, precision
// and curves, and keep giving them once the slot and the working profile have changed.

#include "work/SourceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProfileTestSupport.h"
#include "fixtures/TempDir.h"
#include "icc/LutTag.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::GeneratorOptions;
using fixtures::TableType;

TEST(SourceTable, GivesTheLoadedValuesAfterTheSlotAndTheWorkingProfileChange) {
    const struct {
        const char* name;
        GeneratorOptions options;
    } cases[] = {
        {"lut8", {}},
        {"lut16 shaped",
         {.tableType = TableType::kLut16, .shapedInputCurves = true, .shapedOutputCurves = true}},
        {"lutAtoB matrix", {.tableType = TableType::kLutAtoB, .mCurvesAndMatrix = true}},
        {"lutAtoB 8-bit", {.tableType = TableType::kLutAtoB, .clutPrecision = 1}},
        {"lut16 through XYZ", {.tableType = TableType::kLut16, .pcs = IccSignature("XYZ ")}},
        {"shared", {.sharedTables = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        const std::string path = dir.File("in.icc");
        ASSERT_TRUE(fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(c.options)));
        auto work = fixtures::FreshWork();
        ASSERT_EQ(fixtures::LoadFrom(work.get(), path), kOk);
        const auto loaded = work->lutSlots;
        // Every node moved, and the moves stored in the working profile.
        for (int table = 0; table < kTableCount; ++table) {
            for (uint8_t& byte : work->lutSlots[static_cast<size_t>(table)].clut) {
                byte = static_cast<uint8_t>(byte ^ 0x15);
            }
        }
        ASSERT_EQ(StoreProfileTables(work.get()), kOk);
        for (int table = 0; table < kTableCount; ++table) {
            const LutSlot& was = loaded[static_cast<size_t>(table)];
            const SourceTable source(*work, table);
            if (was.sharedWith >= 0) {
                EXPECT_EQ(source.GridPoints(), 0) << table;
                continue;
            }
            ASSERT_EQ(source.GridPoints(), was.gridPoints) << table;
            ASSERT_EQ(source.ValueBytes(), was.valueBytes) << table;
            EXPECT_EQ(source.Scale(), was.valueBytes == 2 ? 256 : 1);
            size_t differing = 0;
            for (size_t node = 0; node < static_cast<size_t>(source.NodeCount()); ++node) {
                const std::array<int32_t, 3> values = source.Stored(node);
                for (size_t ch = 0; ch < 3; ++ch) {
                    const auto expected =
                        static_cast<int32_t>(LoadClutCode(was.clut, node * 3 + ch, was.valueBytes));
                    differing += values[ch] != expected ? 1 : 0;
                }
            }
            EXPECT_EQ(differing, 0u) << table;
            LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
            ASSERT_NE(slot.clut, was.clut);
            source.Restore(&slot);
            EXPECT_EQ(slot.clut, was.clut) << table;
        }
    }
}

// Read from the working profile once the one pass has written a table there, it gives the values
// the pass's read-back gives, so a table as written need not be copied to be weighed.
TEST(SourceTable, FromTheWorkingProfileGivesTheTableAsWritten) {
    const GeneratorOptions kinds[] = {
        {},
        {.tableType = TableType::kLut16, .shapedInputCurves = true, .shapedOutputCurves = true},
        {.tableType = TableType::kLutAtoB, .mCurvesAndMatrix = true},
        {.tableType = TableType::kLut16, .pcs = IccSignature("XYZ ")},
    };
    for (size_t kind = 0; kind < std::size(kinds); ++kind) {
        SCOPED_TRACE(kind);
        fixtures::TempDir dir;
        const std::string path = dir.File("in.icc");
        ASSERT_TRUE(fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(kinds[kind])));
        auto work = fixtures::FreshWork();
        ASSERT_EQ(fixtures::LoadFrom(work.get(), path), kOk);
        for (int table = 0; table < kTableCount; ++table) {
            // Most nodes moved by up to five node units a channel, within what the table holds.
            LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
            const int32_t unit = slot.valueBytes == 2 ? 256 : 1;
            const size_t values = slot.clut.size() / static_cast<size_t>(slot.valueBytes);
            for (size_t at = 0; at < values && slot.sharedWith < 0; ++at) {
                const size_t ch = at % 3;
                const auto by = static_cast<int32_t>((at * 7) % 11) - 5;
                const auto was = static_cast<int32_t>(LoadClutCode(slot.clut, at, slot.valueBytes));
                const int32_t now =
                    std::clamp(was + by * unit, slot.valueMin[ch], slot.valueMax[ch]);
                StoreClutCode(slot.clut, at, slot.valueBytes, static_cast<uint32_t>(now));
            }
            LutSlot written;
            std::string reason;
            ASSERT_EQ(WriteTableTelling(
                          work.get(), table, [](void*, auto) {}, nullptr, &written, &reason),
                      kOk)
                << reason;
            const SourceTable asWritten(*work, table, work->workProfile);
            ASSERT_EQ(asWritten.GridPoints(), written.gridPoints) << table;
            size_t differing = 0;
            size_t moved = 0;
            const SourceTable asLoaded(*work, table);
            for (size_t node = 0; node < static_cast<size_t>(asWritten.NodeCount()); ++node) {
                const std::array<int32_t, 3> values = asWritten.Stored(node);
                moved += values != asLoaded.Stored(node) ? 1 : 0;
                for (size_t ch = 0; ch < 3; ++ch) {
                    differing += values[ch] != static_cast<int32_t>(LoadClutCode(
                                                   written.clut, node * 3 + ch, written.valueBytes))
                                     ? 1
                                     : 0;
                }
            }
            EXPECT_EQ(differing, 0u) << table;
            if (slot.sharedWith < 0) {
                EXPECT_GT(moved, 0u) << table;
            }
        }
    }
}

TEST(SourceTable, NoNodesForATableNotLoaded) {
    auto work = fixtures::FreshWork();
    for (const int table : {-1, 0, 2, 3}) {
        EXPECT_EQ(SourceTable(*work, table).GridPoints(), 0) << table;
    }
}

}  // namespace
}  // namespace vellicor
