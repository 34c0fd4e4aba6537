#include "work/ProfileTables.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "icc/AtomicFile.h"
#include "icc/DescTag.h"
#include "icc/ProfileNames.h"

namespace vellicor {
namespace {

constexpr uint32_t kLut8Type = IccSignature("mft1");
constexpr uint32_t kLut8HeadSize = 48;
constexpr uint32_t kLut8InputTableSize = 256;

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
uint64_t ClutBytes(const LutSlot& slot) {
    uint64_t nodes = 1;
    for (int i = 0; i < slot.inputChannels; ++i) {
        nodes *= static_cast<uint64_t>(slot.gridPoints);
    }
    return nodes * static_cast<uint64_t>(slot.outputChannels);
}

int32_t LoadTable(AdjustWork* work, int table) {
    const IccProfile& profile = work->sourceProfile;
    const uint32_t signature = TableSignature(table);
    const std::string name = TableName(table);
    LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];

    std::array<int8_t, 3> counts{};
    if (!IccFindTag(profile, signature, nullptr, nullptr)) {
        return FailLoad(work, kProfileCannotRead, "the profile has no " + name + " table");
    }
    if (IccGetTagBytes(profile, signature, 8, counts.size(), counts.data()) != kIccOk) {
        return FailLoad(work, kProfileCannotRead, "the " + name + " table is too short");
    }
    std::array<uint8_t, 4> type{};
    if (IccGetTagBytes(profile, signature, 0, type.size(), type.data()) != kIccOk) {
        return FailLoad(work, kProfileCannotRead, "the " + name + " table is too short");
    }
    const uint32_t typeSignature = (uint32_t(type[0]) << 24) | (uint32_t(type[1]) << 16) |
                                   (uint32_t(type[2]) << 8) | uint32_t(type[3]);
    if (typeSignature != kLut8Type) {
        // Not a table this build can correct: it is carried over unchanged, and the
        // slot is left empty so that no correction walks bytes it does not hold.
        slot.inputChannels = 0;
        slot.outputChannels = 0;
        slot.gridPoints = 0;
        return kProfileOk;
    }
    slot.inputChannels = counts[0];
    slot.outputChannels = counts[1];
    slot.gridPoints = counts[2];
    if (slot.inputChannels != 4 || slot.outputChannels != 3 || slot.gridPoints < 2 ||
        slot.gridPoints > kMaxGridPoints) {
        const std::string shape = std::to_string(slot.inputChannels) + " inputs, " +
                                  std::to_string(slot.outputChannels) + " outputs, " +
                                  std::to_string(slot.gridPoints) + " grid points";
        slot.gridPoints = 0;
        return FailLoad(work, kProfileCannotRead,
                        "the " + name + " table (" + shape +
                            ") is not a CMYK to Lab table of 2 to 11 grid points");
    }
    const uint64_t clutBytes = ClutBytes(slot);
    const uint64_t position = kLut8HeadSize + kLut8InputTableSize * 4;
    for (size_t channel = 0; channel < slot.inputTables.size(); ++channel) {
        if (IccGetTagBytes(profile, signature, kLut8HeadSize + kLut8InputTableSize * channel,
                           kLut8InputTableSize, slot.inputTables[channel].data()) != kIccOk) {
            slot.gridPoints = 0;
            return FailLoad(work, kProfileCannotRead, "the " + name + " table is cut short");
        }
    }
    if (IccGetTagBytes(profile, signature, position, clutBytes, slot.clut.data()) != kIccOk) {
        slot.gridPoints = 0;
        return FailLoad(work, kProfileCannotRead,
                        "the colour table of " + name + " runs past the end of its tag");
    }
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
    if (IccReadProfile(file.get(), &work->sourceProfile, &reason) != kIccOk) {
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
        std::array<uint8_t, 4> type{};
        if (IccGetTagBytes(work->workProfile, signature, 0, type.size(), type.data()) != kIccOk) {
            return Fail(work, kProfileCannotWrite,
                        std::string("the profile has no ") + TableName(table) + " table");
        }
        const uint32_t typeSignature = (uint32_t(type[0]) << 24) | (uint32_t(type[1]) << 16) |
                                       (uint32_t(type[2]) << 8) | uint32_t(type[3]);
        if (typeSignature != kLut8Type || slot.gridPoints == 0) {
            continue;
        }
        const uint64_t position = kLut8HeadSize + kLut8InputTableSize * 4;
        if (IccSetTagBytes(&work->workProfile, signature, position, ClutBytes(slot),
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
