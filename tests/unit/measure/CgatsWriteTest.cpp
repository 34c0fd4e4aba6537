// Writing measurements as .ti3: read back by LittleCMS (directly and through our reader) and by
// ArgyllCMS; refused content leaves no file and an existing file as it was.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ArgyllSupport.h"
#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "measure/CgatsFile.h"
#include "measure/MeasurementFile.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

CgatsExport Export(const AdjustWork& work, MeasurementColumn column, bool spot) {
    const MeasurementFileSection section =
        spot ? RecordPointRevSection(work) : RecordLabRevSection(work);
    CgatsExport content;
    std::string reason;
    const bool made = spot ? CgatsExportFromPointRev(work, section.rows, column, &content, &reason)
                           : CgatsExportFromLabRev(work, section.rows, column, &content, &reason);
    EXPECT_TRUE(made) << reason;
    content.descriptor = "test export";
    return content;
}

std::string WriteOk(const std::string& path, const CgatsExport& content) {
    Failure failure;
    EXPECT_EQ(WriteCgatsFile(path, content, &failure, OnExisting::kReplace), 0) << failure.reason;
    return path;
}

TEST(CgatsWriteTest, SpotRowsReadBackThroughLittleCms) {
    const auto work = MeasuredRecord();
    TestFolder folder;
    const std::string path =
        WriteOk(folder.File("printer.ti3"), Export(*work, MeasurementColumn::kPrinter, true));

    // LittleCMS's own API, field by field.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_STREQ(cmsIT8GetSheetType(it8), "CTI3");
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 10.0);
    for (const char* field : {"SAMPLE_ID", "CMYK_C", "CMYK_K", "LAB_L", "LAB_B"}) {
        EXPECT_GE(cmsIT8FindDataFormat(it8, field), 0) << field;
    }
    EXPECT_DOUBLE_EQ(cmsIT8GetDataDbl(it8, "4", "CMYK_M"), 79.0);
    EXPECT_NEAR(cmsIT8GetDataDbl(it8, "4", "LAB_A"), work->spotEntries[3].printerLab[1], 5e-5);
    cmsIT8Free(it8);

    // And our reader, every value to the four decimals written.
    CgatsData data;
    CgatsReport report;
    ASSERT_EQ(ReadCgatsFile(path, &data, &report), 0) << report.reason;
    ASSERT_EQ(data.patches.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const SpotEntry& entry = work->spotEntries[i];
        EXPECT_EQ(data.patches[i].id, std::to_string(i + 1));
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(data.patches[i].cmyk[c], entry.cmyk[c]);
        }
        ExpectLabNear(data.patches[i].lab, entry.printerLab, 5e-5);
    }
}

// ArgyllCMS pairs the files by id and reports the CIEDE2000 of each pair: its peak and mean
// must be those of the colours we wrote.
TEST(CgatsWriteTest, ArgyllColverifyReadsWhatWeWrite) {
    SKIP_WITHOUT_ARGYLL();
    const auto work = MeasuredRecord();
    TestFolder folder;
    for (bool spot : {true, false}) {
        SCOPED_TRACE(spot ? "spot rows" : "accurate rows");
        const std::string target =
            WriteOk(folder.File("target.ti3"), Export(*work, MeasurementColumn::kTarget, spot));
        const std::string printer =
            WriteOk(folder.File("printer.ti3"), Export(*work, MeasurementColumn::kPrinter, spot));
        double peak = 0;
        double sum = 0;
        const size_t rows = spot ? 10 : 3;
        for (size_t i = 0; i < rows; ++i) {
            const auto to = [](const auto& lab) {
                return cmsCIELab{static_cast<double>(lab[0]), static_cast<double>(lab[1]),
                                 static_cast<double>(lab[2])};
            };
            const cmsCIELab a =
                spot ? to(work->spotEntries[i].targetLab) : to(work->accurateTargetLab[i]);
            const cmsCIELab b =
                spot ? to(work->spotEntries[i].printerLab) : to(work->accuratePrinterLab[i]);
            const double d = cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
            peak = std::max(peak, d);
            sum += d;
        }
        const ColverifyResult result = Colverify(target, printer);
        ASSERT_TRUE(result.read) << result.output;
        EXPECT_NEAR(result.peak, peak, 1e-3) << result.output;
        EXPECT_NEAR(result.average, sum / static_cast<double>(rows), 1e-3) << result.output;
    }
}

TEST(CgatsWriteTest, AccurateRowsCarryNoCmyk) {
    const auto work = MeasuredRecord();
    TestFolder folder;
    const std::string path =
        WriteOk(folder.File("target.ti3"), Export(*work, MeasurementColumn::kTarget, false));
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_LT(cmsIT8FindDataFormat(it8, "CMYK_C"), 0);
    EXPECT_NEAR(cmsIT8GetDataDbl(it8, "3", "LAB_L"), 80.0, 5e-5);
    cmsIT8Free(it8);
    // And our own reader takes it back, as colours with ids and no CMYK.
    CgatsData data;
    CgatsReport report;
    ASSERT_EQ(ReadCgatsFile(path, &data, &report), 0) << report.reason;
    EXPECT_FALSE(data.hasCmyk);
    EXPECT_TRUE(data.hasSampleId);
    ASSERT_GE(data.patches.size(), 3u);
    EXPECT_EQ(data.patches[2].id, "3");
    EXPECT_NEAR(data.patches[2].lab[0], 80.0, 5e-5);
    EXPECT_EQ(data.patches[2].cmyk, (std::array<double, 4>{0, 0, 0, 0}));
}

TEST(CgatsWriteTest, RefusedContentWritesNothing) {
    const auto work = MeasuredRecord();
    const CgatsExport good = Export(*work, MeasurementColumn::kTarget, true);
    struct Case {
        const char* name;
        void (*spoil)(CgatsExport*);
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"NotANumber",
         [](CgatsExport* c) { c->patches[2].lab[1] = std::numeric_limits<double>::quiet_NaN(); },
         "patch 3: an L*a*b* value that is not a colour"},
        {"CmykAboveHundred", [](CgatsExport* c) { c->patches[0].cmyk[3] = 100.5; },
         "patch 1: a CMYK value outside 0..100"},
        {"IdWithBlank", [](CgatsExport* c) { c->patches[1].id = "A 1"; }, "patch 2: the id"},
        {"QuoteInName", [](CgatsExport* c) { c->patches[1].name = "say \"hi\""; },
         "the name holds a quotation mark"},
        {"QuoteInDescriptor", [](CgatsExport* c) { c->descriptor = "a \"b\""; },
         "the descriptor holds a quotation mark"},
        // A long descriptor was once said to hold a quotation mark.
        {"LongDescriptor", [](CgatsExport* c) { c->descriptor = std::string(201, 'd'); },
         "the descriptor is longer than 200 characters"},
        {"ControlInDate", [](CgatsExport* c) { c->created = "2024\x01"; },
         "the date holds a quotation mark or a control character"},
        {"NoPatches", [](CgatsExport* c) { c->patches.clear(); }, "no patches"},
    };
    TestFolder folder;
    const std::string existing = folder.Write("existing.ti3", "kept\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CgatsExport content = good;
        c.spoil(&content);
        Failure failure;
        EXPECT_EQ(WriteCgatsFile(folder.File("new.ti3"), content, &failure), kDataFileCannotOpen);
        EXPECT_NE(failure.reason.find(c.cause), std::string::npos) << failure.reason;
        EXPECT_EQ(WriteCgatsFile(existing, content, &failure, OnExisting::kReplace),
                  kDataFileCannotOpen);
        EXPECT_EQ(ReadText(existing), "kept\n");
        EXPECT_EQ(folder.Entries().size(), 1u) << "no file, temporary or not, is left";
    }
}

TEST(CgatsWriteTest, RowsOutsideTheRecordAreRefused) {
    const auto work = MeasuredRecord();
    CgatsExport content;
    content.descriptor = "untouched";
    std::string reason;
    const std::vector<int32_t> rows = {0, kMeasurementRows};
    EXPECT_FALSE(
        CgatsExportFromPointRev(*work, rows, MeasurementColumn::kTarget, &content, &reason));
    EXPECT_NE(reason.find("row 256 outside the record"), std::string::npos) << reason;
    EXPECT_FALSE(CgatsExportFromLabRev(*work, std::vector<int32_t>{-1}, MeasurementColumn::kTarget,
                                       &content, &reason));
    EXPECT_EQ(content.descriptor, "untouched");
}

}  // namespace
}  // namespace vellicor
