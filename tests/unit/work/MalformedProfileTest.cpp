// Profiles as damaged disks and other people's tools deliver them: every one is answered with
// the system's own status, and none makes the write change a tag it does not mean to change.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/AllocationWatch.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProfileTestSupport.h"
#include "fixtures/TempDir.h"
#include "icc/ByteOrder.h"
#include "icc/DescTag.h"
#include "icc/IccProfile.h"
#include "work/AdjustWork.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::GenerateProfile;
using fixtures::GeneratorOptions;
using fixtures::LoadFrom;
using fixtures::ReadFileBytes;
using fixtures::TempDir;
using fixtures::WatchAllocations;
using fixtures::WriteBytesToFile;

std::string DataFile(const std::string& name) {
    return std::string(VELLICOR_TEST_DATA_DIR) + "/" + name;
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
    const char* says;  // of a refusal: both tags are named
};

// Sharing that the write keeps intact loads; overlaps it would break are refused. The
// description is given data of its own, so whatever it shares is kept for the other tag.
TEST(MalformedProfileTest, TagLayoutsTheWriteCannotKeepAreRefused) {
    const LayoutCase cases[] = {
        {"cprt begins inside wtpt", PointAt(kCprtEntry, kWtptEntry, 8, 20), kProfileCannotRead,
         "begins inside the data of tag 'wtpt'"},
        {"cprt begins one byte before wtpt ends", PointAt(kCprtEntry, kWtptEntry, 19, 4),
         kProfileCannotRead, "begins inside the data of tag 'wtpt'"},
        {"cprt shares A2B0", PointAt(kCprtEntry, kA2B0Entry, 0, 34), kProfileCannotRead,
         "tag 'A2B0' shares its data with 'cprt'"},
        {"cprt shares the description", PointAt(kCprtEntry, kDescEntry, 0, 8), kOk, ""},
        {"the description shares cprt", PointAt(kDescEntry, kCprtEntry, 0, 34), kOk, ""},
        {"the description begins inside wtpt", PointAt(kDescEntry, kWtptEntry, 8, 12), kOk, ""},
        {"cprt begins inside the description", PointAt(kCprtEntry, kDescEntry, 12, 8), kOk, ""},
        {"A2B1 shares A2B0", PointAt(kA2B1Entry, kA2B0Entry, 0, 1888), kOk, ""},
        {"cprt shares wtpt", PointAt(kCprtEntry, kWtptEntry, 0, 20), kOk, ""},
        {"cprt shares the start of wtpt", PointAt(kCprtEntry, kWtptEntry, 0, 12), kOk, ""},
        {"cprt right after wtpt", PointAt(kCprtEntry, kWtptEntry, 20, 8), kOk, ""},
    };
    TempDir dir;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File("in.icc");
        ASSERT_TRUE(WriteBytesToFile(input, c.bytes));
        IccProfile parsed;
        ASSERT_EQ(IccParseProfile(c.bytes, &parsed), kOk);
        auto work = std::make_unique<AdjustWork>();
        ASSERT_EQ(LoadFrom(work.get(), input), c.status) << work->lastError;
        if (c.status != kOk) {
            EXPECT_NE(work->lastError.find(c.says), std::string::npos) << work->lastError;
            EXPECT_TRUE(work->sourceProfile.tags.empty());
            continue;
        }
        // What loads is written with every tag but desc and the tables as it was.
        const std::string output = dir.File("New name.icc");
        ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace), kOk)
            << work->lastError;
        IccProfile written;
        ASSERT_EQ(IccParseProfile(ReadFileBytes(output), &written), kOk);
        EXPECT_EQ(ReadDescription(written), "New name");
        for (const uint32_t signature : {IccSignature("wtpt"), IccSignature("cprt")}) {
            uint32_t size = 0;
            ASSERT_TRUE(IccFindTag(parsed, signature, &size, nullptr));
            std::vector<uint8_t> before(size);
            std::vector<uint8_t> after(size);
            ASSERT_EQ(IccGetTagBytes(parsed, signature, 0, size, before.data()), kOk);
            ASSERT_EQ(IccGetTagBytes(written, signature, 0, size, after.data()), kOk);
            EXPECT_EQ(before, after) << signature;
        }
        const std::vector<uint8_t> bytes = ReadFileBytes(output);
        cmsHPROFILE lcms =
            cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
        EXPECT_NE(lcms, nullptr);
        if (lcms != nullptr) {
            cmsCloseProfile(lcms);
        }
    }
}

std::vector<uint8_t> WithEntry(Entry entry, size_t field, uint32_t value) {
    std::vector<uint8_t> bytes = SmallProfile();
    StoreBe32(bytes, EntryAt(entry) + 4 * field, value);
    return bytes;
}

std::vector<uint8_t> FirstBytes(size_t count) {
    std::vector<uint8_t> bytes = SmallProfile();
    bytes.resize(count);
    return bytes;
}

std::vector<uint8_t> WithTagCount(uint32_t count) {
    std::vector<uint8_t> bytes = SmallProfile();
    StoreBe32(bytes, kIccHeaderSize, count);
    return bytes;
}

std::vector<uint8_t> TagCountZero() {
    std::vector<uint8_t> bytes = WithTagCount(0);
    bytes.resize(kIccMinimumSize);
    StoreBe32(bytes, 0, kIccMinimumSize);
    return bytes;
}

// A byte of A2B0's lut8 head: 8 inputs, 9 outputs, 10 grid points.
std::vector<uint8_t> WithLutByte(size_t position, uint8_t value) {
    std::vector<uint8_t> bytes = SmallProfile();
    bytes[EntryField(bytes, kA2B0Entry, 1) + position] = value;
    return bytes;
}

// The description's ASCII count; its text starts 12 bytes into the tag.
constexpr uint32_t kDescTextRoom = 124 - 12;  // "Vellicor Synthetic CMYK Printer" padded

std::vector<uint8_t> WithDescCount(uint32_t count) {
    std::vector<uint8_t> bytes = SmallProfile();
    EXPECT_EQ(EntryField(bytes, kDescEntry, 2) - 12, kDescTextRoom);
    StoreBe32(bytes, EntryField(bytes, kDescEntry, 1) + 8, count);
    return bytes;
}

struct ReadCase {
    std::string name;
    std::vector<uint8_t> bytes;
    bool parses;
    int32_t status;
};

std::vector<ReadCase> ReadCases() {
    constexpr uint32_t kGrid2Clut = 48 + 256 * 4 + 2 * 2 * 2 * 2 * 3;  // end of A2B0's CLUT
    std::vector<uint8_t> twoDescs = WithEntry(kWtptEntry, 0, IccSignature("desc"));
    std::vector<uint8_t> twoA2B0 = WithEntry(kCprtEntry, 0, IccSignature("A2B0"));
    std::vector<uint8_t> trailing = SmallProfile();
    trailing.resize(trailing.size() + 1000, 0xEE);
    std::vector<ReadCase> cases = {
        {"0 bytes", {}, false, kProfileCannotRead},
        {"127 bytes", FirstBytes(127), false, kProfileCannotRead},
        {"128 bytes", FirstBytes(128), false, kProfileCannotRead},
        {"tag count 0", TagCountZero(), true, kProfileCannotRead},  // no A2B0
        {"tag count beyond the file", WithTagCount(1000), false, kProfileCannotRead},
        {"tag count 0xFFFFFFFF", WithTagCount(0xFFFFFFFF), false, kProfileCannotRead},
        {"file ends inside the tag table", FirstBytes(132 + 12 * 3 + 5), false, kProfileCannotRead},
        {"offset 0xFFFFFFF0, size 0x20", WithEntry(kA2B2Entry, 1, 0xFFFFFFF0), false,
         kProfileCannotRead},
        {"last tag ends at the file's end", SmallProfile(), true, kOk},
        {"last tag one byte past the end", WithEntry(kA2B2Entry, 2, 1889), false,
         kProfileCannotRead},
        {"tag inside the header", WithEntry(kCprtEntry, 1, 100), false, kProfileCannotRead},
        {"tag inside the tag table", WithEntry(kCprtEntry, 1, 140), false, kProfileCannotRead},
        {"A2B0 of size 0", WithEntry(kA2B0Entry, 2, 0), true, kProfileCannotRead},
        {"A2B0 of size 7", WithEntry(kA2B0Entry, 2, 7), true, kProfileCannotRead},
        {"cprt of size 0", WithEntry(kCprtEntry, 2, 0), true, kOk},
        {"two desc tags", twoDescs, false, kProfileCannotRead},
        {"two A2B0 tags", twoA2B0, false, kProfileCannotRead},
        // Only the bytes the header's size field gives are the profile.
        {"bytes after the profile's end", trailing, true, kOk},
        {"CLUT one byte longer than its tag", WithEntry(kA2B0Entry, 2, kGrid2Clut - 1), true,
         kProfileCannotRead},
        // The output tables follow the CLUT inside the tag.
        {"output tables one byte short", WithEntry(kA2B0Entry, 2, kGrid2Clut + 3 * 256 - 1), true,
         kProfileCannotRead},
        // The description is not read on the way in, and is replaced on the way out.
        {"desc count one past its tag", WithDescCount(kDescTextRoom + 1), true, kOk},
        {"desc count 0xFFFFFFFF", WithDescCount(0xFFFFFFFF), true, kOk},
    };
    const struct {
        const char* what;
        size_t position;
    } counts[] = {{"inputs", 8}, {"outputs", 9}, {"grid points", 10}};
    for (const auto& count : counts) {
        for (const uint8_t value : {0, 1, 16, 255}) {
            cases.push_back({"lut8 with " + std::to_string(value) + " " + count.what,
                             WithLutByte(count.position, value), true, kProfileCannotRead});
        }
    }
    return cases;
}

// A count or size read from a file must never make the program ask for more memory than the
// file could fill.
TEST(MalformedProfileTest, EveryDamageGetsItsStatusWithinTheMemoryTheFileAllows) {
    TempDir dir;
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        IccProfile parsed;
        Failure failure;
        {
            WatchAllocations watch;
            EXPECT_EQ(IccParseProfile(c.bytes, &parsed, &failure) == kOk, c.parses)
                << failure.reason;
            EXPECT_LE(watch.Largest(), c.bytes.size() + 1024);
        }
        const std::string path = dir.File("in.icc");
        ASSERT_TRUE(WriteBytesToFile(path, c.bytes));
        auto work = std::make_unique<AdjustWork>();
        ASSERT_TRUE(SetPathField(&work->inputPath, path));
        {
            WatchAllocations watch;
            EXPECT_EQ(LoadProfileTables(work.get()), c.status) << work->lastError;
            // The file once as read, and once more for the working copy's largest piece.
            EXPECT_LE(watch.Largest(), c.bytes.size() + 1024);
        }
        EXPECT_EQ(work->lastError.empty(), c.status == kOk) << work->lastError;
        EXPECT_EQ(work->workProfile.tags.empty(), c.status != kOk);
    }
}

std::vector<uint8_t> WithHeaderField(size_t position, uint32_t value) {
    std::vector<uint8_t> bytes = SmallProfile();
    StoreBe32(bytes, position, value);
    return bytes;
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool parses;       // other programs may still read it: only its tables are not ours to adjust
    const char* says;  // the field the reason names
};

std::vector<HeaderCase> HeaderCases() {
    const uint32_t size = static_cast<uint32_t>(SmallProfile().size());
    return {
        {"no 'acsp'", WithHeaderField(36, 0), false, "signature field"},
        {"'ACSP'", WithHeaderField(36, IccSignature("ACSP")), false, "signature field"},
        {"size field 0", WithHeaderField(0, 0), false, "size field"},
        {"size field 131", WithHeaderField(0, 131), false, "size field"},
        {"size field one past the file", WithHeaderField(0, size + 1), false, "size field"},
        {"size field 0xFFFFFFFF", WithHeaderField(0, 0xFFFFFFFF), false, "size field"},
        {"RGB device colour space", WithHeaderField(16, IccSignature("RGB ")), true,
         "colour space field"},
        {"GRAY device colour space", WithHeaderField(16, IccSignature("GRAY")), true,
         "colour space field"},
        {"4CLR device colour space", WithHeaderField(16, IccSignature("4CLR")), true,
         "colour space field"},
        {"RGB connection space", WithHeaderField(20, IccSignature("RGB ")), true,
         "connection space field"},
        {"version 255", WithHeaderField(8, 0xFF000000), true, "version field"},
        {"version 0", WithHeaderField(8, 0), true, "version field"},
        {"version 3.4", WithHeaderField(8, 0x03400000), true, "version field"},
        {"version 5.0", WithHeaderField(8, 0x05000000), true, "version field"},
    };
}

// A header that says the file is no profile, or not a CMYK to Lab profile of a version this
// program writes, is refused by the field that says so, before the rest of the file is looked
// at: a tag table that cannot be read does not change the reason.
TEST(MalformedProfileTest, TheHeaderIsCheckedBeforeTheRest) {
    TempDir dir;
    const std::string input = dir.File("in.icc");
    for (const HeaderCase& c : HeaderCases()) {
        SCOPED_TRACE(c.name);
        IccProfile parsed;
        Failure failure;
        ASSERT_EQ(IccParseProfile(c.bytes, &parsed, &failure) == kOk, c.parses) << failure.reason;
        if (c.parses) {
            // What `info` says of such a profile's tables.
            const TableInfo info = InspectTable(parsed, 0);
            EXPECT_FALSE(info.adjustable);
            EXPECT_NE(info.reason.find(c.says), std::string::npos) << info.reason;
        } else {
            EXPECT_NE(failure.reason.find(c.says), std::string::npos) << failure.reason;
        }
        std::vector<uint8_t> unreadableTable = c.bytes;
        StoreBe32(unreadableTable, kIccHeaderSize, 0xFFFFFFFF);
        for (const std::vector<uint8_t>& bytes : {c.bytes, unreadableTable}) {
            ASSERT_TRUE(WriteBytesToFile(input, bytes));
            auto work = std::make_unique<AdjustWork>();
            WatchAllocations watch;
            ASSERT_EQ(LoadFrom(work.get(), input), kProfileCannotRead);
            EXPECT_NE(work->lastError.find(c.says), std::string::npos) << work->lastError;
            EXPECT_LE(watch.Largest(), bytes.size() + 1024);
            EXPECT_TRUE(work->sourceProfile.tags.empty());
        }
    }
}

// The file's bytes are held once while they are read, in one buffer sized from the header
// that becomes the tag data; a load holds them no more often: the working copy shares them
// until a table is stored into it, and is then copied once.
TEST(MalformedProfileTest, ReadingHoldsTheFileOnce) {
    GeneratorOptions options;
    options.gridPoints = 23;  // three lut16 tables of 1.7 MB: the record's grids keep their size
    options.lut16Tables = true;
    const std::vector<uint8_t> bytes = GenerateProfile(options);
    const auto size = static_cast<int64_t>(bytes.size());
    TempDir dir;
    const std::string input = dir.File("in.icc");
    ASSERT_TRUE(WriteBytesToFile(input, bytes));
    {
        IccProfile profile;
        std::FILE* file = std::fopen(input.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        WatchAllocations watch;
        EXPECT_EQ(IccReadProfile(file, &profile), kOk);
        std::fclose(file);
        EXPECT_LE(watch.Peak(), size + 64 * 1024);
    }
    auto work = std::make_unique<AdjustWork>();
    ASSERT_EQ(LoadFrom(work.get(), input), kOk) << work->lastError;
    // Loaded again, the record's slots and grids keep their memory: whatever the load holds
    // beyond what it ends with is the reading's.
    WatchAllocations watch;
    ASSERT_EQ(LoadProfileTables(work.get()), kOk) << work->lastError;
    // The tables' decoding aids are small beside a second copy of the file.
    EXPECT_LE(watch.Peak() - watch.Held(), size / 4);
    EXPECT_LE(work->sourceProfile.data.capacity(), bytes.size());
    EXPECT_TRUE(work->workProfile.data.Shared());
    EXPECT_EQ(work->workProfile.data.data(), work->sourceProfile.data.data());

    // Writing it back: the working copy's own block, made once with a little room for the new
    // description and the alignment, the tables encoded one at a time, the tags aligned and
    // the file written from that block. A second copy of the whole profile at any step (a new
    // block for the description or the padding, the file assembled in memory) would show here.
    uint32_t tableSize = 0;
    ASSERT_TRUE(IccFindTag(work->workProfile, IccSignature("A2B0"), &tableSize, nullptr));
    const int64_t room = int64_t{kIccCopySlack} + 3 * int64_t(work->workProfile.tags.size());
    {
        IccProfile working;
        ASSERT_EQ(IccCopyProfile(&working, work->workProfile), kOk);
        ASSERT_EQ(IccOwnData(&working), kOk);
        EXPECT_FALSE(working.data.Shared());
        EXPECT_LE(working.data.capacity(), bytes.size() + static_cast<size_t>(room));
    }
    WatchAllocations writing;
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), dir.File("out.icc")), kOk) << work->lastError;
    // The block once, one table's codes at a time, and the encoder's lookup tables, whose size
    // does not depend on the file's.
    EXPECT_LE(writing.Peak(), size + room + int64_t{tableSize} + 2 * 1024 * 1024);
    IccProfile original;
    IccProfile written;
    ASSERT_EQ(IccParseProfile(bytes, &original), kOk);
    EXPECT_EQ(IccParseProfile(ReadFileBytes(dir.File("out.icc")), &written), kOk);
    EXPECT_EQ(written.tags.size(), original.tags.size());
}

// With two entries of one signature, which is meant is a guess: the first would be adjusted and
// the second written unchanged beside it.
TEST(MalformedProfileTest, SignaturesListedTwiceAreRefused) {
    const struct {
        Entry entry;
        uint32_t signature;
        const char* name;
    } cases[] = {{kCprtEntry, IccSignature("A2B0"), "A2B0"},
                 {kWtptEntry, IccSignature("desc"), "desc"},
                 {kA2B2Entry, IccSignature("A2B1"), "A2B1"}};
    TempDir dir;
    const std::string input = dir.File("in.icc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytesToFile(input, WithEntry(c.entry, 0, c.signature)));
        auto work = std::make_unique<AdjustWork>();
        ASSERT_EQ(LoadFrom(work.get(), input), kProfileCannotRead);
        EXPECT_NE(
            work->lastError.find("tag '" + std::string(c.name) + "' is listed more than once"),
            std::string::npos)
            << work->lastError;
        EXPECT_TRUE(work->workProfile.tags.empty());
    }
}

TEST(MalformedProfileTest, DescriptionCountPastItsTagReadsAsNoDescription) {
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(WithDescCount(kDescTextRoom), &profile), kOk);
    EXPECT_EQ(ReadDescription(profile), "Vellicor Synthetic CMYK Printer");
    for (const uint32_t count : {kDescTextRoom + 1, uint32_t{0xFFFFFFFF}}) {
        ASSERT_EQ(IccParseProfile(WithDescCount(count), &profile), kOk);
        EXPECT_EQ(ReadDescription(profile), "");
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
        EXPECT_EQ(LoadFrom(work.get(), DataFile(c.file)), kProfileCannotRead);
        EXPECT_NE(work->lastError.find(c.reason), std::string::npos) << work->lastError;
    }
}

// Every tag's data starts 3 bytes past a boundary and the table lists the tags last first:
// aligning them in table order moved the tags already aligned off their boundaries again.
TEST(MalformedProfileTest, TagsListedOutOfOrderAreAllWrittenAligned) {
    TempDir dir;
    auto work = std::make_unique<AdjustWork>();
    ASSERT_EQ(LoadFrom(work.get(), DataFile("tags-listed-out-of-order.icc")), kOk)
        << work->lastError;
    const IccProfile before = work->sourceProfile;
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), dir.File("out.icc")), kOk);
    IccProfile written;
    ASSERT_EQ(IccParseProfile(ReadFileBytes(dir.File("out.icc")), &written), kOk);
    for (const IccTagEntry& entry : written.tags) {
        EXPECT_EQ(entry.offset % 4, 0u) << entry.signature;
        if (entry.signature == IccSignature("desc")) {
            continue;
        }
        std::vector<uint8_t> was(entry.size);
        std::vector<uint8_t> is(entry.size);
        ASSERT_EQ(IccGetTagBytes(before, entry.signature, 0, entry.size, was.data()), kOk);
        ASSERT_EQ(IccGetTagBytes(written, entry.signature, 0, entry.size, is.data()), kOk);
        EXPECT_EQ(was, is) << entry.signature;
    }
}

}  // namespace
}  // namespace vellicor
