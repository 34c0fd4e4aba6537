// The chart fit's parameters: the defaults pass, each bound refuses the first value past it and
// names the parameter, and text sets the named members alone or refuses the whole of it.

#include "work/ChartFitParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vellicor {
namespace {

TEST(ChartFitParametersTest, TheDefaultsAreValid) {
    EXPECT_EQ(ChartFitParametersFault(ChartFitParameters{}), "");
}

TEST(ChartFitParametersTest, EachBoundRefusesTheValuePastItAndNamesTheParameter) {
    using Change = std::function<void(ChartFitParameters&)>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Change past;  // just outside the bound
        Change at;    // on it, or just inside
    };
    const Case cases[] = {
        {"coarsePoints", [](auto& p) { p.coarsePoints = 1; }, [](auto& p) { p.coarsePoints = 2; }},
        {"coarsePoints", [](auto& p) { p.coarsePoints = 34; },
         [](auto& p) { p.coarsePoints = 33; }},
        {"smoothness", [](auto& p) { p.smoothness = 0; }, [](auto& p) { p.smoothness = 1e-9; }},
        {"smoothnessWhenSmoothing", [](auto& p) { p.smoothnessWhenSmoothing = -1; },
         [](auto& p) { p.smoothnessWhenSmoothing = 3; }},
        {"pullNearData", [](auto& p) { p.pullNearData = -1e-9; },
         [](auto& p) { p.pullNearData = 0; }},
        {"pullAwayFromData", [](auto& p) { p.pullAwayFromData = -1; },
         [](auto& p) { p.pullAwayFromData = 0; }},
        {"nearReach", [](auto& p) { p.nearReach = -0.5; }, [](auto& p) { p.nearReach = 0; }},
        {"farReach", [](auto& p) { p.farReach = p.nearReach; },
         [](auto& p) { p.farReach = p.nearReach + 0.01; }},
        {"settledDeparture", [](auto& p) { p.settledDeparture = -1; },
         [](auto& p) { p.settledDeparture = 0; }},
        {"fullResponse", [](auto& p) { p.fullResponse = 0; }, [](auto& p) { p.fullResponse = 1; }},
        {"fullResponse", [](auto& p) { p.fullResponse = 1.01; },
         [](auto& p) { p.fullResponse = 0.01; }},
        {"leastWeight", [](auto& p) { p.leastWeight = 1.5; }, [](auto& p) { p.leastWeight = 1; }},
        {"guardWeight", [](auto& p) { p.guardWeight = 0.99; }, [](auto& p) { p.guardWeight = 1; }},
        {"guardRounds", [](auto& p) { p.guardRounds = -1; }, [](auto& p) { p.guardRounds = 0; }},
        {"maxIterations", [](auto& p) { p.maxIterations = 0; },
         [](auto& p) { p.maxIterations = 1; }},
        {"tolerance", [](auto& p) { p.tolerance = 1; }, [](auto& p) { p.tolerance = 0.5; }},
        {"tolerance", [&](auto& p) { p.tolerance = nan; }, [](auto& p) { p.tolerance = 1e-12; }},
        {"pullNearData", [&](auto& p) { p.pullNearData = nan; },
         [](auto& p) { p.pullNearData = 1; }},
        {"farReach", [](auto& p) { p.farReach = std::numeric_limits<double>::infinity(); },
         [](auto& p) { p.farReach = 1e6; }},
    };
    for (const Case& c : cases) {
        ChartFitParameters past;
        c.past(past);
        const std::string fault = ChartFitParametersFault(past);
        EXPECT_EQ(fault.rfind(std::string(c.name) + " ", 0), 0u) << c.name << ": " << fault;
        ChartFitParameters at;
        c.at(at);
        EXPECT_EQ(ChartFitParametersFault(at), "") << c.name;
    }
}

TEST(ChartFitParametersTest, TextSetsTheNamedParametersOrNone) {
    ChartFitParameters parameters;
    std::string reason;
    ASSERT_TRUE(ParseChartFitParameters("smoothness=0.25,coarsePoints=5,farReach=4.5", &parameters,
                                        &reason))
        << reason;
    EXPECT_EQ(parameters.smoothness, 0.25);
    EXPECT_EQ(parameters.coarsePoints, 5);
    EXPECT_EQ(parameters.farReach, 4.5);
    EXPECT_EQ(parameters.nearReach, ChartFitParameters{}.nearReach);
    EXPECT_TRUE(ParseChartFitParameters("", &parameters, &reason));

    struct Refused {
        const char* text;
        const char* reason;
    };
    const Refused refused[] = {
        {"stiffness=1", "no chart fit parameter is called 'stiffness'"},
        {"smoothness", "'smoothness' is not name=value"},
        {"smoothness=abc", "smoothness: 'abc' is not a number"},
        {"coarsePoints=5.5", "coarsePoints: '5.5' is not a whole number"},
        {"tolerance=0.1,coarsePoints=99", "coarsePoints must be 2 to 33"},
        {"nearReach=5", "farReach must be beyond nearReach"},
    };
    for (const Refused& r : refused) {
        ChartFitParameters kept = parameters;
        EXPECT_FALSE(ParseChartFitParameters(r.text, &kept, &reason)) << r.text;
        EXPECT_EQ(reason, r.reason) << r.text;
        // Nothing of a refused text is taken.
        EXPECT_EQ(kept.tolerance, parameters.tolerance) << r.text;
        EXPECT_EQ(kept.coarsePoints, parameters.coarsePoints) << r.text;
    }
}

}  // namespace
}  // namespace vellicor
