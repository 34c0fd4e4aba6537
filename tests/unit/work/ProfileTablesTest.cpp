#include "work/ProfileTables.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

// A slot's stored value of `node`'s channel, and setting it within what the table encodes.
int32_t SlotValue(const LutSlot& slot, size_t node, size_t channel) {
    const size_t i = node * 3 + channel;
    return slot.valueBytes == 2 ? (slot.clut[2 * i] << 8) | slot.clut[2 * i + 1] : slot.clut[i];
}

void SetSlotValue(LutSlot* slot, size_t node, size_t channel, int32_t value) {
    const int32_t v = std::clamp(value, slot->valueMin[channel], slot->valueMax[channel]);
    const size_t i = node * 3 + channel;
    if (slot->valueBytes == 2) {
        slot->clut[2 * i] = static_cast<uint8_t>(v >> 8);
        slot->clut[2 * i + 1] = static_cast<uint8_t>(v);
    } else {
        slot->clut[i] = static_cast<uint8_t>(v);
    }
}

size_t SlotNodes(const LutSlot& slot) {
    const size_t n = static_cast<size_t>(slot.gridPoints);
    return n * n * n * n;
}

// Changes the held slots as a correction would: of every `step` nodes one keeps its colour,
// one moves in a* alone, the others in all three channels, by amounts the tables' codes round;
// with `revertTo`, every fifth node goes back to that slot's colour.
void EditSlots(AdjustWork* work, int32_t step, const AdjustWork* revertTo = nullptr) {
    for (size_t t = 0; t < kTableCount; ++t) {
        LutSlot& slot = work->lutSlots[t];
        if (slot.gridPoints == 0 || slot.sharedWith >= 0) {
            continue;
        }
        const int32_t unit = slot.valueBytes == 2 ? 256 : 1;
        for (size_t node = 0; node < SlotNodes(slot); ++node) {
            if (revertTo != nullptr && node % 5 == 0) {
                for (size_t ch = 0; ch < 3; ++ch) {
                    SetSlotValue(&slot, node, ch, SlotValue(revertTo->lutSlots[t], node, ch));
                }
                continue;
            }
            const size_t kind = node % static_cast<size_t>(step);
            if (kind == 0) {
                continue;
            }
            for (size_t ch = kind == 1 ? 1 : 0; ch < (kind == 1 ? 2 : 3); ++ch) {
                const int32_t by = static_cast<int32_t>((node * 7 + ch * 3) % 11) - 5;
                SetSlotValue(&slot, node, ch, SlotValue(slot, node, ch) + by * unit + by * 37);
            }
        }
    }
}

void CollectNodes(void* context, std::span<const WrittenNode> nodes) {
    auto* collected = static_cast<std::vector<WrittenNode>*>(context);
    collected->insert(collected->end(), nodes.begin(), nodes.end());
}

void IgnoreNodes(void*, std::span<const WrittenNode>) {}

std::vector<GeneratorOptions> TableKinds() {
    std::vector<GeneratorOptions> kinds(5);
    kinds[1].lut16Tables = true;
    kinds[2].lut16Tables = true;
    kinds[2].shapedOutputCurves = true;
    for (const int precision : {1, 2}) {
        GeneratorOptions& atob = kinds[static_cast<size_t>(2 + precision)];
        atob.tableType = fixtures::TableType::kLutAtoB;
        atob.clutPrecision = precision;
        atob.shapedOutputCurves = precision == 2;
        atob.mCurvesAndMatrix = precision == 2;
    }
    return kinds;
}

// The pass that writes a table while it tells what it wrote gives the codes the store gives,
// the colours the read-back gives, and tells exactly the nodes whose colour those codes change.
TEST(ProfileTablesTest, TheOnePassWritesWhatTheStoreWritesAndTellsWhatReadsBack) {
    TempDir dir;
    const std::vector<GeneratorOptions> kinds = TableKinds();
    for (size_t kind = 0; kind < kinds.size(); ++kind) {
        SCOPED_TRACE("table kind " + std::to_string(kind));
        const std::string input = WriteProfile(dir, "in.icc", kinds[kind]);
        auto loaded = FreshWork();
        auto stored = FreshWork();
        auto told = FreshWork();
        for (AdjustWork* work : {loaded.get(), stored.get(), told.get()}) {
            ASSERT_EQ(LoadFrom(work, input), kOk);
        }
        EditSlots(stored.get(), 4);
        EditSlots(told.get(), 4);
        for (int table = 0; table < kTableCount; ++table) {
            const size_t t = static_cast<size_t>(table);
            auto expected = std::make_unique<LutSlot>();
            auto written = std::make_unique<LutSlot>();
            std::string why;
            std::string reason;
            ASSERT_EQ(ReadBackTable(*stored, table, expected.get(), &why), kOk) << why;
            std::vector<WrittenNode> nodes;
            ASSERT_EQ(
                WriteTableTelling(told.get(), table, CollectNodes, &nodes, written.get(), &reason),
                kOk)
                << reason;
            EXPECT_EQ(written->clut, expected->clut);
            const LutSlot& before = loaded->lutSlots[t];
            size_t at = 0;
            for (size_t node = 0; node < SlotNodes(before); ++node) {
                std::array<int32_t, 3> was{};
                std::array<int32_t, 3> now{};
                for (size_t ch = 0; ch < 3; ++ch) {
                    was[ch] = SlotValue(before, node, ch);
                    now[ch] = SlotValue(*expected, node, ch);
                }
                if (was == now) {
                    continue;
                }
                ASSERT_LT(at, nodes.size()) << "node " << node << " was not told";
                EXPECT_EQ(nodes[at].node, node);
                EXPECT_EQ(nodes[at].before, was);
                EXPECT_EQ(nodes[at].written, now);
                ++at;
            }
            EXPECT_EQ(at, nodes.size());
            if (before.gridPoints > 0 && before.sharedWith < 0) {
                EXPECT_GT(at, 0u);
            }
        }
        // Written by the pass already, and left so by the store.
        ASSERT_EQ(StoreProfileTables(stored.get()), kOk) << stored->lastError;
        for (int table = 0; table < kTableCount; ++table) {
            EXPECT_EQ(TagData(told->workProfile, TableSignature(table)),
                      TagData(stored->workProfile, TableSignature(table)));
        }
        ASSERT_EQ(StoreProfileTables(told.get()), kOk) << told->lastError;
        for (int table = 0; table < kTableCount; ++table) {
            EXPECT_EQ(TagData(told->workProfile, TableSignature(table)),
                      TagData(stored->workProfile, TableSignature(table)));
        }
    }
}

// A slot changed after the pass wrote its table (some nodes back to their loaded colours) is
// stored from the codes as loaded, as if the pass had not been: a node whose colour is its
// loaded one keeps its codes exactly.
TEST(ProfileTablesTest, ASlotChangedAfterTheOnePassIsStoredAsIfThePassHadNotBeen) {
    TempDir dir;
    const std::vector<GeneratorOptions> kinds = TableKinds();
    for (size_t kind = 0; kind < kinds.size(); ++kind) {
        SCOPED_TRACE("table kind " + std::to_string(kind));
        const std::string input = WriteProfile(dir, "in.icc", kinds[kind]);
        auto loaded = FreshWork();
        auto plain = FreshWork();
        auto told = FreshWork();
        for (AdjustWork* work : {loaded.get(), plain.get(), told.get()}) {
            ASSERT_EQ(LoadFrom(work, input), kOk);
        }
        EditSlots(told.get(), 3);
        for (int table = 0; table < kTableCount; ++table) {
            std::string reason;
            ASSERT_EQ(WriteTableTelling(told.get(), table, IgnoreNodes, nullptr, nullptr, &reason),
                      kOk)
                << reason;
        }
        EditSlots(told.get(), 4, loaded.get());
        EditSlots(plain.get(), 3);
        EditSlots(plain.get(), 4, loaded.get());
        ASSERT_EQ(StoreProfileTables(told.get()), kOk) << told->lastError;
        ASSERT_EQ(StoreProfileTables(plain.get()), kOk) << plain->lastError;
        for (int table = 0; table < kTableCount; ++table) {
            EXPECT_EQ(TagData(told->workProfile, TableSignature(table)),
                      TagData(plain->workProfile, TableSignature(table)));
        }
    }
}

}  // namespace
}  // namespace vellicor
