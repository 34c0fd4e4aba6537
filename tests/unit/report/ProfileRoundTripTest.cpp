#include "report/ProfileRoundTrip.h"

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "report/ReportPage.h"

namespace vellicor {
namespace {

using testing::AdjustedPair;
using testing::MakeAdjustedPair;
using testing::RequestFor;

fixtures::GeneratorOptions WithB2A() {
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLut16;
    options.b2aGridPoints = 17;
    return options;
}

void ShiftA(LutSlot* slot, int32_t by) {
    LutTable<LutSlot> table(slot);
    for (int32_t node = 0; node < table.NodeCount(); ++node) {
        table.SetValue(node, 1, table.Value(node, 1) + by);
    }
}

// The synthetic printer's B2A inverts its A2B coarsely (a trip of a few delta E), within its
// ink limit. Moving a* of the A2B without the B2A lengthens every pair's trip; the adjusted
// profile is measured over the original's colours, and the report and its page carry both.
TEST(ProfileRoundTripTest, ACorrectedA2BWithItsB2ACarriedOverShowsAsALongerTrip) {
    const AdjustedPair pair = MakeAdjustedPair(WithB2A(), [](int, LutSlot* slot) {
        ShiftA(slot, 4 * static_cast<int32_t>(kWideValueScale));
    });
    ASSERT_FALSE(pair.adjusted.empty());
    const ProfileRoundTrips before = MeasureRoundTrips(pair.original);
    const ProfileRoundTrips after = MeasureRoundTrips(pair.adjusted, 9, &before);
    for (size_t t = 0; t < before.size(); ++t) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(before[t].measured) << before[t].reason;
        ASSERT_TRUE(after[t].measured) << after[t].reason;
        // The model's limit, found from the B2A alone.
        EXPECT_NEAR(before[t].inkLimit, fixtures::kModelInkLimit * 100, 3);
        EXPECT_EQ(after[t].inkLimit, before[t].inkLimit);
        EXPECT_EQ(after[t].deltaE.count, before[t].deltaE.count);
        EXPECT_GT(before[t].deltaE.count, 1000);
        EXPECT_LT(before[t].deltaE.count, 6561);  // the ink limit leaves some out
        EXPECT_LT(before[t].deltaE.mean, 3.0);
        EXPECT_LE(before[t].deltaE.mean, before[t].deltaE.p95);
        EXPECT_LE(before[t].deltaE.p95, before[t].deltaE.max);
        EXPECT_GT(after[t].deltaE.mean, before[t].deltaE.mean + 1.5);
    }

    ProfileReport report;
    Failure failure;
    ASSERT_EQ(BuildProfileReport(RequestFor(pair), &report, &failure), kOk) << failure.reason;
    EXPECT_EQ(report.roundTripsBefore[1].deltaE.mean, before[1].deltaE.mean);
    EXPECT_EQ(report.roundTripsAfter[1].deltaE.mean, after[1].deltaE.mean);
    const std::string html = ReportHtml(report);
    const size_t section = html.find("Does the profile agree with itself?");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(
        html.find("<tr><td>A2B1/B2A1</td><td>" + FixedText(before[1].deltaE.mean, 2), section),
        std::string::npos);
    EXPECT_NE(html.find("<td>" + FixedText(after[1].deltaE.max, 2) + "</td></tr>", section),
              std::string::npos);
}

TEST(ProfileRoundTripTest, PairsThatCannotBeMeasuredSayWhy) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    fixtures::GeneratorOptions noB2A2 = WithB2A();
    noB2A2.omitA2B2 = true;
    const Case cases[] = {
        {"no B2A at all", fixtures::GenerateProfile({}), "no such pair"},
        {"not a profile", std::vector<uint8_t>(200, 0x41), "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PairRoundTrip& trip : MeasureRoundTrips(c.bytes)) {
            EXPECT_FALSE(trip.measured);
            EXPECT_NE(trip.reason.find(c.reason), std::string::npos) << trip.reason;
        }
    }
    // A B2A without its A2B is no pair; the others still are.
    const ProfileRoundTrips partial = MeasureRoundTrips(fixtures::GenerateProfile(noB2A2));
    EXPECT_TRUE(partial[0].measured);
    EXPECT_TRUE(partial[1].measured);
    EXPECT_FALSE(partial[2].measured);
    EXPECT_NE(partial[2].reason.find("no such pair"), std::string::npos);
}

}  // namespace
}  // namespace vellicor
