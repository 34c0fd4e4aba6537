// Profiles as damaged disks and other people's tools deliver them: every one is answered with
// the system's own status, and none makes the write change a tag it does not mean to change.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "icc/ByteOrder.h"
#include "icc/IccProfile.h"
#include "work/AdjustWork.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::GenerateProfile;
using fixtures::GeneratorOptions;
using fixtures::ReadFileBytes;
using fixtures::TempDir;
using fixtures::WriteBytesToFile;

std::string DataFile(const std::string& name) {
    return std::string(VELLICOR_TEST_DATA_DIR) + "/" + name;
}

int32_t Load(AdjustWork* work, const std::string& path) {
    EXPECT_TRUE(SetPathField(&work->inputPath, path));
    return LoadProfileTables(work);
}

// Where entry `index` of a generated profile's tag table lies in the file.
size_t EntryAt(size_t index) {
    return kIccHeaderSize + 4 + kIccTagEntrySize * index;
}

// A small generated profile: desc, wtpt, cprt, A2B0, A2B1, A2B2 in this table order.
std::vector<uint8_t> SmallProfile() {
    GeneratorOptions options;
    options.gridPoints = 2;
    return GenerateProfile(options);
}

enum Entry : size_t { kDescEntry, kWtptEntry, kCprtEntry, kA2B0Entry, kA2B1Entry, kA2B2Entry };

uint32_t EntryField(const std::vector<uint8_t>& bytes, Entry entry, size_t field) {
    uint32_t value = 0;
    LoadBe32(bytes, EntryAt(entry) + 4 * field, &value);
    return value;
}

// Points `entry` at the data of `other`, or `into` bytes into it.
std::vector<uint8_t> PointAt(Entry entry, Entry other, uint32_t into, uint32_t size) {
    std::vector<uint8_t> bytes = SmallProfile();
    StoreBe32(bytes, EntryAt(entry) + 4, EntryField(bytes, other, 1) + into);
    StoreBe32(bytes, EntryAt(entry) + 8, size);
    return bytes;
}

struct LayoutCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t status;
};

// Sharing that the write keeps intact loads; overlaps it would break are refused.
TEST(MalformedProfileTest, TagLayoutsTheWriteCannotKeepAreRefused) {
    const LayoutCase cases[] = {
        {"cprt begins inside wtpt", PointAt(kCprtEntry, kWtptEntry, 8, 20), kProfileCannotRead},
        {"cprt begins one byte before wtpt ends", PointAt(kCprtEntry, kWtptEntry, 19, 4),
         kProfileCannotRead},
        {"cprt shares the description", PointAt(kCprtEntry, kDescEntry, 0, 8), kProfileCannotRead},
        {"cprt shares A2B0", PointAt(kCprtEntry, kA2B0Entry, 0, 34), kProfileCannotRead},
        {"A2B1 shares A2B0", PointAt(kA2B1Entry, kA2B0Entry, 0, 1888), kProfileOk},
        {"cprt shares wtpt", PointAt(kCprtEntry, kWtptEntry, 0, 20), kProfileOk},
        {"cprt shares the start of wtpt", PointAt(kCprtEntry, kWtptEntry, 0, 12), kProfileOk},
        {"cprt right after wtpt", PointAt(kCprtEntry, kWtptEntry, 20, 8), kProfileOk},
    };
    TempDir dir;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File("in.icc");
        ASSERT_TRUE(WriteBytesToFile(input, c.bytes));
        IccProfile parsed;
        ASSERT_EQ(IccParseProfile(c.bytes, &parsed), kIccOk);
        auto work = std::make_unique<AdjustWork>();
        ASSERT_EQ(Load(work.get(), input), c.status) << work->lastError;
        if (c.status != kProfileOk) {
            EXPECT_NE(work->lastError.find("tag"), std::string::npos) << work->lastError;
            EXPECT_TRUE(work->sourceProfile.tags.empty());
            continue;
        }
        // What loads is written with every tag but desc and the tables as it was.
        const std::string output = dir.File("out.icc");
        ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output), kProfileOk) << work->lastError;
        IccProfile written;
        ASSERT_EQ(IccParseProfile(ReadFileBytes(output), &written), kIccOk);
        for (const uint32_t signature : {IccSignature("wtpt"), IccSignature("cprt")}) {
            uint32_t size = 0;
            ASSERT_TRUE(IccFindTag(parsed, signature, &size, nullptr));
            std::vector<uint8_t> before(size);
            std::vector<uint8_t> after(size);
            ASSERT_EQ(IccGetTagBytes(parsed, signature, 0, size, before.data()), kIccOk);
            ASSERT_EQ(IccGetTagBytes(written, signature, 0, size, after.data()), kIccOk);
            EXPECT_EQ(before, after) << signature;
        }
    }
}

// Inputs the fuzzer once broke the program with, by what they broke.
TEST(MalformedProfileTest, RegressionInputsAreRefused) {
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        // wtpt's last byte is cprt's first: aligning cprt wrote a zero into wtpt.
        {"overlapping-tags.icc", "begins inside the data of tag 'wtpt'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto work = std::make_unique<AdjustWork>();
        EXPECT_EQ(Load(work.get(), DataFile(c.file)), kProfileCannotRead);
        EXPECT_NE(work->lastError.find(c.reason), std::string::npos) << work->lastError;
    }
}

}  // namespace
}  // namespace vellicor
