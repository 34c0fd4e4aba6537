#include "work/ProfileTables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "icc/AtomicFile.h"
#include "icc/DescTag.h"
#include "icc/ProfileNames.h"

namespace vellicor {
namespace {

constexpr uint32_t kLut8Type = IccSignature("mft1");
constexpr uint32_t kLut8HeadSize = 48;
constexpr uint32_t kLut8InputTableSize = 256;
constexpr uint64_t kLut8ClutPosition = kLut8HeadSize + kLut8InputTableSize * 4;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string FieldText(const std::array<char, kPathCapacity>& field) {
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

int32_t Fail(AdjustWork* work, int32_t status, std::string reason) {
    work->lastError = std::move(reason);
    return status;
}

int32_t FailLoad(AdjustWork* work, int32_t status, std::string reason) {
    IccFreeProfile(&work->sourceProfile);
    IccFreeProfile(&work->workProfile);
    return Fail(work, status, std::move(reason));
}

// gridPoints ^ inputChannels x outputChannels, for the shapes the slot can hold.
uint64_t ClutBytes(int32_t inputChannels, int32_t outputChannels, int32_t gridPoints) {
    uint64_t nodes = 1;
    for (int32_t i = 0; i < inputChannels; ++i) {
        nodes *= static_cast<uint64_t>(gridPoints);
    }
    return nodes * static_cast<uint64_t>(outputChannels);
}

uint64_t ClutBytes(const LutSlot& slot) {
    return ClutBytes(slot.inputChannels, slot.outputChannels, slot.gridPoints);
}

uint32_t TagType(const IccProfile& profile, uint32_t signature) {
    std::array<uint8_t, 4> type{};
    if (IccGetTagBytes(profile, signature, 0, type.size(), type.data()) != kIccOk) {
        return 0;
    }
    return (uint32_t(type[0]) << 24) | (uint32_t(type[1]) << 16) | (uint32_t(type[2]) << 8) |
           uint32_t(type[3]);
}

std::string SignatureName(uint32_t signature) {
    std::string name = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((signature >> shift) & 0xFF);
        name.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return name + "'";
}

bool IsTableSignature(uint32_t signature) {
    for (int table = 0; table < kTableCount; ++table) {
        if (signature == TableSignature(table)) {
            return true;
        }
    }
    return false;
}

// The write inserts alignment bytes before tags, replaces the description and overwrites the
// tables' colour tables in place. That keeps every other tag intact only when no tag starts
// inside another's data, the description shares its data with no tag, and a table shares its
// data only with tables. A profile laid out otherwise is refused rather than written wrong.
bool TagLayoutIsWritable(const IccProfile& profile, std::string* reason) {
    std::vector<IccTagEntry> entries = profile.tags;
    std::sort(entries.begin(), entries.end(),
              [](const IccTagEntry& a, const IccTagEntry& b) { return a.offset < b.offset; });
    const uint32_t desc = IccSignature("desc");
    uint64_t end = 0;  // of all tags that start before the current group
    uint32_t endOwner = 0;
    for (size_t first = 0; first < entries.size();) {
        size_t last = first;
        uint64_t groupEnd = 0;
        uint32_t groupEndOwner = 0;
        bool hasDesc = false;
        bool hasTable = false;
        bool hasOther = false;
        for (; last < entries.size() && entries[last].offset == entries[first].offset; ++last) {
            const IccTagEntry& entry = entries[last];
            if (uint64_t{entry.offset} + entry.size >= groupEnd) {
                groupEnd = uint64_t{entry.offset} + entry.size;
                groupEndOwner = entry.signature;
            }
            hasDesc = hasDesc || entry.signature == desc;
            const bool table = IsTableSignature(entry.signature);
            hasTable = hasTable || table;
            hasOther = hasOther || (!table && entry.signature != desc);
        }
        const size_t count = last - first;
        const std::string where = "the data of tag " + SignatureName(entries[first].signature) +
                                  " at offset " + std::to_string(entries[first].offset);
        if (entries[first].offset < end) {
            *reason = where + " begins inside the data of tag " + SignatureName(endOwner);
            return false;
        }
        if (hasDesc && count > 1) {
            *reason = where + " is shared with the description";
            return false;
        }
        if (hasTable && hasOther) {
            *reason = where + " is shared between a table and another tag";
            return false;
        }
        if (groupEnd > end) {
            end = groupEnd;
            endOwner = groupEndOwner;
        }
        first = last;
    }
    return true;
}

int32_t LoadTable(AdjustWork* work, int table) {
    const IccProfile& profile = work->sourceProfile;
    const uint32_t signature = TableSignature(table);
    LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
    slot.inputChannels = 0;
    slot.outputChannels = 0;
    slot.gridPoints = 0;
    const TableInfo info = InspectTable(profile, table);
    if (!info.present) {
        return FailLoad(work, kProfileCannotRead, info.reason);
    }
    if (info.type != kLut8Type) {
        // Not a table this build can correct: it is carried over unchanged, and the
        // slot is left empty so that no correction walks bytes it does not hold.
        return kProfileOk;
    }
    if (!info.adjustable) {
        return FailLoad(work, kProfileCannotRead, info.reason);
    }
    slot.inputChannels = info.inputChannels;
    slot.outputChannels = info.outputChannels;
    slot.gridPoints = info.gridPoints;
    for (size_t channel = 0; channel < slot.inputTables.size(); ++channel) {
        IccGetTagBytes(profile, signature, kLut8HeadSize + kLut8InputTableSize * channel,
                       kLut8InputTableSize, slot.inputTables[channel].data());
    }
    IccGetTagBytes(profile, signature, kLut8ClutPosition, ClutBytes(slot), slot.clut.data());
    return kProfileOk;
}

}  // namespace

uint32_t TableSignature(int table) {
    switch (table) {
        case 0:
            return IccSignature("A2B0");
        case 1:
            return IccSignature("A2B1");
        default:
            return IccSignature("A2B2");
    }
}

const char* TableName(int table) {
    switch (table) {
        case 0:
            return "A2B0";
        case 1:
            return "A2B1";
        default:
            return "A2B2";
    }
}

TableInfo InspectTable(const IccProfile& profile, int table) {
    TableInfo info;
    const uint32_t signature = TableSignature(table);
    const std::string name = TableName(table);
    uint32_t size = 0;
    if (!IccFindTag(profile, signature, &size, nullptr)) {
        info.reason = "the profile has no " + name + " table";
        return info;
    }
    std::array<int8_t, 3> counts{};
    if (size < 11 ||
        IccGetTagBytes(profile, signature, 8, counts.size(), counts.data()) != kIccOk) {
        info.reason = "the " + name + " table is too short";
        return info;
    }
    info.present = true;
    info.type = TagType(profile, signature);
    info.inputChannels = counts[0];
    info.outputChannels = counts[1];
    info.gridPoints = counts[2];
    if (info.type != kLut8Type) {
        info.reason = "only 8-bit (mft1) tables can be adjusted";
        return info;
    }
    if (info.inputChannels != 4 || info.outputChannels != 3 || info.gridPoints < 2 ||
        info.gridPoints > kMaxGridPoints) {
        info.reason = "the " + name + " table (" + std::to_string(info.inputChannels) +
                      " inputs, " + std::to_string(info.outputChannels) + " outputs, " +
                      std::to_string(info.gridPoints) +
                      " grid points) is not a CMYK to Lab table of 2 to 11 grid points";
        return info;
    }
    if (kLut8ClutPosition + ClutBytes(info.inputChannels, info.outputChannels, info.gridPoints) >
        size) {
        info.reason = "the colour table of " + name + " runs past the end of its tag";
        return info;
    }
    info.adjustable = true;
    return info;
}

int32_t LoadProfileTables(AdjustWork* work) {
    IccFreeProfile(&work->sourceProfile);
    IccFreeProfile(&work->workProfile);
    work->lastError.clear();
    const std::string path = FieldText(work->inputPath);
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return Fail(work, kProfileCannotOpen, "cannot open " + path + ": " + std::strerror(errno));
    }
    std::string reason;
    if (IccReadProfile(file.get(), &work->sourceProfile, &reason) != kIccOk ||
        !TagLayoutIsWritable(work->sourceProfile, &reason)) {
        return FailLoad(work, kProfileCannotRead, reason);
    }
    if (IccCopyProfile(&work->workProfile, work->sourceProfile) != kIccOk) {
        return FailLoad(work, kProfileCannotCopy, "out of memory for the working copy");
    }
    for (int table = 0; table < kTableCount; ++table) {
        const int32_t status = LoadTable(work, table);
        if (status != kProfileOk) {
            return status;
        }
    }
    return kProfileOk;
}

int32_t StoreProfileTables(AdjustWork* work) {
    for (int table = 0; table < kTableCount; ++table) {
        const uint32_t signature = TableSignature(table);
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        if (!IccFindTag(work->workProfile, signature, nullptr, nullptr)) {
            return Fail(work, kProfileCannotWrite,
                        std::string("the profile has no ") + TableName(table) + " table");
        }
        if (TagType(work->workProfile, signature) != kLut8Type || slot.gridPoints == 0) {
            continue;
        }
        if (IccSetTagBytes(&work->workProfile, signature, kLut8ClutPosition, ClutBytes(slot),
                           slot.clut.data()) != kIccOk) {
            return Fail(
                work, kProfileCannotWrite,
                std::string("the colour table of ") + TableName(table) + " does not fit its tag");
        }
    }
    return kProfileOk;
}

int32_t WriteAdjustedProfile(AdjustWork* work) {
    work->lastError.clear();
    const std::string path = FieldText(work->outputPath);
    if (path.empty()) {
        return Fail(work, kProfileCannotCreate, "no output path");
    }
    if (work->workProfile.tags.empty()) {
        return Fail(work, kProfileCannotWrite, "no profile is loaded");
    }
    const uint32_t descSignature = IccSignature("desc");
    if (!IccFindTag(work->workProfile, descSignature, nullptr, nullptr)) {
        return Fail(work, kProfileCannotWrite, "the profile has no description tag");
    }
    const std::vector<uint8_t> desc = BuildDescTag(CutExtension(FileNamePart(path)));
    if (IccReplaceTag(&work->workProfile, descSignature, static_cast<uint32_t>(desc.size()),
                      desc.data()) != kIccOk) {
        return Fail(work, kProfileCannotWrite, "the description tag cannot be replaced");
    }
    SetProfileDateTime(&work->workProfile);
    const int32_t stored = StoreProfileTables(work);
    if (stored != kProfileOk) {
        return stored;
    }
    if (IccAlignTags(&work->workProfile) != kIccOk) {
        return Fail(work, kProfileCannotWrite, "out of memory while aligning the tags");
    }
    const std::vector<uint8_t> bytes = IccSerializeProfile(work->workProfile);
    if (bytes.empty()) {
        return Fail(work, kProfileCannotWrite, "the profile cannot be assembled");
    }
    std::string reason;
    switch (WriteFileAtomically(path, bytes, &reason)) {
        case AtomicWriteResult::kOk:
            break;
        case AtomicWriteResult::kCannotCreate:
            return Fail(work, kProfileCannotCreate, reason);
        case AtomicWriteResult::kWriteFailed:
            return Fail(work, kProfileCannotWrite, reason);
    }
    IccFreeProfile(&work->sourceProfile);
    IccFreeProfile(&work->workProfile);
    return kProfileOk;
}

int32_t WriteAdjustedProfileTo(AdjustWork* work, std::string_view path) {
    if (!SetPathField(&work->outputPath, path)) {
        return Fail(
            work, kProfileCannotCreate,
            "the output path is longer than " + std::to_string(kPathCapacity - 1) + " bytes");
    }
    return WriteAdjustedProfile(work);
}

}  // namespace vellicor
