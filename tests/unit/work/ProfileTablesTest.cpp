#include "work/ProfileTables.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <filesystem>
#include <memory>

#include "fixtures/AtomicWriteFault.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProfileTestSupport.h"
#include "fixtures/TempDir.h"
#include "icc/AtomicFile.h"
#include "icc/ByteOrder.h"
#include "icc/DescTag.h"

namespace vellicor {
namespace {

using fixtures::FreshWork;
using fixtures::GenerateProfile;
using fixtures::GeneratorOptions;
using fixtures::LoadFrom;
using fixtures::ParseFile;
using fixtures::ReadFileBytes;
using fixtures::TagData;
using fixtures::TempDir;
using fixtures::WriteBytesToFile;

constexpr uint64_t kClutPosition = 48 + 256 * 4;

std::string WriteProfile(const TempDir& dir, const std::string& name,
                         const GeneratorOptions& options) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteBytesToFile(path, GenerateProfile(options)));
    return path;
}

TEST(ProfileTablesTest, NineGridTablesFillTheirSlotsFromTheClutPosition) {
    TempDir dir;
    const std::string path = WriteProfile(dir, "in.icc", {});
    auto work = FreshWork();
    ASSERT_EQ(LoadFrom(work.get(), path), kOk);
    const IccProfile source = ParseFile(path);
    for (int table = 0; table < kTableCount; ++table) {
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        EXPECT_EQ(slot.inputChannels, 4);
        EXPECT_EQ(slot.outputChannels, 3);
        EXPECT_EQ(slot.gridPoints, 9);
        const std::vector<uint8_t> tag = TagData(source, TableSignature(table));
        ASSERT_GE(tag.size(), kClutPosition + 19683);
        EXPECT_TRUE(
            std::equal(slot.clut.begin(), slot.clut.begin() + 19683, tag.begin() + kClutPosition));
        EXPECT_TRUE(std::all_of(slot.clut.begin() + 19683, slot.clut.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(slot.inputTables[3][200], 200);
    }
    // The paper white node of the colorimetric table is near L* 95 and neutral-ish.
    EXPECT_NEAR(work->lutSlots[1].clut[0] * 100.0 / 255.0, 95.0, 1.5);
    EXPECT_EQ(work->sourceProfile.tags.size(), work->workProfile.tags.size());
}

// Only a lut8 table of at most 11 points whose nodes are its bytes smooths the whole table.
TEST(ProfileTablesTest, OnlySmallEightBitTablesSmoothTheWholeTable) {
    const struct {
        const char* name;
        fixtures::TableType type;
        int grid;
        bool shapedInput;
        bool shapedOutput;
        bool whole;
    } cases[] = {
        {"lut8 9", fixtures::TableType::kLut8, 9, false, false, true},
        {"lut8 11 shaped input", fixtures::TableType::kLut8, 11, true, false, true},
        {"lut8 12", fixtures::TableType::kLut8, 12, false, false, false},
        {"lut16 9", fixtures::TableType::kLut16, 9, false, false, false},
        {"lut16 9 shaped output", fixtures::TableType::kLut16, 9, false, true, false},
        {"lutAtoB 9", fixtures::TableType::kLutAtoB, 9, false, false, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        GeneratorOptions options;
        options.tableType = c.type;
        options.gridPoints = c.grid;
        options.shapedInputCurves = c.shapedInput;
        options.shapedOutputCurves = c.shapedOutput;
        auto work = FreshWork();
        ASSERT_EQ(LoadFrom(work.get(), WriteProfile(dir, "p.icc", options)), kOk) << c.name;
        for (int table = 0; table < kTableCount; ++table) {
            EXPECT_EQ(work->lutSlots[static_cast<size_t>(table)].smoothWholeTable, c.whole)
                << c.name << " " << table;
        }
    }
}

// LittleCMS reads a version 2 description's ASCII part (as 7-bit text); the Unicode part,
// which this program reads, holds the name whole.
TEST(ProfileTablesTest, ANameBeyondAsciiIsWrittenWholeInUnicodeAndRenderedInAscii) {
    TempDir dir;
    auto work = FreshWork();
    ASSERT_EQ(LoadFrom(work.get(), WriteProfile(dir, "in.icc", {})), kOk);
    const std::string output = dir.File(
        "Caf\xC3\xA9 Dr\xC3\xBC"
        "ck.icm");
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output), kOk) << work->lastError;
    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    char ascii[64] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", ascii, sizeof ascii);
    EXPECT_STREQ(ascii, "Cafe Druck");
    cmsCloseProfile(profile);
    EXPECT_EQ(ReadDescription(ParseFile(output)),
              "Caf\xC3\xA9 Dr\xC3\xBC"
              "ck");
}

TEST(ProfileTablesTest, LoadFailuresGiveTheirStatusAndReleaseTheProfiles) {
    TempDir dir;
    GeneratorOptions xyz;
    xyz.pcs = IccSignature("XYZ ");
    GeneratorOptions badClass;
    badClass.deviceClass = IccSignature("xxxx");
    GeneratorOptions cut;
    cut.truncateTo = 5000;
    struct Case {
        const char* name;
        std::string path;
        int32_t status;
    } cases[] = {
        {"missing file", dir.File("absent.icc"), kProfileCannotOpen},
        {"unknown class", WriteProfile(dir, "class.icc", badClass), kProfileCannotRead},
        {"cut short", WriteProfile(dir, "cut.icc", cut), kProfileCannotRead},
        {"XYZ connection space", WriteProfile(dir, "xyz.icc", xyz), kProfileCannotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto work = FreshWork();
        EXPECT_EQ(LoadFrom(work.get(), c.path), c.status);
        EXPECT_FALSE(work->lastError.empty());
        EXPECT_TRUE(work->sourceProfile.tags.empty());
        EXPECT_TRUE(work->workProfile.tags.empty());
    }
}

// A2B1 and A2B2 are optional (Ghostscript's XYZ profile has A2B0 alone): a profile without
// A2B2 has its other tables loaded, and is written without one.
TEST(ProfileTablesTest, AMissingA2B2IsLeftOutAndTheOthersLoad) {
    TempDir dir;
    GeneratorOptions options;
    options.omitA2B2 = true;
    auto work = FreshWork();
    const std::string input = WriteProfile(dir, "in.icc", options);
    ASSERT_EQ(LoadFrom(work.get(), input), kOk) << work->lastError;
    EXPECT_EQ(work->lutSlots[0].gridPoints, 9);
    EXPECT_EQ(work->lutSlots[1].gridPoints, 9);
    EXPECT_EQ(work->lutSlots[2].gridPoints, 0);
    EXPECT_EQ(work->keptTables[2], "the profile has no A2B2 table");
    const std::string output = dir.File("out.icm");
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output), kOk) << work->lastError;
    EXPECT_FALSE(IccFindTag(ParseFile(output), IccSignature("A2B2"), nullptr, nullptr));
}

TEST(ProfileTablesTest, ClutRunningPastItsTagIsRefused) {
    TempDir dir;
    std::vector<uint8_t> bytes = GenerateProfile({});
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(bytes, &profile), kOk);
    // Claim 10 grid points in A2B1, whose tag only holds 9.
    uint32_t offset = 0;
    ASSERT_TRUE(IccFindTag(profile, IccSignature("A2B1"), nullptr, &offset));
    bytes[offset + 10] = 10;
    const std::string path = dir.File("in.icc");
    ASSERT_TRUE(WriteBytesToFile(path, bytes));
    auto work = FreshWork();
    EXPECT_EQ(LoadFrom(work.get(), path), kProfileCannotRead);
    EXPECT_EQ(work->lutSlots[1].gridPoints, 0);
}

// What LittleCMS, an independent reader, makes of a profile.
struct LcmsView {
    std::string description;
    std::vector<std::array<double, 3>> lab[3];  // per intent, at the sample points
};

LcmsView ReadWithLcms(const std::string& path) {
    LcmsView view;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(profile, nullptr) << path;
    if (profile == nullptr) {
        return view;
    }
    char text[256] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    view.description = text;
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    for (int intent = 0; intent < 3; ++intent) {
        cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                     static_cast<cmsUInt32Number>(intent),
                                                     cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        EXPECT_NE(transform, nullptr);
        if (transform == nullptr) {
            continue;
        }
        for (double c : {0.0, 30.0, 100.0}) {
            for (double k : {0.0, 55.0, 100.0}) {
                const double cmyk[4] = {c, 70.0 - c / 2, 20.0, k};
                std::array<double, 3> out{};
                cmsDoTransform(transform, cmyk, out.data(), 1);
                view.lab[intent].push_back(out);
            }
        }
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return view;
}

TEST(ProfileTablesTest, UnadjustedOutputKeepsEveryTableAndTagAndReadsInLcms) {
    TempDir dir;
    GeneratorOptions options;
    options.oddOffset = true;  // alignment moves cprt and everything after it by 2
    const std::string input = WriteProfile(dir, "in.icc", options);
    const std::string output = dir.File("Adjusted copy.icm");
    auto work = FreshWork();
    ASSERT_EQ(LoadFrom(work.get(), input), kOk);
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output), kOk);
    EXPECT_TRUE(work->sourceProfile.tags.empty());
    EXPECT_TRUE(work->workProfile.tags.empty());

    const std::vector<uint8_t> written = ReadFileBytes(output);
    const IccProfile before = ParseFile(input);
    const IccProfile after = ParseFile(output);
    EXPECT_EQ(after.size, written.size());
    for (const IccTagEntry& entry : after.tags) {
        EXPECT_EQ(entry.offset % 4, 0u);
        if (entry.signature == IccSignature("desc")) {
            EXPECT_EQ(TagData(after, entry.signature), BuildDescTag("Adjusted copy"));
        } else {
            EXPECT_EQ(TagData(after, entry.signature), TagData(before, entry.signature));
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(after.dateTime[0], local.tm_year + 1900);
    EXPECT_EQ(after.dateTime[1], local.tm_mon + 1);

    const LcmsView in = ReadWithLcms(input);
    const LcmsView out = ReadWithLcms(output);
    EXPECT_EQ(out.description, "Adjusted copy");
    for (int intent = 0; intent < 3; ++intent) {
        ASSERT_EQ(in.lab[intent].size(), out.lab[intent].size());
        for (size_t i = 0; i < in.lab[intent].size(); ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_DOUBLE_EQ(in.lab[intent][i][ch], out.lab[intent][i][ch]);
            }
        }
    }
}

// Version 4 requires a profile's length to be a multiple of 4: a last tag ending off a boundary
// is followed by zeros, counted in the header's size. A version 2 profile ends with its data.
TEST(ProfileTablesTest, VersionFourOutputEndsOnAMultipleOfFour) {
    TempDir dir;
    for (const fixtures::TableType type :
         {fixtures::TableType::kLutAtoB, fixtures::TableType::kLut8}) {
        GeneratorOptions options;
        options.tableType = type;
        options.gridPoints = 5;
        std::vector<uint8_t> bytes = GenerateProfile(options);
        IccProfile generated;
        ASSERT_EQ(IccParseProfile(bytes, &generated), kOk);
        const bool version4 = (generated.version >> 24) == 4;
        SCOPED_TRACE(version4 ? "version 4" : "version 2");
        // The last tag made longer, to a size of 2 mod 4, with the file.
        const auto last = std::max_element(
            generated.tags.begin(), generated.tags.end(),
            [](const IccTagEntry& a, const IccTagEntry& b) { return a.offset < b.offset; });
        ASSERT_EQ(uint64_t{last->offset} + last->size, bytes.size());
        const uint32_t longer = (2 + 4 - last->size % 4) % 4;
        const size_t entry = kIccHeaderSize + 4 +
                             kIccTagEntrySize * static_cast<size_t>(last - generated.tags.begin());
        StoreBe32(bytes, entry + 8, last->size + longer);
        bytes.resize(bytes.size() + longer, 0);
        StoreBe32(bytes, 0, static_cast<uint32_t>(bytes.size()));
        const std::string input = dir.File("in.icc");
        ASSERT_TRUE(WriteBytesToFile(input, bytes));

        auto work = FreshWork();
        ASSERT_EQ(LoadFrom(work.get(), input), kOk) << work->lastError;
        ASSERT_EQ(WriteAdjustedProfileTo(work.get(), dir.File("out.icc"), OnExisting::kReplace),
                  kOk);
        const std::vector<uint8_t> written = ReadFileBytes(dir.File("out.icc"));
        const IccProfile after = ParseFile(dir.File("out.icc"));
        uint64_t dataEnd = 0;
        for (const IccTagEntry& tag : after.tags) {
            dataEnd = std::max(dataEnd, uint64_t{tag.offset} + tag.size);
        }
        ASSERT_EQ(dataEnd % 4, 2u);
        EXPECT_EQ(after.size, written.size());
        EXPECT_EQ(written.size(), version4 ? dataEnd + 2 : dataEnd);
        cmsHPROFILE lcms =
            cmsOpenProfileFromMem(written.data(), static_cast<cmsUInt32Number>(written.size()));
        EXPECT_NE(lcms, nullptr);
        if (lcms != nullptr) {
            cmsCloseProfile(lcms);
        }
    }
}

TEST(ProfileTablesTest, SixteenBitTablesLoadAndAreWrittenBackUnchanged) {
    TempDir dir;
    GeneratorOptions options;
    options.lut16Tables = true;
    const std::string input = WriteProfile(dir, "in.icc", options);
    auto work = FreshWork();
    ASSERT_EQ(LoadFrom(work.get(), input), kOk);
    EXPECT_EQ(work->lutSlots[0].gridPoints, 9);
    EXPECT_EQ(work->lutSlots[0].valueBytes, 2);
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), dir.File("out.icc")), kOk);
    const IccProfile before = ParseFile(input);
    const IccProfile after = ParseFile(dir.File("out.icc"));
    for (int table = 0; table < kTableCount; ++table) {
        EXPECT_EQ(TagData(after, TableSignature(table)), TagData(before, TableSignature(table)));
    }
}

TEST(ProfileTablesTest, ClutChangesReachTheWrittenTable) {
    TempDir dir;
    const std::string input = WriteProfile(dir, "in.icc", {});
    auto work = FreshWork();
    ASSERT_EQ(LoadFrom(work.get(), input), kOk);
    work->lutSlots[2].clut[5] ^= 0xFF;
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), dir.File("out.icc")), kOk);
    const std::vector<uint8_t> before = TagData(ParseFile(input), TableSignature(2));
    const std::vector<uint8_t> after = TagData(ParseFile(dir.File("out.icc")), TableSignature(2));
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i], i == kClutPosition + 5 ? before[i] ^ 0xFF : before[i]) << i;
    }
}

TEST(ProfileTablesTest, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string input = WriteProfile(dir, "in.icc", {});
    const std::string output = dir.File("out.icc");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    ASSERT_TRUE(WriteBytesToFile(output, old));
    const std::size_t files = dir.FileCount();
    auto work = FreshWork();
    ASSERT_EQ(LoadFrom(work.get(), input), kOk);

    // A folder that does not exist: the file cannot be created.
    EXPECT_EQ(WriteAdjustedProfileTo(work.get(), dir.File("no/such/folder/out.icc")),
              kProfileCannotCreate);
    // A path longer than the record holds is refused, never cut.
    EXPECT_EQ(WriteAdjustedProfileTo(work.get(), "/" + std::string(300, 'x')),
              kProfileCannotCreate);
    // Each failing step of the write, injected.
    for (const char* step : {"write", "sync", "close", "rename"}) {
        SCOPED_TRACE(step);
        static const char* failing = nullptr;
        failing = step;
        SetAtomicWriteFault([](const char* s) { return std::string(s) != failing; });
        EXPECT_EQ(WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace),
                  kProfileCannotWrite);
        SetAtomicWriteFault(nullptr);
        EXPECT_EQ(ReadFileBytes(output), old);
        EXPECT_EQ(dir.FileCount(), files);
    }
    // The profile copies were kept: the user can try again.
    ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace), kOk);
    const std::vector<uint8_t> written = ReadFileBytes(output);
    EXPECT_GT(written.size(), 1000u);
    // A second generation finds no profile and leaves the file alone.
    EXPECT_EQ(WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace),
              kProfileCannotWrite);
    EXPECT_EQ(ReadFileBytes(output), written);
    EXPECT_EQ(dir.FileCount(), files);
}

TEST(ProfileTablesTest, ProfileWithoutDescriptionIsNotWritten) {
    TempDir dir;
    GeneratorOptions options;
    options.omitDesc = true;
    auto work = FreshWork();
    ASSERT_EQ(LoadFrom(work.get(), WriteProfile(dir, "in.icc", options)), kOk);
    EXPECT_EQ(WriteAdjustedProfileTo(work.get(), dir.File("out.icc")), kProfileCannotWrite);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.icc")));
}

TEST(ProfileTablesTest, RealGhostscriptProfileRoundTrips) {
    const std::string path = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "libgs-common is not installed";
    }
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(bytes, &profile), kOk);
    std::vector<uint8_t> again = IccSerializeProfile(profile);
    ASSERT_EQ(again.size(), bytes.size());
    // Header bytes 80-127 (creator, profile ID) are not held.
    std::fill(again.begin() + 80, again.begin() + 128, 0);
    std::vector<uint8_t> expected = bytes;
    std::fill(expected.begin() + 80, expected.begin() + 128, 0);
    EXPECT_EQ(again, expected);
}

}  // namespace
}  // namespace vellicor
