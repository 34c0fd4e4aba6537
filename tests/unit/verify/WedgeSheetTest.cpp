// Measuring a wedge patch by patch with the simulated instrument: the order of the patches, a
// patch measured again, a failed reading, and the proof once every patch has a reading.

#include "verify/WedgeSheet.h"

#include <gtest/gtest.h>

#include "../instrument/SimulatorFixture.h"

namespace vellicor {
namespace {

ProofWedge ThreePatches() {
    ProofWedge wedge;
    wedge.name = "three";
    for (int i = 0; i < 3; ++i) {
        CgatsPatch p;
        p.id = std::to_string(i + 1);
        p.cmyk = {33.0 * i, 0, 0, 0};
        wedge.patches.push_back(p);
    }
    return wedge;
}

class WedgeSheetTest : public SimulatorFixture {
  protected:
    // One press of the instrument's button over a patch of colour `lab`, and the poll that
    // takes it.
    WedgeAction Press(WedgeSheet* sheet, float l, float a, float b) {
        sim_->QueueReadingLab(l, a, b);
        sim_->PressButton();
        return sheet->Tick();
    }
};

TEST_F(WedgeSheetTest, PatchesAreMeasuredInOrderAndOneCanBeMeasuredAgain) {
    WedgeSheet sheet(ThreePatches());
    ASSERT_TRUE(sheet.Open().message.empty());
    EXPECT_EQ(sheet.Next(), 0);
    EXPECT_FALSE(sheet.Tick().measured);  // no press, no reading
    EXPECT_TRUE(Press(&sheet, 90, 0, 0).measured);
    EXPECT_NEAR(sheet.Reading(0)->l, 90, 0.01);
    EXPECT_EQ(sheet.Next(), 1);
    EXPECT_TRUE(Press(&sheet, 80, 1, 2).measured);
    // The first one again, before the last: the next press replaces it, then the last.
    ASSERT_TRUE(sheet.MeasureAgain(0));
    EXPECT_FALSE(sheet.Reading(0).has_value());
    EXPECT_EQ(sheet.Next(), 0);
    EXPECT_TRUE(Press(&sheet, 91, 0, 0).measured);
    EXPECT_EQ(sheet.Next(), 2);
    EXPECT_TRUE(sheet.ProofPatches().empty());
    EXPECT_TRUE(Press(&sheet, 70, 0, 0).measured);
    EXPECT_TRUE(sheet.Complete());
    EXPECT_EQ(sheet.Next(), -1);
    // A press once every patch is measured measures nothing.
    EXPECT_FALSE(Press(&sheet, 10, 0, 0).measured);
    EXPECT_FALSE(sheet.MeasureAgain(3));

    const std::vector<ProofPatch> proof = sheet.ProofPatches();
    ASSERT_EQ(proof.size(), 3u);
    EXPECT_EQ(proof[0].id, "1");
    EXPECT_NEAR(proof[0].proof.l, 91, 0.01);
    EXPECT_NEAR(proof[1].proof.b, 2, 0.01);
    EXPECT_DOUBLE_EQ(proof[2].cmyk[0], 66);
}

TEST_F(WedgeSheetTest, AFailedReadingIsSaidAndTheSamePatchIsNext) {
    WedgeSheet sheet(ThreePatches());
    ASSERT_TRUE(sheet.Open().message.empty());
    sim_->FailNext(InstrumentCall::kMeasure, 5);
    sim_->PressButton();
    const WedgeAction failed = sheet.Tick();
    EXPECT_FALSE(failed.measured);
    EXPECT_FALSE(failed.message.empty());
    EXPECT_EQ(sheet.Next(), 0);
    EXPECT_EQ(sheet.MeasuredCount(), 0);
    EXPECT_TRUE(Press(&sheet, 50, 0, 0).measured);
}

TEST_F(WedgeSheetTest, AnInstrumentThatCannotOpenIsSaid) {
    sim_->FailNext(InstrumentCall::kOpen, 3);
    WedgeSheet sheet(ThreePatches());
    const WedgeAction opened = sheet.Open();
    EXPECT_FALSE(opened.message.empty());
    sim_->PressButton();
    EXPECT_FALSE(sheet.Tick().measured);  // nothing is read from a closed instrument
}

}  // namespace
}  // namespace vellicor
