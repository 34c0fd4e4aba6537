#include "report/ReportPage.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ReportTestSupport.h"
#include "report/ReportPictures.h"

namespace vellicor {
namespace {

using testing::AdjustedPair;
using testing::MakeAdjustedPair;
using testing::RequestFor;

ProfileReport SpotReport(const std::string& patchName) {
    static const AdjustedPair pair = MakeAdjustedPair({}, [](int, LutSlot* slot) {
        LutTable<LutSlot> table(slot);
        for (int32_t node = 0; node < table.NodeCount(); node += 7) {
            table.SetValue(node, 2, table.Value(node, 2) + 4);
        }
    });
    ReportRequest request = RequestFor(pair);
    request.adjustedName = "adjusted <b>&\"'.icc";
    request.patches = {{patchName, true, {30, 10, 0, 0}, {70, -10, -20}, {68, -12, -17}},
                       {"no cmyk", false, {}, {50, 0, 0}, {51, 1, 1}}};
    ProfileReport report;
    Failure failure;
    EXPECT_EQ(BuildProfileReport(request, &report, &failure), kOk) << failure.reason;
    return report;
}

TEST(ReportPageTest, ThePageIsSelfContainedAndShowsEverySection) {
    const ProfileReport report = SpotReport("spot <script>alert(1)</script>");
    const std::string html = ReportHtml(report);
    // Nothing to fetch, nothing to run.
    for (const char* banned : {"<script", " src=", "href=", "url(", "@import", "<link", "<img"}) {
        EXPECT_EQ(html.find(banned), std::string::npos) << banned;
    }
    EXPECT_NE(html.find("spot &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("adjusted &lt;b&gt;&amp;&quot;&#39;.icc"), std::string::npos);
    EXPECT_NE(html.find(EscapeMarkup(report.summary)), std::string::npos);
    EXPECT_NE(html.find("size:A4"), std::string::npos);
    for (const std::string& picture :
         {SwatchesSvg(report), DeltaMapsSvg(report), InkCurvesSvg(report)}) {
        EXPECT_EQ(picture.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", 0), 0u);
        EXPECT_NE(html.find(picture), std::string::npos);
    }
    // The patch placed without CMYK is marked so.
    EXPECT_NE(html.find("*</td>"), std::string::npos);
}

TEST(ReportPageTest, EverySwatchIsPaintedWhereItsPlaceSaysInItsOwnColours) {
    const ProfileReport report = SpotReport("spot");
    const std::string svg = SwatchesSvg(report);
    const std::vector<SwatchPlace> places = SwatchPlaces(report);
    ASSERT_EQ(places.size(), report.swatches.size());
    for (size_t i = 0; i < places.size(); ++i) {
        const Swatch& s = report.swatches[i];
        const auto rect = [](const SvgRect& r, const LabColour& lab) {
            return "<rect x=\"" + FixedText(r.x, 1) + "\" y=\"" + FixedText(r.y, 1) +
                   "\" width=\"" + FixedText(r.width, 1) + "\" height=\"" + FixedText(r.height, 1) +
                   "\" fill=\"" + HexColour(LabToSrgb(lab)) + "\"/>";
        };
        EXPECT_NE(svg.find(rect(places[i].before, s.before)), std::string::npos) << s.name;
        EXPECT_NE(svg.find(rect(places[i].after, s.after)), std::string::npos) << s.name;
        EXPECT_LE(places[i].after.x + places[i].after.width, kPageWidth) << s.name;
        for (size_t j = 0; j < i; ++j) {
            const bool apart = places[j].before.y != places[i].before.y ||
                               places[j].after.x <= places[i].before.x - places[j].after.width;
            EXPECT_TRUE(apart) << report.swatches[j].name << " and " << s.name;
        }
    }
}

TEST(ReportPageTest, ColoursForTheScreenComeFromLittleCms) {
    struct Case {
        LabColour lab;
        Srgb8 srgb;
    };
    // sRGB of D50 white, the darkest black and an out-of-gamut cyan, clipped.
    const Case cases[] = {
        {{100, 0, 0}, {255, 255, 255}},
        {{0, 0, 0}, {0, 0, 0}},
        {{50, 0, 0}, {119, 119, 119}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LabToSrgb(c.lab), c.srgb) << c.lab.l;
    }
    EXPECT_EQ(HexColour({255, 9, 160}), "#ff09a0");
    // The map's shade darkens steadily from white.
    EXPECT_EQ(MapShade(0), (Srgb8{255, 255, 255}));
    EXPECT_EQ(MapShade(kMapScaleTop + 5), MapShade(kMapScaleTop));
    int previous = 3 * 255 + 1;
    for (double dE = 0; dE <= kMapScaleTop; dE += 0.25) {
        const Srgb8 s = MapShade(dE);
        EXPECT_LT(s.r + s.g + s.b, previous) << dE;
        previous = s.r + s.g + s.b;
    }
}

TEST(ReportPageTest, ThePageIsWrittenAtomicallyAndRefusesWhatExists) {
    const ProfileReport report = SpotReport("spot");
    fixtures::TempDir dir;
    const std::string path = dir.File("report.html");
    std::string reason;
    ASSERT_EQ(WriteReportHtml(path, report, OnExisting::kRefuse, &reason), AtomicWriteResult::kOk)
        << reason;
    std::ifstream in(path);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, ReportHtml(report));
    EXPECT_EQ(WriteReportHtml(path, report, OnExisting::kRefuse, &reason),
              AtomicWriteResult::kExists);
    EXPECT_EQ(
        WriteReportHtml(dir.File("missing/report.html"), report, OnExisting::kReplace, &reason),
        AtomicWriteResult::kCannotCreate);
    EXPECT_EQ(dir.FileCount(), 1u);
}

}  // namespace
}  // namespace vellicor
