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

TEST(SourceTable, NoNodesForATableNotLoaded) {
    auto work = fixtures::FreshWork();
    for (const int table : {-1, 0, 2, 3}) {
        EXPECT_EQ(SourceTable(*work, table).GridPoints(), 0) << table;
    }
}

}  // namespace
}  // namespace vellicor
