#pragma once
// An original profile from the generator and an adjusted copy with chosen node changes,
// written through the program's own writer, with the change statistics of what it wrote.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/LutGrid.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "report/ProfileReport.h"
#include "work/ProfileTables.h"

namespace vellicor::testing {

struct AdjustedPair {
    std::vector<uint8_t> original;
    std::vector<uint8_t> adjusted;
    std::array<TableChange, kTableCount> tables{};
};

// `edit` changes the nodes of a table (its slot) before the profile is written.
inline AdjustedPair MakeAdjustedPair(const fixtures::GeneratorOptions& options,
                                     const std::function<void(int, LutSlot*)>& edit) {
    AdjustedPair pair;
    fixtures::TempDir dir;
    const std::string in = dir.File("in.icc");
    const std::string out = dir.File("out.icc");
    pair.original = fixtures::GenerateProfile(options);
    fixtures::WriteBytesToFile(in, pair.original);
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    SetPathField(&work->inputPath, in);
    if (LoadProfileTables(work.get()) != kOk) {
        return pair;
    }
    for (int table = 0; table < kTableCount; ++table) {
        LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        if (slot.gridPoints == 0 || slot.sharedWith >= 0) {
            pair.tables[static_cast<size_t>(table)].sharedWith = slot.sharedWith;
            continue;
        }
        auto before = std::make_unique<LutSlot>(slot);
        edit(table, &slot);
        auto written = std::make_unique<LutSlot>();
        std::string reason;
        ReadBackTable(*work, table, written.get(), &reason);
        pair.tables[static_cast<size_t>(table)] = CompareTables(*before, *written);
    }
    for (int table = 0; table < kTableCount; ++table) {
        const int32_t shared = pair.tables[static_cast<size_t>(table)].sharedWith;
        if (shared >= 0) {
            pair.tables[static_cast<size_t>(table)] = pair.tables[static_cast<size_t>(shared)];
            pair.tables[static_cast<size_t>(table)].sharedWith = shared;
        }
    }
    if (WriteAdjustedProfileTo(work.get(), out) == kOk) {
        pair.adjusted = fixtures::ReadFileBytes(out);
    }
    return pair;
}

inline ReportRequest RequestFor(const AdjustedPair& pair) {
    ReportRequest request;
    request.original = pair.original;
    request.adjusted = pair.adjusted;
    request.originalName = "original.icc";
    request.adjustedName = "adjusted.icc";
    request.tables = pair.tables;
    return request;
}

}  // namespace vellicor::testing
