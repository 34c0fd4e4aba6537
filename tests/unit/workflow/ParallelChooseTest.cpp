// Choose Profile with the tables corrected side by side writes the same profile, byte for
// byte, and tells the same changes as with one table after another.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"

namespace vellicor {
namespace {

using fixtures::TempDir;

struct Mode {
    const char* name;
    std::function<void(AdjustSession*)> settings;
};

void Quick(AdjustSession* session) {
    AdjustWork& work = session->work;
    work.adjustMode = kModeQuick;
    work.applySmoothing = 1;
    work.quickHueAngle = 220;
    work.quickLevel = 2.0f;
    work.quickLightnessGamma = 0.8f;
    work.quickChromaBandLow = work.quickLightBandLow = 0;
    work.quickChromaBandHigh = work.quickLightBandHigh = 100;
}

void Accurate(AdjustSession* session) {
    AdjustWork& work = session->work;
    work.adjustMode = kModeAccurate;
    work.applySmoothing = 1;
    for (size_t i = 0; i < 4; ++i) {
        work.accurateTargetLab[i] = {40.0f + 10 * i, 8, -6};
        work.accuratePrinterLab[i] = {39.0f + 10 * i, 5, -2};
        session->accurate.accurateTargetMeasured[i] = 1;
        session->accurate.accuratePrinterMeasured[i] = 1;
    }
    work.accuratePatchCount = 4;
}

void Chart(AdjustSession* session) {
    AdjustWork& work = session->work;
    work.adjustMode = kModeChart;
    work.applySmoothing = 1;
    for (int i = 0; i < 30; ++i) {
        ChartPatch patch;
        patch.cmyk = {static_cast<double>(i * 37 % 101), static_cast<double>(i * 53 % 101),
                      static_cast<double>(i * 71 % 101), static_cast<double>(i * 13 % 61)};
        patch.printerLab = {85.0 - 2 * i, -8.0 + i % 9, 4.0 - i % 6};
        patch.targetLab = {patch.printerLab[0] + 1.0, patch.printerLab[1] - 1.5,
                           patch.printerLab[2] + 2.0};
        work.chartPatches.push_back(patch);
    }
}

// The file without the header's date, which says when it was written.
// The date cleared, and the identifier, which is computed over it.
std::vector<uint8_t> WithoutDate(std::vector<uint8_t> bytes) {
    std::fill(bytes.begin() + 24, bytes.begin() + 36, 0);
    std::fill(bytes.begin() + 84, bytes.begin() + 100, 0);
    return bytes;
}

void ExpectSameChange(const TableChange& a, const TableChange& b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.sharedWith, b.sharedWith);
    EXPECT_EQ(a.nodesChanged, b.nodesChanged);
    EXPECT_EQ(a.maxDeltaE, b.maxDeltaE);
    EXPECT_EQ(a.meanDeltaE, b.meanDeltaE);
    EXPECT_EQ(a.nodes2000.mean, b.nodes2000.mean);
    EXPECT_EQ(a.changed2000.p95, b.changed2000.p95);
    EXPECT_EQ(a.clampedNodes, b.clampedNodes);
    EXPECT_EQ(a.chartAfter.mean, b.chartAfter.mean);
}

TEST(ChooseProfileTest, SideBySideWritesWhatOneByOneWrites) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLutAtoB;
    options.gridPoints = 13;
    options.shapedOutputCurves = true;
    const std::string input = dir.File("in.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    const Mode modes[] = {{"quick", Quick}, {"accurate", Accurate}, {"chart", Chart}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        std::vector<uint8_t> written[2];
        ChooseProfileResult chosen[2];
        for (const int threads : {1, 3}) {
            const size_t i = threads == 1 ? 0 : 1;
            auto session = AdjustSession::Create();
            InitAdjustWork(&session->work);
            mode.settings(session.get());
            chosen[i] = ChooseProfile(session.get(), input, {.threads = threads});
            ASSERT_TRUE(chosen[i].Succeeded());
            // One name for both: the description is made from it.
            const std::string output = dir.File(std::string(mode.name) + ".icc");
            ASSERT_EQ(GenerateProfile(&session->work, output, OnExisting::kReplace), 0)
                << session->work.lastError;
            written[i] = WithoutDate(fixtures::ReadFileBytes(output));
        }
        EXPECT_EQ(written[0], written[1]);
        for (size_t table = 0; table < 3; ++table) {
            SCOPED_TRACE(table);
            EXPECT_GT(chosen[0].tables[table].nodesChanged, 0);
            ExpectSameChange(chosen[0].tables[table], chosen[1].tables[table]);
        }
    }
}

}  // namespace
}  // namespace vellicor
