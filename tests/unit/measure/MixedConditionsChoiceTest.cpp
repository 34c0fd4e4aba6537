// The import dialogs' logic for files measured under different conditions: refused with the
// cause naming each file's condition until the user says so, then paired with a warning, and
// refused again when the choice is taken back; files that agree are never offered the choice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "measure/ChartSheet.h"
#include "measure/PatchPicker.h"

namespace vellicor {
namespace {

constexpr const char* kRefusal = "the files were measured under different conditions (";

class MixedConditionsChoice : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& condition) {
        const std::string header =
            condition.empty() ? "" : "MEASUREMENT_CONDITION \"" + condition + "\"\n";
        return folder_.Write(name, CgatsText(kCmykLabFields,
                                             {"1 0 0 0 0 90 0 0", "2 100 0 0 0 55 -37 -50",
                                              "3 0 100 0 0 48 74 -3", "4 0 0 100 0 89 -5 93"},
                                             header));
    }

    static bool Mentions(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    TestFolder folder_;
};

TEST_F(MixedConditionsChoice, TheChartSheetRefusesUntilTheUserSaysSo) {
    const std::string m0 = Write("m0.txt", "M0");
    const std::string m1 = Write("m1.txt", "M1");
    ChartSheet sheet;
    sheet.SetPath(ChartFile::kTarget, m0);
    sheet.SetPath(ChartFile::kPrinter, m1);
    EXPECT_FALSE(sheet.Ready());
    EXPECT_TRUE(sheet.ConditionsDiffer());
    EXPECT_TRUE(Mentions(sheet.Summary(), kRefusal + m0 + " M0, " + m1 + " M1)"));

    sheet.SetMixedConditions(true);
    EXPECT_TRUE(sheet.Ready());
    EXPECT_TRUE(sheet.ConditionsDiffer());
    EXPECT_EQ(sheet.Report().import.pairs, 4);
    EXPECT_TRUE(Mentions(sheet.Summary(), std::string("Warning: ") + kRefusal));

    // The choice holds for files chosen after it, and is taken back on request.
    const std::string m1Again = Write("m1-again.txt", "M1");
    sheet.SetPath(ChartFile::kPrinter, m1Again);
    EXPECT_TRUE(sheet.Ready());
    sheet.SetMixedConditions(false);
    EXPECT_FALSE(sheet.Ready());

    // Files that agree, or name no condition, are neither refused nor warned of.
    for (const std::string& agreeing : {Write("m0-too.txt", "M0"), Write("none.txt", "")}) {
        sheet.SetPath(ChartFile::kPrinter, agreeing);
        EXPECT_TRUE(sheet.Ready()) << agreeing;
        EXPECT_FALSE(sheet.ConditionsDiffer()) << agreeing;
        EXPECT_FALSE(Mentions(sheet.Summary(), kRefusal)) << agreeing;
    }
}

TEST_F(MixedConditionsChoice, ThePatchPickerRefusesUntilTheUserSaysSo) {
    const std::string m0 = Write("m0.txt", "M0");
    const std::string m2 = Write("m2.txt", "M2");
    PatchPicker picker(kModeSpot, 10);
    EXPECT_NE(picker.Load(m0, m2, {}), 0);
    EXPECT_TRUE(picker.ConditionsDiffer());
    EXPECT_EQ(picker.PairCount(), 0);
    EXPECT_NE(picker.Summary().find(kRefusal + m0 + " M0, " + m2 + " M2)"), std::string::npos)
        << picker.Summary();

    picker.SetMixedConditions(true);
    ASSERT_EQ(picker.Load(m0, m2, {}), 0) << picker.Reason();
    EXPECT_EQ(picker.PairCount(), 4);
    EXPECT_NE(picker.ConditionsDifference().find(kRefusal), std::string::npos);

    ASSERT_EQ(picker.Load(m0, Write("m0-too.txt", "M0"), {}), 0);
    EXPECT_FALSE(picker.ConditionsDiffer());
    EXPECT_TRUE(picker.ConditionsDifference().empty());
}

}  // namespace
}  // namespace vellicor
