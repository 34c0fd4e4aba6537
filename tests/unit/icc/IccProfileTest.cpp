#include "icc/IccProfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "icc/ByteOrder.h"

namespace vellicor {
namespace {

using fixtures::GenerateProfile;
using fixtures::GeneratorOptions;

struct Variant {
    const char* name;
    GeneratorOptions options;
};

GeneratorOptions With(void (*change)(GeneratorOptions&)) {
    GeneratorOptions options;
    change(options);
    return options;
}

std::vector<Variant> ValidVariants() {
    return {
        {"grid9", {}},
        {"grid2", With([](GeneratorOptions& o) { o.gridPoints = 2; })},
        {"grid11", With([](GeneratorOptions& o) { o.gridPoints = 11; })},
        {"shared", With([](GeneratorOptions& o) { o.sharedTables = true; })},
        {"oddOffset", With([](GeneratorOptions& o) { o.oddOffset = true; })},
        {"gap", With([](GeneratorOptions& o) { o.gapAfterTagTable = 20; })},
        {"oddGap", With([](GeneratorOptions& o) { o.gapAfterTagTable = 7; })},
        {"lut16", With([](GeneratorOptions& o) { o.lut16Tables = true; })},
        {"noA2B2", With([](GeneratorOptions& o) { o.omitA2B2 = true; })},
    };
}

TEST(IccProfileTest, EveryValidLayoutRoundTripsByteForByte) {
    for (const Variant& variant : ValidVariants()) {
        SCOPED_TRACE(variant.name);
        const std::vector<uint8_t> bytes = GenerateProfile(variant.options);
        IccProfile profile;
        ASSERT_EQ(IccParseProfile(bytes, &profile), kOk);
        EXPECT_EQ(profile.deviceClass, IccSignature("prtr"));
        EXPECT_EQ(profile.tagCount, profile.tags.size());
        EXPECT_EQ(IccSerializeProfile(profile), bytes);
    }
}

TEST(IccProfileTest, HeaderFieldsAreDecodedFromBigEndian) {
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(GenerateProfile({}), &profile), kOk);
    EXPECT_EQ(profile.version, 0x02100000u);
    EXPECT_EQ(profile.colorSpace, IccSignature("CMYK"));
    EXPECT_EQ(profile.pcs, IccSignature("Lab "));
    EXPECT_EQ(profile.magic, IccSignature("acsp"));
    EXPECT_EQ(profile.dateTime, (std::array<uint16_t, 6>{2026, 1, 14, 9, 30, 0}));
    EXPECT_EQ(profile.illuminant, (std::array<int32_t, 3>{0xF6D6, 0x10000, 0xD32D}));
}

// Builds a profile of `fileSize` bytes whose tag table is given entry by entry.
std::vector<uint8_t> HandMade(const std::vector<IccTagEntry>& entries, size_t fileSize) {
    std::vector<uint8_t> bytes(fileSize, 0);
    std::span<uint8_t> s(bytes);
    StoreBe32(s, 0, static_cast<uint32_t>(fileSize));
    StoreBe32(s, 12, IccSignature("prtr"));
    StoreBe32(s, 36, IccSignature("acsp"));
    StoreBe32(s, 128, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        StoreBe32(s, 132 + 12 * i, entries[i].signature);
        StoreBe32(s, 136 + 12 * i, entries[i].offset);
        StoreBe32(s, 140 + 12 * i, entries[i].size);
    }
    return bytes;
}

TEST(IccProfileTest, MalformedFilesAreRefused) {
    const uint32_t sig = IccSignature("desc");
    std::vector<uint8_t> unknownClass = GenerateProfile({});
    StoreBe32(unknownClass, 12, IccSignature("xxxx"));
    std::vector<uint8_t> hugeCount = HandMade({}, 132);
    StoreBe32(hugeCount, 128, 0xFFFFFFFF);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"127 bytes", std::vector<uint8_t>(127, 0)},
        {"unknown class", unknownClass},
        {"header only, no tag count", HandMade({}, 128)},
        {"tag count 0xFFFFFFFF", hugeCount},
        {"ends inside the tag table",
         GenerateProfile(With([](GeneratorOptions& o) { o.truncateTo = 150; }))},
        {"ends inside the tag data",
         GenerateProfile(With([](GeneratorOptions& o) { o.truncateTo = 2000; }))},
        {"offset wraps 32 bits", HandMade({{sig, 0xFFFFFFF0, 0x20}}, 200)},
        {"one byte past the end", HandMade({{sig, 144, 57}}, 200)},
        {"tag inside the header", HandMade({{sig, 100, 8}}, 200)},
        {"tag inside the tag table", HandMade({{sig, 140, 8}}, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IccProfile profile;
        Failure failure;
        EXPECT_EQ(IccParseProfile(c.bytes, &profile, &failure), kIccFailed);
        EXPECT_EQ(failure.status, kIccFailed);
        EXPECT_FALSE(failure.reason.empty());
        EXPECT_TRUE(profile.tags.empty());
        EXPECT_TRUE(profile.data.empty());
    }
}

TEST(IccProfileTest, TagEndingExactlyAtTheFileEndIsValid) {
    const uint32_t sig = IccSignature("desc");
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(HandMade({{sig, 144, 56}}, 200), &profile), kOk);
    EXPECT_EQ(IccDataBlockStart(profile), 144u);
    EXPECT_EQ(IccDataBlockSize(profile), 56u);
    ASSERT_EQ(IccParseProfile(HandMade({}, 132), &profile), kOk);
    EXPECT_EQ(profile.tagCount, 0u);
}

// A pipe holding `bytes`, written whole before anything is read (they fit its buffer).
std::FILE* StreamOf(const std::vector<uint8_t>& bytes) {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) {
        return nullptr;
    }
    const ssize_t written = write(ends[1], bytes.data(), bytes.size());
    close(ends[1]);
    if (written != static_cast<ssize_t>(bytes.size())) {
        close(ends[0]);
        return nullptr;
    }
    return fdopen(ends[0], "rb");
}

// Only the bytes the header's size field gives are read, from a file or a stream alike: what
// follows is left where it is, and a source that ends before them is refused by that field.
TEST(IccProfileTest, ReadingStopsWhereTheHeaderSaysTheProfileEnds) {
    const std::vector<uint8_t> profile =
        GenerateProfile(With([](GeneratorOptions& o) { o.gridPoints = 2; }));
    const std::string rest = "what follows the profile";
    std::vector<uint8_t> followed = profile;
    followed.insert(followed.end(), rest.begin(), rest.end());
    const std::vector<uint8_t> cut(profile.begin(), profile.end() - 1);
    fixtures::TempDir dir;
    const auto fileOf = [&](const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File("in.icc");
        EXPECT_TRUE(fixtures::WriteBytesToFile(path, bytes));
        return std::fopen(path.c_str(), "rb");
    };
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "file");
        std::FILE* source = stream ? StreamOf(followed) : fileOf(followed);
        ASSERT_NE(source, nullptr);
        IccProfile read;
        Failure failure;
        ASSERT_EQ(IccReadProfile(source, &read, &failure), kOk) << failure.reason;
        EXPECT_EQ(IccSerializeProfile(read), profile);
        std::string after(100, '\0');
        after.resize(std::fread(after.data(), 1, after.size(), source));
        EXPECT_EQ(after, rest);
        std::fclose(source);

        source = stream ? StreamOf(cut) : fileOf(cut);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(IccReadProfile(source, &read, &failure), kIccFailed);
        EXPECT_EQ(failure.status, kIccFailed);
        EXPECT_NE(failure.reason.find("size field"), std::string::npos) << failure.reason;
        EXPECT_TRUE(read.data.empty());
        std::fclose(source);
    }
}

IccProfile ProfileWith(std::vector<IccTagEntry> entries, std::vector<uint8_t> data) {
    IccProfile profile;
    profile.deviceClass = IccSignature("prtr");
    profile.magic = IccSignature("acsp");
    profile.tagCount = static_cast<uint32_t>(entries.size());
    profile.tags = std::move(entries);
    profile.data = std::move(data);
    return profile;
}

std::vector<uint8_t> TagBytes(const IccProfile& profile, const char (&sig)[5]) {
    uint32_t size = 0;
    uint32_t offset = 0;
    EXPECT_TRUE(IccFindTag(profile, IccSignature(sig), &size, &offset));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(IccGetTagBytes(profile, IccSignature(sig), 0, size, out.data()), kOk);
    return out;
}

TEST(IccProfileTest, ReplaceTagMovesOnlyTheTagsAfterIt) {
    // Table order differs from data order: the middle tag's data is listed last.
    const uint32_t base = 132 + 12 * 3;
    std::vector<uint8_t> data = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    const std::vector<IccTagEntry> entries = {{IccSignature("cccc"), base + 8, 4},
                                              {IccSignature("aaaa"), base, 4},
                                              {IccSignature("bbbb"), base + 4, 4}};
    for (const std::vector<uint8_t>& replacement :
         {std::vector<uint8_t>{9, 9, 9, 9, 9, 9, 9, 9}, std::vector<uint8_t>{9, 9}}) {
        IccProfile profile = ProfileWith(entries, data);
        ASSERT_EQ(IccReplaceTag(&profile, IccSignature("bbbb"),
                                static_cast<uint32_t>(replacement.size()), replacement.data()),
                  kOk);
        const int64_t change = static_cast<int64_t>(replacement.size()) - 4;
        EXPECT_EQ(profile.tags[1].offset, base);
        EXPECT_EQ(profile.tags[2].offset, base + 4);
        EXPECT_EQ(int64_t{profile.tags[0].offset}, base + 8 + change);
        EXPECT_EQ(TagBytes(profile, "aaaa"), (std::vector<uint8_t>{1, 1, 1, 1}));
        EXPECT_EQ(TagBytes(profile, "bbbb"), replacement);
        EXPECT_EQ(TagBytes(profile, "cccc"), (std::vector<uint8_t>{3, 3, 3, 3}));
        EXPECT_EQ(IccDataBlockSize(profile), profile.data.size());
    }
    IccProfile profile = ProfileWith(entries, data);
    EXPECT_EQ(IccReplaceTag(&profile, IccSignature("zzzz"), 1, data.data()), kIccFailed);
}

// Replacing one tag never changes another's bytes: a tag whose data others use too, wholly or
// in part, gets data of its own.
TEST(IccProfileTest, ReplacingATagWhoseDataIsSharedLeavesTheOthersTheirBytes) {
    const uint32_t base = 132 + 12 * 3;
    // aaaa holds bbbb's data at its start and cccc's after it.
    const IccProfile shared = ProfileWith({{IccSignature("aaaa"), base, 8},
                                           {IccSignature("bbbb"), base, 4},
                                           {IccSignature("cccc"), base + 4, 4}},
                                          {1, 1, 1, 1, 2, 2, 2, 2});
    const std::vector<uint8_t> replacement = {9, 9, 9, 9, 9, 9};
    for (const uint32_t signature :
         {IccSignature("aaaa"), IccSignature("bbbb"), IccSignature("cccc")}) {
        SCOPED_TRACE(signature);
        IccProfile profile = shared;
        ASSERT_EQ(IccReplaceTag(&profile, signature, static_cast<uint32_t>(replacement.size()),
                                replacement.data()),
                  kOk);
        IccProfile again;
        ASSERT_EQ(IccParseProfile(IccSerializeProfile(profile), &again), kOk);
        for (const IccProfile* p : {&profile, &again}) {
            for (const IccTagEntry& entry : shared.tags) {
                std::vector<uint8_t> expected(entry.size);
                ASSERT_EQ(IccGetTagBytes(shared, entry.signature, 0, entry.size, expected.data()),
                          kOk);
                uint32_t size = 0;
                ASSERT_TRUE(IccFindTag(*p, entry.signature, &size, nullptr));
                std::vector<uint8_t> is(size);
                ASSERT_EQ(IccGetTagBytes(*p, entry.signature, 0, size, is.data()), kOk);
                EXPECT_EQ(is, entry.signature == signature ? replacement : expected)
                    << entry.signature;
            }
        }
    }
}

// Version 4 requires a profile's length to be a multiple of 4; version 2 profiles are written
// as long as their data.
TEST(IccProfileTest, VersionFourProfilesEndOnAMultipleOfFour) {
    const uint32_t base = 132 + 12;
    for (const uint32_t version : {0x02100000u, 0x04200000u}) {
        for (uint32_t length = 4; length < 8; ++length) {
            SCOPED_TRACE(std::to_string(version >> 24) + ", " + std::to_string(length));
            IccProfile profile = ProfileWith({{IccSignature("aaaa"), base, length}},
                                             std::vector<uint8_t>(length, 7));
            profile.version = version;
            ASSERT_EQ(IccAlignTags(&profile), kOk);
            const std::vector<uint8_t> bytes = IccSerializeProfile(profile);
            const uint32_t expected =
                version >= 0x04000000u ? (base + length + 3) / 4 * 4 : base + length;
            EXPECT_EQ(bytes.size(), expected);
            EXPECT_EQ(profile.size, expected);
            uint32_t sizeField = 0;
            LoadBe32(bytes, 0, &sizeField);
            EXPECT_EQ(sizeField, expected);
            EXPECT_TRUE(std::all_of(bytes.begin() + base + length, bytes.end(),
                                    [](uint8_t b) { return b == 0; }));
        }
    }
}

TEST(IccProfileTest, AlignTagsPadsBeforeMisalignedTagsAndMovesSharedOnesTogether) {
    const uint32_t base = 132 + 12 * 3;  // 168, a multiple of 4
    std::vector<uint8_t> data = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
    IccProfile profile = ProfileWith({{IccSignature("aaaa"), base, 6},
                                      {IccSignature("bbbb"), base + 6, 4},
                                      {IccSignature("cccc"), base + 6, 4}},
                                     data);
    ASSERT_EQ(IccAlignTags(&profile), kOk);
    EXPECT_EQ(profile.tags[1].offset, base + 8);
    EXPECT_EQ(profile.tags[2].offset, base + 8);
    EXPECT_EQ(profile.data, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 0, 2, 2, 2, 2}));
    EXPECT_EQ(profile.size, base + 12);
    EXPECT_EQ(IccSerializeProfile(profile).size(), profile.size);
}

TEST(IccProfileTest, TagBytesAreBoundToTheirTag) {
    const uint32_t base = 132 + 12 * 2;
    IccProfile profile =
        ProfileWith({{IccSignature("aaaa"), base, 4}, {IccSignature("aaaa"), base + 4, 4}},
                    {1, 2, 3, 4, 5, 6, 7, 8});
    std::array<uint8_t, 4> out{};
    ASSERT_EQ(IccGetTagBytes(profile, IccSignature("aaaa"), 1, 3, out.data()), kOk);
    EXPECT_EQ(out, (std::array<uint8_t, 4>{2, 3, 4, 0}));  // the first entry of two wins
    EXPECT_EQ(IccGetTagBytes(profile, IccSignature("aaaa"), 2, 3, out.data()), kIccFailed);
    EXPECT_EQ(IccSetTagBytes(&profile, IccSignature("aaaa"), 4, 1, out.data()), kIccFailed);
    EXPECT_EQ(IccSetTagBytes(&profile, IccSignature("aaaa"), 0, 2, out.data()), kOk);
    EXPECT_EQ(profile.data[4], 5);  // the second entry's data is untouched

    IccProfile copy;
    ASSERT_EQ(IccCopyProfile(&copy, profile), kOk);
    IccFreeProfile(&profile);
    EXPECT_FALSE(IccFindTag(profile, IccSignature("aaaa"), nullptr, nullptr));
    EXPECT_EQ(IccGetTagBytes(profile, IccSignature("aaaa"), 0, 1, out.data()), kIccFailed);
    EXPECT_TRUE(IccFindTag(copy, IccSignature("aaaa"), nullptr, nullptr));
}

}  // namespace
}  // namespace vellicor

namespace vellicor {
namespace {

// A copy shares its original's block until one of them changes: each way of changing a tag
// gives the changed profile a block of its own and leaves the other's bytes as they were.
TEST(IccProfileTest, CopiesShareTheBlockUntilOneChanges) {
    IccProfile original;
    ASSERT_EQ(IccParseProfile(fixtures::GenerateProfile({}), &original), kOk);
    const std::vector<uint8_t> asRead(original.data.begin(), original.data.end());
    const uint32_t desc = IccSignature("desc");
    const uint32_t a2b0 = IccSignature("A2B0");
    const uint8_t ones[4] = {1, 1, 1, 1};
    const struct {
        const char* name;
        bool (*change)(IccProfile*, const uint8_t*);
    } cases[] = {
        {"set bytes",
         [](IccProfile* p, const uint8_t* b) {
             return IccSetTagBytes(p, IccSignature("desc"), 0, 4, b) == kOk;
         }},
        {"in place",
         [](IccProfile* p, const uint8_t* b) {
             const auto bytes = IccTagDataInPlace(p, IccSignature("A2B0"));
             std::copy_n(b, 4, bytes.begin());
             return bytes.size() >= 4;
         }},
        {"replace",
         [](IccProfile* p, const uint8_t* b) {
             return IccReplaceTag(p, IccSignature("desc"), 4, b) == kOk;
         }},
        {"remove", [](IccProfile* p,
                      const uint8_t*) { return IccRemoveTag(p, IccSignature("A2B0")) == kOk; }},
        {"own", [](IccProfile* p, const uint8_t*) { return IccOwnData(p) == kOk; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IccProfile copy;
        ASSERT_EQ(IccCopyProfile(&copy, original), kOk);
        EXPECT_TRUE(copy.data.Shared());
        EXPECT_EQ(copy.data.data(), original.data.data());
        ASSERT_TRUE(c.change(&copy, ones));
        EXPECT_FALSE(copy.data.Shared());
        EXPECT_NE(copy.data.data(), original.data.data());
        EXPECT_EQ(original.data, asRead);
        EXPECT_TRUE(IccFindTag(original, a2b0, nullptr, nullptr));
        EXPECT_FALSE(IccTagData(original, desc).empty());
    }
    // Changed alone, a profile changes its block where it lies.
    IccProfile alone;
    ASSERT_EQ(IccCopyProfile(&alone, original), kOk);
    IccFreeProfile(&original);
    EXPECT_FALSE(alone.data.Shared());
    const uint8_t* const block = alone.data.data();
    ASSERT_EQ(IccSetTagBytes(&alone, desc, 0, 4, ones), kOk);
    EXPECT_EQ(alone.data.data(), block);
}

// Whichever tag goes, first, in the middle or last in the data, every other tag keeps its
// bytes and the profile reads again.
TEST(IccProfileTest, EveryOtherTagKeepsItsBytes) {
    IccProfile original;
    ASSERT_EQ(IccParseProfile(fixtures::GenerateProfile({}), &original), kOk);
    std::vector<IccTagEntry> byOffset = original.tags;
    std::sort(byOffset.begin(), byOffset.end(),
              [](const IccTagEntry& a, const IccTagEntry& b) { return a.offset < b.offset; });
    for (const IccTagEntry& gone :
         {byOffset.front(), byOffset[byOffset.size() / 2], byOffset.back()}) {
        SCOPED_TRACE(gone.signature);
        IccProfile profile;
        ASSERT_EQ(IccCopyProfile(&profile, original), kOk);
        ASSERT_EQ(IccRemoveTag(&profile, gone.signature), kOk);
        EXPECT_NE(IccRemoveTag(&profile, gone.signature), kOk);
        ASSERT_EQ(IccAlignTags(&profile), kOk);
        IccProfile reread;
        Failure why;
        ASSERT_EQ(IccParseProfile(IccSerializeProfile(profile), &reread, &why), kOk) << why.reason;
        EXPECT_EQ(reread.tags.size(), original.tags.size() - 1);
        EXPECT_FALSE(IccFindTag(reread, gone.signature, nullptr, nullptr));
        for (const IccTagEntry& entry : original.tags) {
            if (entry.signature == gone.signature) {
                continue;
            }
            const auto was = IccTagData(original, entry.signature);
            const auto now = IccTagData(reread, entry.signature);
            EXPECT_TRUE(std::equal(was.begin(), was.end(), now.begin(), now.end()))
                << entry.signature;
        }
    }
}

TEST(IccProfileTest, SignaturesReadAsTheirFourCharacters) {
    EXPECT_EQ(SignatureText(IccSignature("A2B0")), "A2B0");
    EXPECT_EQ(SignatureText(IccSignature("Lab ")), "Lab ");
    EXPECT_EQ(SignatureText(IccSignature("Lab "), SignatureSpaces::kTrimmed), "Lab");
    EXPECT_EQ(SignatureText(0x41000142u), "A??B");
    // Only trailing spaces are padding.
    EXPECT_EQ(SignatureText(IccSignature(" a b"), SignatureSpaces::kTrimmed), " a b");
}

TEST(IccProfileTest, TagDataIsApartTheSameOrOverlapping) {
    struct Case {
        IccTagEntry a;
        IccTagEntry b;
        TagDataRelation relation;
    };
    const Case cases[] = {
        {{1, 200, 40}, {2, 240, 10}, TagDataRelation::kApart},  // b starts where a ends
        {{1, 200, 40}, {2, 200, 40}, TagDataRelation::kSame},
        {{1, 200, 40}, {2, 200, 12}, TagDataRelation::kOverlapping},  // one offset, two sizes
        {{1, 200, 40}, {2, 239, 10}, TagDataRelation::kOverlapping},
        {{1, 239, 10}, {2, 200, 40}, TagDataRelation::kOverlapping},
        {{1, 200, 40}, {2, 180, 20}, TagDataRelation::kApart},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IccTagDataRelation(c.a, c.b), c.relation) << c.a.offset << " / " << c.b.offset;
        EXPECT_EQ(IccTagDataRelation(c.b, c.a), c.relation) << c.b.offset << " / " << c.a.offset;
    }
}

TEST(IccProfileTest, EarlierSharersAreTheTagsOfTheSameBytes) {
    IccProfile profile;
    ASSERT_EQ(
        IccParseProfile(GenerateProfile(With([](GeneratorOptions& o) { o.sharedTables = true; })),
                        &profile),
        kOk);
    const uint32_t tags[] = {IccSignature("A2B0"), IccSignature("A2B1"), IccSignature("A2B2"),
                             IccSignature("desc"), IccSignature("B2A0")};
    EXPECT_TRUE(IccEarlierSharers(profile, tags, 0).empty());
    EXPECT_EQ(IccEarlierSharers(profile, tags, 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(IccEarlierSharers(profile, tags, 2), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(IccEarlierSharers(profile, tags, 3).empty());
    EXPECT_TRUE(IccEarlierSharers(profile, tags, 4).empty());  // absent
    EXPECT_TRUE(IccEarlierSharers(profile, tags, 9).empty());  // past the list
}

}  // namespace
}  // namespace vellicor
