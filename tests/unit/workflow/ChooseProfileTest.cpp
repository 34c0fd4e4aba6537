// Choose Profile and Generate Profile end to end over generated profiles: the written
// nodes against expectations computed here, independently of the engine.

#include "workflow/ProfileWorkflow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TableBytes.h"
#include "fixtures/TempDir.h"
#include "icc/ByteOrder.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"

namespace vellicor {
namespace {

using fixtures::LoadedTables;
using fixtures::TempDir;

std::unique_ptr<AdjustSession> NewSession() {
    auto session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    return session;
}

std::string Generated(const TempDir& dir, int grid) {
    fixtures::GeneratorOptions options;
    options.gridPoints = grid;
    const std::string path = dir.File("printer-" + std::to_string(grid) + ".icc");
    EXPECT_TRUE(fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(options)));
    return path;
}

void SetQuick(AdjustWork* work, float bandLow, float bandHigh, float hue, float level,
              float gamma) {
    work->adjustMode = kModeQuick;
    work->quickLightBandLow = work->quickChromaBandLow = bandLow;
    work->quickLightBandHigh = work->quickChromaBandHigh = bandHigh;
    work->quickHueAngle = hue;
    work->quickLevel = level;
    work->quickLightnessGamma = gamma;
}

uint8_t Clamp(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

TEST(ChooseProfileTest, QuickModeWritesTheExpectedNodesIntoAllThreeTables) {
    TempDir dir;
    const std::string input = Generated(dir, 9);
    const std::string output = dir.File("out.icm");
    auto session = NewSession();
    AdjustWork* work = &session->work;
    // Dark Area (0 .. 84 in L bytes), Red +3 (a +4, b +3), lightness -3 (gamma 1.3).
    SetQuick(work, 0.0f, 33.3f, 40.0f, 2.0f, 1.3f);
    const ChooseProfileResult result = ChooseProfile(session.get(), input);
    ASSERT_TRUE(result.Succeeded());
    ASSERT_EQ(GenerateProfile(work, output), 0) << work->lastError;

    const auto before = LoadedTables(input);
    const auto after = LoadedTables(output);
    int64_t changed = 0;
    int32_t clampedInAll = 0;
    for (size_t t = 0; t < 3; ++t) {
        ASSERT_EQ(before[t].size(), after[t].size());
        int32_t clamped = 0;
        for (size_t node = 0; node < before[t].size() / 3; ++node) {
            const int l = before[t][node * 3];
            int dL = 0, da = 0, db = 0;
            if (node != 0 && l <= 84) {  // the paper white node keeps its colour
                da = 4;
                db = 3;
                const double x = static_cast<float>(l / 84.0);
                dL = static_cast<int>((std::pow(x, 1.3) - x) * 255.0);
            }
            const std::array<int, 3> asked = {l + dL, before[t][node * 3 + 1] + da,
                                              before[t][node * 3 + 2] + db};
            const std::array<uint8_t, 3> want = {Clamp(asked[0]), Clamp(asked[1]), Clamp(asked[2])};
            clamped += asked[0] != want[0] || asked[1] != want[1] || asked[2] != want[2];
            for (size_t ch = 0; ch < 3; ++ch) {
                ASSERT_EQ(after[t][node * 3 + ch], want[ch]) << "table " << t << " node " << node;
            }
            changed += want[0] != l || want[1] != before[t][node * 3 + 1] ||
                       want[2] != before[t][node * 3 + 2];
        }
        EXPECT_EQ(result.tables[t].nodes, 6561);
        // Counted in every mode, not the chart's alone.
        EXPECT_EQ(result.tables[t].clampedNodes, clamped) << "table " << t;
        clampedInAll += clamped;
    }
    EXPECT_GT(clampedInAll, 0);
    EXPECT_EQ(result.tables[0].nodesChanged + result.tables[1].nodesChanged +
                  result.tables[2].nodesChanged,
              changed);
    EXPECT_GT(changed, 1000);
}

TEST(ChooseProfileTest, ChoosingAgainDoesNotAccumulate) {
    TempDir dir;
    const std::string input = Generated(dir, 9);
    auto session = NewSession();
    AdjustWork* work = &session->work;
    SetQuick(work, 0.0f, 100.0f, 220.0f, 1.2f, 0.8f);
    ASSERT_TRUE(ChooseProfile(session.get(), input).Succeeded());
    ASSERT_EQ(GenerateProfile(work, dir.File("first.icm")), 0);
    ASSERT_TRUE(ChooseProfile(session.get(), input).Succeeded());
    ASSERT_TRUE(ChooseProfile(session.get(), input).Succeeded());
    ASSERT_EQ(GenerateProfile(work, dir.File("third.icm")), 0);
    EXPECT_EQ(LoadedTables(dir.File("first.icm")), LoadedTables(dir.File("third.icm")));
}

// Room for tables is made when a profile shows what they need: a fresh session zeroes none, and
// a load gives each of its tables exactly its nodes and the slots it does not use nothing.
TEST(ChooseProfileTest, TablesGetRoomOnlyWhenLoaded) {
    auto session = NewSession();
    AdjustWork* work = &session->work;
    for (const LutSlot& slot : work->lutSlots) {
        EXPECT_EQ(slot.clut.capacity(), 0u);
    }
    EXPECT_EQ(work->smoothingScratch.capacity(), 0u);
    TempDir dir;
    SetQuick(work, 0.0f, 100.0f, 220.0f, 1.2f, 0.8f);
    ChooseProfileOptions keep;
    keep.values = ChooseProfileOptions::TableValues::kKept;
    ASSERT_TRUE(ChooseProfile(session.get(), Generated(dir, 9), keep).Succeeded());
    for (size_t t = 0; t < work->lutSlots.size(); ++t) {
        SCOPED_TRACE(t);
        const LutSlot& slot = work->lutSlots[t];
        const size_t bytes = t < kTableCount ? 9u * 9 * 9 * 9 * 3 * slot.valueBytes : 0u;
        EXPECT_EQ(slot.clut.size(), bytes);
        EXPECT_EQ(slot.clut.capacity(), bytes);
    }
}

// A table's values go once it is written and told, and the working profile, copied without the
// tables it is to be written with, gets each of them whole from the profile as read first: the
// profile written is, byte for byte, the one written with the values kept. Tables that share
// data, kept tables and 16-bit tables are each filled once; a record that follows the B2A tables
// keeps the values they are followed from.
TEST(ChooseProfileTest, TablesLetGoOfTheirValuesOnceWrittenAndWriteTheSameBytes) {
    struct Case {
        const char* name;
        fixtures::GeneratorOptions options;
        bool followB2A;
        bool exact = true;  // the encoding holds every value asked for exactly
    };
    std::vector<Case> cases(5);
    cases[0] = {"lut8", {}, false};
    cases[1] = {"lut16 shaped", {}, false};
    cases[1].options.lut16Tables = true;
    cases[1].options.shapedOutputCurves = true;
    cases[1].options.gridPoints = 17;
    cases[1].exact = false;
    cases[2] = {"shared tables", {}, false};
    cases[2].options.sharedTables = true;
    cases[3] = {"one table kept", {}, false};
    cases[3].options.lut16Tables = true;
    cases[3].options.nonMonotoneOutput = true;
    cases[3].options.nonMonotoneTable = 1;
    cases[3].exact = false;
    cases[4] = {"B2A followed", {}, true};
    cases[4].options.b2aGridPoints = 9;
    TempDir dir;
    TempDir keptDir;
    TempDir releasedDir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File(std::string(c.name) + ".icc");
        ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(c.options)));
        std::array<std::vector<uint8_t>, 2> written;
        for (const auto values : {ChooseProfileOptions::TableValues::kKept,
                                  ChooseProfileOptions::TableValues::kReleased}) {
            auto session = NewSession();
            AdjustWork* work = &session->work;
            SetQuick(work, 0.0f, 100.0f, 220.0f, 2.0f, 0.8f);
            work->followB2A = c.followB2A ? 1 : 0;
            ChooseProfileOptions options;
            options.values = values;
            const ChooseProfileResult result = ChooseProfile(session.get(), input, options);
            ASSERT_TRUE(result.Loaded()) << result.load.reason;
            const bool released = values == ChooseProfileOptions::TableValues::kReleased;
            for (int t = 0; t < kTableCount; ++t) {
                const LutSlot& slot = work->lutSlots[static_cast<size_t>(t)];
                const bool written = slot.gridPoints > 0 && slot.sharedWith < 0;
                EXPECT_EQ(slot.clut.empty(), !written || (released && !c.followB2A))
                    << "table " << t;
            }
            // One name in two folders: the description is made from it.
            const std::string output = (released ? releasedDir : keptDir).File(c.name);
            const fixtures::TableBytes asked = fixtures::SlotTables(*work);
            ASSERT_EQ(GenerateProfile(work, output), 0) << work->lastError;
            if (!released && c.exact) {
                // Each table filled in whole before it was written: it reads as the values the
                // correction asked for.
                EXPECT_EQ(LoadedTables(output), asked);
            }
            std::vector<uint8_t> bytes = fixtures::ReadFileBytes(output);
            // The date and the identifier that hashes it.
            ASSERT_GT(bytes.size(), 100u);
            std::fill(bytes.begin() + 24, bytes.begin() + 36, 0);
            std::fill(bytes.begin() + 84, bytes.begin() + 100, 0);
            written[released ? 1 : 0] = std::move(bytes);
        }
        EXPECT_EQ(written[0], written[1]);
        EXPECT_NE(LoadedTables(releasedDir.File(c.name)), LoadedTables(input));
    }
    // Without a mode the tables are loaded to be read, as they are stored: they stay.
    auto reader = NewSession();
    reader->work.adjustMode = 0;
    ASSERT_TRUE(ChooseProfile(reader.get(), Generated(dir, 9)).Loaded());
    for (int t = 0; t < kTableCount; ++t) {
        EXPECT_EQ(reader->work.lutSlots[static_cast<size_t>(t)].clut.size(), 9u * 9 * 9 * 9 * 3)
            << "table " << t;
    }
}

void SetSpotRow(AdjustWork* work, SpotSheetState* sheet, size_t row, std::array<int32_t, 4> cmyk,
                std::array<double, 3> target, std::array<double, 3> printer) {
    work->spotEntries[row].cmyk = cmyk;
    work->spotEntries[row].targetLab = target;
    work->spotEntries[row].printerLab = printer;
    sheet->spotTargetMeasured[row] = 1;
    sheet->spotPrinterMeasured[row] = 1;
    sheet->spotCmykEntered[row] = 1;
}

TEST(ChooseProfileTest, SpotRowsWithAGapAreCompactedForTheCorrectionOnly) {
    TempDir dir;
    const std::string input = Generated(dir, 11);
    // Rows 1 and 3 (counting from 1) complete, row 2 empty.
    auto gappedSession = NewSession();
    AdjustWork* gapped = &gappedSession->work;
    gapped->adjustMode = kModeSpot;
    gapped->spotCount = 2;
    SetSpotRow(gapped, &gappedSession->spot, 0, {0, 100, 100, 0}, {50, 60, 40}, {46, 56, 44});
    SetSpotRow(gapped, &gappedSession->spot, 2, {100, 0, 0, 0}, {60, -30, -40}, {56, -35, -40});
    const auto dialogRows = gapped->spotEntries;
    // The same two spots, already at the front.
    auto packedSession = NewSession();
    AdjustWork* packed = &packedSession->work;
    packed->adjustMode = kModeSpot;
    packed->spotCount = 2;
    SetSpotRow(packed, &packedSession->spot, 0, {0, 100, 100, 0}, {50, 60, 40}, {46, 56, 44});
    SetSpotRow(packed, &packedSession->spot, 1, {100, 0, 0, 0}, {60, -30, -40}, {56, -35, -40});

    ASSERT_TRUE(ChooseProfile(packedSession.get(), input).Succeeded());
    ASSERT_EQ(GenerateProfile(packed, dir.File("packed.icm")), 0);
    for (const char* name : {"gapped1.icm", "gapped2.icm"}) {
        ASSERT_TRUE(ChooseProfile(gappedSession.get(), input).Succeeded());
        ASSERT_EQ(GenerateProfile(gapped, dir.File(name)), 0);
        EXPECT_EQ(gapped->spotEntries[2].cmyk, dialogRows[2].cmyk);  // the dialog's rows stay
        EXPECT_EQ(gapped->spotEntries[1].cmyk, dialogRows[1].cmyk);
    }
    const auto expected = LoadedTables(dir.File("packed.icm"));
    EXPECT_NE(expected, LoadedTables(input));
    EXPECT_EQ(LoadedTables(dir.File("gapped1.icm")), expected);
    EXPECT_EQ(LoadedTables(dir.File("gapped2.icm")), expected);
}

TEST(ChooseProfileTest, FailuresAreReported) {
    TempDir dir;
    const std::string input = Generated(dir, 5);
    auto session = NewSession();
    AdjustWork* work = &session->work;
    SetQuick(work, 0.0f, 100.0f, 40.0f, 200.0f, 1.0f);  // a level no dialog can set
    const ChooseProfileResult failed = ChooseProfile(session.get(), input);
    EXPECT_TRUE(failed.Loaded());
    EXPECT_FALSE(failed.Succeeded());
    for (const TableChange& table : failed.tables) {
        EXPECT_EQ(table.status, 10);
        EXPECT_EQ(table.nodesChanged, 0);
    }
    const ChooseProfileResult tooLong = ChooseProfile(session.get(), "/" + std::string(300, 'p'));
    EXPECT_FALSE(tooLong.Loaded());
    EXPECT_EQ(tooLong.load.status, kProfileCannotOpen);
    EXPECT_TRUE(work->workProfile.tags.empty());
    // A path the record cannot hold is refused before anything is opened.
    const ChooseProfileResult unheld =
        ChooseProfile(session.get(), std::string(kPathCapacity, 'p'));
    EXPECT_EQ(unheld.load.status, kProfileCannotOpen);
    EXPECT_EQ(unheld.load.reason,
              "the path is longer than " + std::to_string(kPathCapacity - 1) + " bytes");
    // A profile that cannot be loaded carries the loader's status and cause.
    const ChooseProfileResult missing = ChooseProfile(session.get(), dir.File("missing.icc"));
    EXPECT_EQ(missing.load.status, kProfileCannotOpen);
    EXPECT_NE(missing.load.reason.find("missing.icc"), std::string::npos) << missing.load.reason;
}

std::unique_ptr<AdjustWork> Loaded(const std::string& path) {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    EXPECT_TRUE(SetPathField(&work->inputPath, path));
    EXPECT_EQ(LoadProfileTables(work.get()), kOk) << work->lastError;
    return work;
}

fixtures::GeneratorOptions AtoB(int clutPrecision, bool matrix) {
    fixtures::GeneratorOptions options;
    options.gridPoints = 9;
    options.tableType = fixtures::TableType::kLutAtoB;
    options.clutPrecision = clutPrecision;
    options.shapedOutputCurves = matrix;
    options.mCurvesAndMatrix = matrix;
    return options;
}

// Where the tables' encodings round (8-bit codes of 16-bit values; a matrix and curves), the
// summary is what a reader of the written file finds, not what was asked of the table.
TEST(ChooseProfileTest, SummariesTellWhatTheWrittenTableHolds) {
    const struct {
        const char* name;
        fixtures::GeneratorOptions options;
    } cases[] = {{"lutAtoB 8-bit codes", AtoB(1, false)}, {"lutAtoB matrix", AtoB(2, true)}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File("in.icc");
        const std::string output = dir.File("out.icm");
        ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(c.options)));
        auto session = NewSession();
        AdjustWork* work = &session->work;
        SetQuick(work, 0.0f, 66.6f, 40.0f, 2.0f, 1.2f);
        const ChooseProfileResult result = ChooseProfile(session.get(), input);
        ASSERT_TRUE(result.Succeeded()) << result.tables[0].reason;
        ASSERT_EQ(GenerateProfile(work, output, OnExisting::kReplace), 0) << work->lastError;
        const auto before = Loaded(input);
        const auto after = Loaded(output);
        for (size_t t = 0; t < kTableCount; ++t) {
            const TableChange said = result.tables[t];
            const TableChange found = CompareTables(before->lutSlots[t], after->lutSlots[t]);
            EXPECT_GT(found.nodesChanged, 0);
            EXPECT_EQ(said.nodesChanged, found.nodesChanged);
            EXPECT_DOUBLE_EQ(said.maxDeltaE, found.maxDeltaE);
            EXPECT_DOUBLE_EQ(said.meanDeltaE, found.meanDeltaE);
            EXPECT_DOUBLE_EQ(said.maxDeltaL, found.maxDeltaL);
            EXPECT_DOUBLE_EQ(said.maxDeltaA, found.maxDeltaA);
            EXPECT_DOUBLE_EQ(said.maxDeltaB, found.maxDeltaB);
        }
    }
}

// A2B0 of the matrix profile with its matrix replaced: rows first, then the offsets.
std::vector<uint8_t> WithA2B0Matrix(const std::array<double, 12>& matrix) {
    std::vector<uint8_t> bytes = fixtures::GenerateProfile(AtoB(2, true));
    IccProfile profile;
    EXPECT_EQ(IccParseProfile(bytes, &profile), kOk);
    uint32_t offset = 0;
    EXPECT_TRUE(IccFindTag(profile, IccSignature("A2B0"), nullptr, &offset));
    uint32_t matrixAt = 0;
    EXPECT_TRUE(LoadBe32(bytes, offset + 16, &matrixAt));
    for (size_t i = 0; i < matrix.size(); ++i) {
        StoreBe32(bytes, offset + matrixAt + 4 * i,
                  static_cast<uint32_t>(static_cast<int32_t>(std::lround(matrix[i] * 65536))));
    }
    return bytes;
}

// An encoding that cannot carry a change is refused: at load where the matrix alone shows it
// (that table is then carried over unchanged, the others adjusted), otherwise after the
// correction, with the table kept as it was. Written anyway, it once moved nodes by up to
// 45 dE while the summary said 1.41.
TEST(ChooseProfileTest, EncodingsThatCannotCarryTheChangeAreRefused) {
    TempDir dir;
    const std::string input = dir.File("in.icc");
    // Nearly singular: one part in 65536 of a colour moves the codes past their whole range.
    ASSERT_TRUE(fixtures::WriteBytesToFile(
        input, WithA2B0Matrix({1, 0, 0, 0, 1, 1, 0, 1, 1 + 1.0 / 65536, 0, 0, 0})));
    auto session = NewSession();
    AdjustWork* work = &session->work;
    SetQuick(work, 0.0f, 100.0f, 40.0f, 2.0f, 1.0f);
    {
        const ChooseProfileResult kept = ChooseProfile(session.get(), input);
        ASSERT_TRUE(kept.Succeeded()) << work->lastError;
        EXPECT_FALSE(kept.tables[0].adjustable);
        EXPECT_NE(kept.tables[0].reason.find("its matrix is so nearly singular"), std::string::npos)
            << kept.tables[0].reason;
        EXPECT_NE(KeptTablesText(kept).find("A2B0 kept unchanged: its matrix"), std::string::npos);
        EXPECT_GT(kept.tables[1].nodesChanged, 0);
        const std::string output = dir.File("kept.icm");
        ASSERT_EQ(GenerateProfile(work, output), 0) << work->lastError;
        EXPECT_EQ(fixtures::LoadedTables(output)[0], fixtures::LoadedTables(input)[0]);
        EXPECT_NE(fixtures::LoadedTables(output)[2], fixtures::LoadedTables(input)[2]);
    }

    // Ill-conditioned: a and b mix almost equally, so a change of a alone needs codes far
    // outside their range.
    ASSERT_TRUE(fixtures::WriteBytesToFile(
        input, WithA2B0Matrix({1, 0, 0, 0, 0.5, 0.499, 0, 0.499, 0.5, 0, 0, 0})));
    const auto original = Loaded(input);
    SetQuick(work, 0.0f, 100.0f, 40.0f, 2.0f, 1.0f);
    const ChooseProfileResult result = ChooseProfile(session.get(), input);
    ASSERT_TRUE(result.Loaded()) << work->lastError;
    EXPECT_FALSE(result.Succeeded());
    const TableChange& refused = result.tables[0];
    EXPECT_EQ(refused.status, kProfileCannotWrite);
    EXPECT_EQ(refused.nodesChanged, 0);
    EXPECT_NE(refused.reason.find("A2B0 cannot carry the change: node "), std::string::npos)
        << refused.reason;
    EXPECT_NE(refused.reason.find("where its encoding resolves"), std::string::npos)
        << refused.reason;
    // The other tables keep the generator's matrix and take the change.
    EXPECT_EQ(result.tables[1].status, 0) << result.tables[1].reason;
    EXPECT_GT(result.tables[1].nodesChanged, 0);
    // Written anyway, the refused table is its old self.
    const std::string output = dir.File("out.icm");
    ASSERT_EQ(GenerateProfile(work, output), 0) << work->lastError;
    EXPECT_EQ(fixtures::LoadedTables(output)[0], fixtures::LoadedTables(input)[0]);
    EXPECT_NE(fixtures::LoadedTables(output)[1], fixtures::LoadedTables(input)[1]);
}

TEST(ChooseProfileTest, ProposedNameComesFromTheChosenProfile) {
    auto session = NewSession();
    AdjustWork* work = &session->work;
    ASSERT_TRUE(SetPathField(&work->inputPath, "/profiles/Studio Printer.icm"));
    std::tm date{};
    date.tm_year = 126;
    date.tm_mday = 14;
    EXPECT_EQ(ProposedProfileName(*work, date), "/profiles/Studio Printer 260114");
}

}  // namespace
}  // namespace vellicor
