// The verification section and its trend, as markup a page embeds.

#include "report/VerificationReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/TempDir.h"

namespace vellicor {
namespace {

size_t Count(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

HistoryEntry Check(std::time_t when, double paper, double mean) {
    HistoryEntry e;
    e.when = when;
    e.figures = {{"Paper <white>", paper, 3.0, paper <= 3.0}, {"Mean", mean, 2.5, mean <= 2.5}};
    e.passed = paper <= 3.0 && mean <= 2.5;
    return e;
}

TEST(VerificationReportTest, TheTrendDrawsEachFigureAgainstItsLimit) {
    const std::vector<HistoryEntry> trend = {
        Check(1700000000, 1.0, 1.0), Check(1700086400, 2.0, 2.0), Check(1700172800, 4.0, 2.4)};
    const std::string svg = VerificationTrendSvg(trend);
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_EQ(Count(svg, "class=\"limit\""), 2u);
    EXPECT_EQ(Count(svg, "<polyline"), 2u);
    EXPECT_EQ(Count(svg, "<circle class=\"pass\""), 5u);
    EXPECT_EQ(Count(svg, "<circle class=\"fail\""), 1u);
    EXPECT_NE(svg.find("Paper &lt;white&gt; (limit 3.00)"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("<white>"), std::string::npos);
    // The newest check stands right of the oldest, and a higher figure higher on the plot.
    const size_t first = svg.find("<circle");
    const size_t last = svg.find("<circle", svg.find("<circle", first + 1) + 1);
    auto attribute = [&](size_t at, const std::string& name) {
        const size_t start = svg.find(name + "=\"", at) + name.size() + 2;
        return std::stod(svg.substr(start, svg.find('"', start) - start));
    };
    EXPECT_LT(attribute(first, "cx"), attribute(last, "cx"));
    EXPECT_GT(attribute(first, "cy"), attribute(last, "cy"));
    EXPECT_EQ(Count(VerificationTrendSvg({}), "<circle"), 0u);
}

TEST(VerificationReportTest, TheSectionGivesTheVerdictTheLimitsThePatchesThatFailedAndTheLabel) {
    VerificationReport report;
    ProofPatch paper;
    paper.id = "69";
    paper.aim = {95, 0, -2};
    paper.proof = {95, 0, 3};
    report.patches = {paper};
    CriteriaSet set;
    set.name = "House & co";
    ProofCriterion c;
    c.name = "Paper";
    c.patches = PatchGroup::kPaper;
    c.limit = 3;
    set.criteria = {c};
    report.verification = VerifyProof(report.patches, set);
    ASSERT_FALSE(report.verification.passed);
    report.label = "Proof check <label>";
    report.trend = {Check(1700000000, 1.0, 1.0)};
    const std::string html = VerificationSectionHtml(report);
    EXPECT_NE(html.find("House &amp; co"), std::string::npos);
    EXPECT_NE(html.find("<td>Paper</td><td>paper (1)</td><td>each dE00</td><td>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td>3.00</td><td class=\"fail\">FAIL</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("Patches that failed"), std::string::npos);
    EXPECT_NE(html.find("<td>Paper</td><td>69 ("), std::string::npos) << html;
    EXPECT_NE(html.find("Proof check &lt;label&gt;"), std::string::npos);
    EXPECT_NE(html.find("<svg"), std::string::npos);

    const fixtures::TempDir dir;
    std::string reason;
    ASSERT_EQ(
        WriteVerificationReportHtml(dir.File("page.html"), report, OnExisting::kRefuse, &reason),
        AtomicWriteResult::kOk)
        << reason;
    EXPECT_EQ(
        WriteVerificationReportHtml(dir.File("page.html"), report, OnExisting::kRefuse, &reason),
        AtomicWriteResult::kExists);
}

}  // namespace
}  // namespace vellicor
