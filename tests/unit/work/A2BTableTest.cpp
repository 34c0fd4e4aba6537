// Tables of every A2B type: what loads, into which node values, what is refused and why, and
// what is written back.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProfileTestSupport.h"
#include "fixtures/TempDir.h"
#include "icc/ByteOrder.h"
#include "icc/DescTag.h"
#include "icc/LutTag.h"
#include "icc/TagTypes.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::GenerateProfile;
using fixtures::GeneratorOptions;
using fixtures::ParseFile;
using fixtures::ReadFileBytes;
using fixtures::TableType;
using fixtures::TagData;
using fixtures::TempDir;
using fixtures::WriteBytesToFile;

std::unique_ptr<AdjustWork> Load(const TempDir& dir, const GeneratorOptions& options,
                                 int32_t* status) {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    const std::string path = dir.File("in.icc");
    EXPECT_TRUE(WriteBytesToFile(path, GenerateProfile(options)));
    EXPECT_TRUE(SetPathField(&work->inputPath, path));
    *status = LoadProfileTables(work.get());
    return work;
}

// A stored node value of a slot, in node units (L 0..255, a/b + 128).
double NodeUnits(const LutSlot& slot, size_t index) {
    if (slot.valueBytes == 1) {
        return slot.clut[index];
    }
    return ((slot.clut[2 * index] << 8) | slot.clut[2 * index + 1]) / 256.0;
}

struct Twin {
    const char* name;
    GeneratorOptions options;
    int32_t valueBytes;
    double tolerance;  // node units
};

GeneratorOptions Options(TableType type, int grid, void (*change)(GeneratorOptions&) = nullptr) {
    GeneratorOptions o;
    o.tableType = type;
    o.gridPoints = grid;
    if (change != nullptr) {
        change(o);
    }
    return o;
}

std::vector<Twin> Twins() {
    return {
        {"lut16 identity", Options(TableType::kLut16, 9), 2, 0.0},
        {"lut16 shaped",
         Options(TableType::kLut16, 9,
                 [](GeneratorOptions& o) {
                     o.shapedInputCurves = true;
                     o.shapedOutputCurves = true;
                 }),
         2, 0.02},
        {"lutAtoB identity", Options(TableType::kLutAtoB, 9), 2, 0.0},
        {"lutAtoB 8-bit",
         Options(TableType::kLutAtoB, 9, [](GeneratorOptions& o) { o.clutPrecision = 1; }), 2, 0.0},
        {"lutAtoB shaped",
         Options(TableType::kLutAtoB, 9,
                 [](GeneratorOptions& o) {
                     o.shapedInputCurves = true;
                     o.shapedOutputCurves = true;
                 }),
         2, 0.02},
        {"lutAtoB matrix",
         Options(TableType::kLutAtoB, 9,
                 [](GeneratorOptions& o) {
                     o.shapedOutputCurves = true;
                     o.mCurvesAndMatrix = true;
                 }),
         2, 0.02},
        {"lut8 17 points", Options(TableType::kLut8, 17), 1, 0.0},
    };
}

TEST(A2BTableTest, TwinsLoadTheColoursOfTheLut8Table) {
    TempDir dir;
    for (const Twin& twin : Twins()) {
        SCOPED_TRACE(twin.name);
        int32_t status = -1;
        GeneratorOptions lut8 = twin.options;
        lut8.tableType = TableType::kLut8;
        lut8.shapedOutputCurves = false;
        lut8.mCurvesAndMatrix = false;
        auto reference = Load(dir, lut8, &status);
        ASSERT_EQ(status, kOk);
        auto work = Load(dir, twin.options, &status);
        ASSERT_EQ(status, kOk) << work->lastError;
        for (size_t t = 0; t < kTableCount; ++t) {
            const LutSlot& slot = work->lutSlots[t];
            const LutSlot& ref = reference->lutSlots[t];
            ASSERT_EQ(slot.gridPoints, twin.options.gridPoints);
            ASSERT_EQ(slot.valueBytes, twin.valueBytes);
            const size_t values = static_cast<size_t>(std::pow(slot.gridPoints, 4)) * 3;
            ASSERT_EQ(slot.clut.size(), values * static_cast<size_t>(slot.valueBytes));
            double worst = 0;
            for (size_t i = 0; i < values; ++i) {
                worst = std::max(worst, std::fabs(NodeUnits(slot, i) - ref.clut[i]));
            }
            EXPECT_LE(worst, twin.tolerance);
            // The input curves place inks on the grid as the lut8 table's do.
            for (size_t ch = 0; ch < 4; ++ch) {
                const auto& curve = slot.inputTables[ch];
                const auto& refCurve = ref.inputTables[ch];
                for (int p = 0; p <= 100; p += 5) {
                    const double x = p / 100.0;
                    const auto at = [x](const std::vector<uint16_t>& c, int32_t max) {
                        const double pos = x * static_cast<double>(c.size() - 1);
                        const size_t i = std::min(static_cast<size_t>(pos), c.size() - 2);
                        return (c[i] + (pos - i) * (c[i + 1] - c[i])) / max;
                    };
                    EXPECT_NEAR(at(curve, slot.inputTableMax), at(refCurve, ref.inputTableMax),
                                1e-9);
                }
            }
        }
    }
}

TEST(A2BTableTest, UnchangedTablesAreWrittenBackByteForByte) {
    TempDir dir;
    for (const Twin& twin : Twins()) {
        SCOPED_TRACE(twin.name);
        int32_t status = -1;
        auto work = Load(dir, twin.options, &status);
        ASSERT_EQ(status, kOk) << work->lastError;
        const std::string output = dir.File("out.icc");
        ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace), kOk)
            << work->lastError;
        const IccProfile before = ParseFile(dir.File("in.icc"));
        const IccProfile after = ParseFile(output);
        for (int table = 0; table < kTableCount; ++table) {
            EXPECT_EQ(TagData(after, TableSignature(table)),
                      TagData(before, TableSignature(table)));
        }
    }
}

TEST(A2BTableTest, AChangedNodeIsWrittenInTheTablesOwnEncoding) {
    // One node of A2B1 moved by +10 L bytes, -3 a, +2 b: an independent reader sees it.
    TempDir dir;
    for (const Twin& twin : Twins()) {
        SCOPED_TRACE(twin.name);
        int32_t status = -1;
        auto work = Load(dir, twin.options, &status);
        ASSERT_EQ(status, kOk);
        LutSlot& slot = work->lutSlots[1];
        const int32_t n = slot.gridPoints;
        const size_t node = static_cast<size_t>((((n - 1) / 2 * n + 0) * n + 0) * n + 0);
        const std::array<int32_t, 3> change = {10, -3, 2};
        const int32_t scale = slot.valueBytes == 2 ? 256 : 1;
        for (size_t ch = 0; ch < 3; ++ch) {
            const size_t i = node * 3 + ch;
            if (slot.valueBytes == 1) {
                slot.clut[i] = static_cast<uint8_t>(slot.clut[i] + change[ch]);
            } else {
                const int32_t v =
                    ((slot.clut[2 * i] << 8) | slot.clut[2 * i + 1]) + change[ch] * scale;
                StoreBe16(std::span<uint8_t>(slot.clut), 2 * i, static_cast<uint16_t>(v));
            }
        }
        const std::string input = dir.File("in.icc");
        const std::string output = dir.File("out.icc");
        ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace), kOk);

        // LittleCMS looks the node up: C at grid point (n-1)/2, no M, Y, K.
        const auto lookup = [&](const std::string& path) {
            cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
            cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
            cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            EXPECT_NE(t, nullptr);
            // The ink amount that reaches grid point (n-1)/2 through the input curve.
            double ink = 0.5;
            if (twin.options.shapedInputCurves) {
                ink = std::pow(0.5, 1.0 / 0.8);
            }
            const double cmyk[4] = {ink * 100.0, 0, 0, 0};
            std::array<double, 3> out{};
            cmsDoTransform(t, cmyk, out.data(), 1);
            cmsDeleteTransform(t);
            cmsCloseProfile(lab);
            cmsCloseProfile(profile);
            return out;
        };
        const std::array<double, 3> was = lookup(input);
        const std::array<double, 3> now = lookup(output);
        // The shaped input curve does not land exactly on the grid point: allow a little.
        const double slack = twin.options.shapedInputCurves ? 0.3 : 0.05;
        EXPECT_NEAR(now[0] - was[0], 10 * 100.0 / 255.0, slack + 0.2);
        EXPECT_NEAR(now[1] - was[1], -3, slack + 0.05);
        EXPECT_NEAR(now[2] - was[2], 2, slack + 0.05);
    }
}

TEST(A2BTableTest, TablesThatCannotBeAdjustedAreRefusedWithTheirReason) {
    TempDir dir;
    struct Case {
        const char* name;
        GeneratorOptions options;
        const char* reason;
    };
    const Case cases[] = {
        {"lut16 output curve turns back",
         Options(TableType::kLut16, 5, [](GeneratorOptions& o) { o.nonMonotoneOutput = true; }),
         "output curve 1 is not monotone"},
        {"lutAtoB B curve turns back",
         Options(TableType::kLutAtoB, 5, [](GeneratorOptions& o) { o.nonMonotoneOutput = true; }),
         "B curve 1 is not monotone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t status = -1;
        auto work = Load(dir, c.options, &status);
        EXPECT_EQ(status, kProfileCannotRead);
        EXPECT_NE(work->lastError.find("A2B0"), std::string::npos) << work->lastError;
        EXPECT_NE(work->lastError.find(c.reason), std::string::npos) << work->lastError;
        EXPECT_TRUE(work->workProfile.tags.empty());
        const IccProfile profile = ParseFile(dir.File("in.icc"));
        const TableInfo info = InspectTable(profile, 1);
        EXPECT_TRUE(info.present);
        EXPECT_FALSE(info.adjustable);
        EXPECT_NE(info.reason.find(c.reason), std::string::npos) << info.reason;
    }
}

TEST(A2BTableTest, MalformedTablesAreRefusedNotRead) {
    std::vector<uint8_t> base = GenerateProfile(Options(TableType::kLutAtoB, 3));
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(base, &profile), kOk);
    uint32_t offset = 0;
    uint32_t size = 0;
    ASSERT_TRUE(IccFindTag(profile, IccSignature("A2B0"), &size, &offset));
    struct Case {
        const char* name;
        size_t at;  // from the tag's start
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"CLUT offset past the tag", 24, {0x7F, 0xFF, 0xFF, 0x00}, "outside the tag"},
        {"no CLUT", 24, {0, 0, 0, 0}, "no colour table"},
        {"B curves offset past the tag", 12, {0x7F, 0, 0, 0}, "B curves are unreadable"},
        {"five inputs", 8, {5}, "5 inputs"},
        {"unknown type", 0, {'m', 'B', 'X', ' '}, "'mBX '"},
        {"a Lab-to-device type", 0, {'m', 'B', 'A', ' '}, "'lutBtoA' is not one of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = base;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + offset + c.at);
        IccProfile damaged;
        ASSERT_EQ(IccParseProfile(bytes, &damaged), kOk);
        const TableInfo info = InspectTable(damaged, 0);
        EXPECT_FALSE(info.adjustable);
        EXPECT_NE(info.reason.find(c.reason), std::string::npos) << info.reason;
    }
    // A grid whose colour table would need more bytes than the tag holds.
    std::vector<uint8_t> bytes = base;
    LutTag layout;
    std::string reason;
    ASSERT_TRUE(ParseLutTag(IccTagData(profile, IccSignature("A2B0")), IccSignature("A2B0"),
                            &layout, &reason));
    const size_t gridAt = offset + layout.clutOffset - 20;
    for (size_t i = 0; i < 4; ++i) {
        bytes[gridAt + i] = 200;
    }
    IccProfile huge;
    ASSERT_EQ(IccParseProfile(bytes, &huge), kOk);
    const TableInfo info = InspectTable(huge, 0);
    EXPECT_FALSE(info.adjustable);
    EXPECT_NE(info.reason.find("runs past the end"), std::string::npos) << info.reason;
}

TEST(A2BTableTest, InfoTellsTypePrecisionGridCurvesAndSharing) {
    GeneratorOptions o = Options(TableType::kLutAtoB, 17, [](GeneratorOptions& g) {
        g.clutPrecision = 1;
        g.shapedOutputCurves = true;
        g.shareA2B2WithA2B0 = true;
    });
    IccProfile profile;
    ASSERT_EQ(IccParseProfile(GenerateProfile(o), &profile), kOk);
    const TableInfo a2b0 = InspectTable(profile, 0);
    EXPECT_TRUE(a2b0.adjustable) << a2b0.reason;
    EXPECT_EQ(TableTypeName(a2b0.type), "lutAtoB");
    EXPECT_EQ(a2b0.precision, 1);
    EXPECT_EQ(a2b0.gridPoints, 17);
    EXPECT_FALSE(a2b0.inputCurvesShaped);
    EXPECT_TRUE(a2b0.outputCurvesShaped);
    EXPECT_EQ(a2b0.sharedWith, -1);
    EXPECT_EQ(InspectTable(profile, 1).sharedWith, -1);
    EXPECT_EQ(InspectTable(profile, 2).sharedWith, 0);

    IccProfile lut8;
    ASSERT_EQ(IccParseProfile(GenerateProfile({}), &lut8), kOk);
    const TableInfo plain = InspectTable(lut8, 2);
    EXPECT_EQ(TableTypeName(plain.type), "lut8");
    EXPECT_EQ(plain.precision, 1);
    EXPECT_FALSE(plain.inputCurvesShaped);
    EXPECT_FALSE(plain.outputCurvesShaped);
}

TEST(A2BTableTest, SharedTablesAreHeldOnceAndStayShared) {
    TempDir dir;
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "A2B0/1/2 as one block" : "A2B0 and A2B2 shared");
        GeneratorOptions o = Options(TableType::kLut16, 9);
        o.sharedTables = all;
        o.shareA2B2WithA2B0 = !all;
        int32_t status = -1;
        auto work = Load(dir, o, &status);
        ASSERT_EQ(status, kOk) << work->lastError;
        EXPECT_EQ(work->lutSlots[0].sharedWith, -1);
        EXPECT_EQ(work->lutSlots[1].sharedWith, all ? 0 : -1);
        EXPECT_EQ(work->lutSlots[2].sharedWith, 0);
        EXPECT_TRUE(work->lutSlots[2].clut.empty());
        work->lutSlots[0].clut[1] ^= 0x40;  // a change in A2B0 only
        const std::string output = dir.File("out.icc");
        ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace), kOk);
        const IccProfile after = ParseFile(output);
        uint32_t offset0 = 0, offset2 = 0, size0 = 0, size2 = 0;
        ASSERT_TRUE(IccFindTag(after, IccSignature("A2B0"), &size0, &offset0));
        ASSERT_TRUE(IccFindTag(after, IccSignature("A2B2"), &size2, &offset2));
        EXPECT_EQ(offset0, offset2);
        EXPECT_EQ(size0, size2);
        EXPECT_NE(TagData(after, IccSignature("A2B0")),
                  TagData(ParseFile(dir.File("in.icc")), IccSignature("A2B0")));
    }
}

TEST(A2BTableTest, LargeLut8GridsLoadWithinTheirTags) {
    TempDir dir;
    for (const int grid : {12, 17}) {
        SCOPED_TRACE(grid);
        int32_t status = -1;
        auto work = Load(dir, Options(TableType::kLut8, grid), &status);
        ASSERT_EQ(status, kOk) << work->lastError;
        const size_t bytes = static_cast<size_t>(grid * grid * grid * grid * 3);
        EXPECT_EQ(work->lutSlots[0].clut.size(), bytes);
        EXPECT_GE(work->deltaGrid.Points(), grid);
        const IccProfile source = ParseFile(dir.File("in.icc"));
        const std::vector<uint8_t> tag = TagData(source, IccSignature("A2B0"));
        EXPECT_TRUE(std::equal(work->lutSlots[0].clut.begin(), work->lutSlots[0].clut.end(),
                               tag.begin() + 48 + 1024));
    }
}

TEST(A2BTableTest, Version4ProfilesGetAMultiLocalizedDescription) {
    TempDir dir;
    const std::string name = "Proof \xC3\xA9t\xC3\xA9 \xE4\xBF\xAE\xE6\xAD\xA3";  // Proof été 修正
    for (const TableType type : {TableType::kLutAtoB, TableType::kLut8}) {
        int32_t status = -1;
        auto work = Load(dir, Options(type, 3), &status);
        ASSERT_EQ(status, kOk);
        const std::string output = dir.File(name + ".icc");
        ASSERT_EQ(WriteAdjustedProfileTo(work.get(), output, OnExisting::kReplace), kOk);
        const IccProfile after = ParseFile(output);
        const std::vector<uint8_t> desc = TagData(after, IccSignature("desc"));
        uint32_t tagType = 0;
        ASSERT_TRUE(LoadBe32(desc, 0, &tagType));
        EXPECT_EQ(tagType, IccSignature(type == TableType::kLutAtoB ? "mluc" : "desc"));
        EXPECT_EQ(ReadDescription(after), name);

        if (type != TableType::kLutAtoB) {
            continue;  // this LittleCMS reads only the ASCII part of a version 2 description
        }
        // LittleCMS shows the name in Unicode.
        cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
        ASSERT_NE(profile, nullptr);
        wchar_t text[64] = {};
        cmsGetProfileInfo(profile, cmsInfoDescription, cmsNoLanguage, cmsNoCountry, text, 64);
        cmsCloseProfile(profile);
        EXPECT_EQ(std::wstring(text), L"Proof \u00E9t\u00E9 \u4FEE\u6B63");
    }
}

}  // namespace
}  // namespace vellicor
