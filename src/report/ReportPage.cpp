#include "report/ReportPage.h"

#include <lcms2.h>

#include <algorithm>
#include <span>

#include "report/ReportPictures.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

std::string Px(int value) {
    return std::to_string(value) + "px";
}

// The 150px header and the 30px h2 are the figures that kSwatchesTop adds to kPageMargin: the
// swatches picture starts at 24 + 150 + 30 = 204 px, as long as its section stays first. A height
// changed here must be changed there too. The header hides its overflow so that long names or a
// long summary cannot push the picture down. In print the body padding drops to 0, so the offset
// holds on screen only.
std::string Style() {
    return "<style>\n"
           "@page{size:A4;margin:12mm}\n"
           "html,body{margin:0;padding:0;background:#fff;color:#222}\n"
           "body{font:13px/1.35 'DejaVu Sans',Arial,sans-serif;padding:" +
           Px(kPageMargin) + ";-webkit-print-color-adjust:exact;print-color-adjust:exact}\n" +
           "main{width:" + Px(kPageWidth) +
           "}\n"
           "header{height:150px;overflow:hidden}\n"
           "h1{font-size:20px;margin:0 0 6px}\n"
           "h2{font-size:15px;margin:0;height:30px;line-height:30px}\n"
           "section{margin:0 0 18px;break-inside:avoid}\n"
           "svg{display:block}\n"
           ".summary{font-size:14px;font-weight:bold;margin:8px 0 0}\n"
           ".names{color:#444;margin:0}\n"
           "table{border-collapse:collapse;font-size:11px;width:100%}\n"
           "th,td{border-bottom:1px solid #ddd;padding:2px "
           "4px;text-align:right;white-space:nowrap}\n"
           "th:first-child,td:first-child{text-align:left}\n"
           ".note{color:#555;font-size:11px}\n"
           "@media print{body{padding:0}}\n"
           "</style>\n";
}

std::string Lab(const LabColour& lab) {
    return FixedText(lab.l, 1) + " " + FixedText(lab.a, 1) + " " + FixedText(lab.b, 1);
}

// The inline display has to be stated on the element because the page's style sheet makes every
// svg a block, which would put the colour square on a line of its own above the figures.
std::string Chip(const LabColour& lab) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"12\" "
           "style=\"display:inline;vertical-align:-2px;margin-right:4px\"><rect width=\"12\" "
           "height=\"12\" fill=\"" +
           HexColour(LabToSrgb(lab)) + "\" stroke=\"#999\" stroke-width=\"0.5\"/></svg>";
}

std::string Cmyk(const std::array<double, 4>& cmyk) {
    std::string text;
    for (size_t i = 0; i < 4; ++i) {
        text += (i == 0 ? "" : " ") + FixedText(cmyk[i], 0);
    }
    return text;
}

std::string Stats(const Statistics& s) {
    if (s.count == 0) {
        return "<td>-</td><td>-</td><td>-</td>";
    }
    return "<td>" + FixedText(s.mean, 2) + "</td><td>" + FixedText(s.p95, 2) + "</td><td>" +
           FixedText(s.max, 2) + "</td>";
}

// A full row has ten cells: name, nodes moved, two CIE76 figures and two groups of three from
// Stats. A row with a message spans the nine after the name, so a new column must be added to the
// heading and to both colspans.
std::string TableRows(const ProfileReport& report) {
    std::string rows;
    for (int table = 0; table < kTableCount; ++table) {
        const TableReport& t = report.tables[static_cast<size_t>(table)];
        const TableChange& c = t.change;
        rows += "<tr><td>" + std::string(TableName(table));
        if (c.sharedWith >= 0) {
            rows += " (shares " + std::string(TableName(c.sharedWith)) + ")";
        }
        rows += "</td>";
        if (!t.evaluated) {
            rows +=
                "<td colspan=\"9\" style=\"text-align:left\">not corrected: carried over "
                "unchanged</td></tr>\n";
            continue;
        }
        rows += "<td>" + GroupedNumber(c.nodesChanged) + " of " + GroupedNumber(c.nodes) +
                "</td><td>" + FixedText(c.meanDeltaE, 2) + "</td><td>" + FixedText(c.maxDeltaE, 2) +
                "</td>" + Stats(t.nodes) + Stats(t.inkLimited) + "</tr>\n";
        if (c.status != 0) {
            rows += "<tr><td></td><td colspan=\"9\" style=\"text-align:left\">correction status " +
                    std::to_string(c.status) +
                    (c.reason.empty() ? "" : ": " + EscapeMarkup(c.reason)) + "</td></tr>\n";
        }
    }
    return rows;
}

std::string Trip(const PairRoundTrip& trip) {
    if (!trip.measured) {
        return "<td colspan=\"3\" style=\"text-align:left\">" + EscapeMarkup(trip.reason) + "</td>";
    }
    return "<td>" + FixedText(trip.deltaE.mean, 2) + "</td><td>" + FixedText(trip.deltaE.p95, 2) +
           "</td><td>" + FixedText(trip.deltaE.max, 2) + "</td>";
}

std::string RoundTripRows(const ProfileReport& report) {
    std::string rows;
    for (int table = 0; table < kTableCount; ++table) {
        const size_t t = static_cast<size_t>(table);
        rows += "<tr><td>" + std::string(TableName(table)) + "/B2A" + std::to_string(table) +
                "</td>" + Trip(report.roundTripsBefore[t]) + Trip(report.roundTripsAfter[t]) +
                "</tr>\n";
    }
    return rows;
}

// Expects report.patches sorted by deltaAfter, largest first, and keeps that order. The closing
// row relies on it: no remaining patch can exceed the last one shown, so that one's figure bounds
// the rest. With 50 patches and a limit of 40, say, it would announce 10 more and quote the 40th.
std::string PatchRows(const ProfileReport& report) {
    std::string rows;
    const size_t shown = std::min(report.patches.size(), kPatchRowsShown);
    for (const PatchResult& p : std::span(report.patches).first(shown)) {
        rows += "<tr><td>" + EscapeMarkup(p.patch.name) + "</td><td>" + Cmyk(p.cmyk) +
                (p.patch.hasCmyk ? "" : "*") + "</td><td>" + Chip(p.patch.target) +
                Lab(p.patch.target) + "</td><td>" + Chip(p.patch.printer) + Lab(p.patch.printer) +
                "</td><td>" + Chip(p.predicted) + Lab(p.predicted) + "</td><td>" +
                FixedText(p.deltaBefore, 2) + "</td><td><b>" + FixedText(p.deltaAfter, 2) +
                "</b></td></tr>\n";
    }
    // Reading patches[shown - 1] needs at least one row shown, so kPatchRowsShown must not be 0.
    if (shown < report.patches.size()) {
        rows += "<tr><td colspan=\"7\">and " + std::to_string(report.patches.size() - shown) +
                " more patches, each within " + FixedText(report.patches[shown - 1].deltaAfter, 2) +
                " \u0394E00 of its target after the correction</td></tr>\n";
    }
    return rows;
}

}  // namespace

std::string ReportHtml(const ProfileReport& report) {
    const std::string title = "Correction report: " + report.adjustedName;
    // The page declares UTF-8, while the deltas and arrows in the literals below are stored in the
    // compiler's narrow encoding; that has to be UTF-8 as well for them to read correctly.
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>" + EscapeMarkup(title) + "</title>\n" + Style() + "</head>\n<body>\n<main>\n";
    html += "<header>\n<h1>What the correction does</h1>\n";
    html += "<p class=\"names\">Original: " + EscapeMarkup(report.originalName) +
            "<br>Adjusted: " + EscapeMarkup(report.adjustedName) + "<br>Seen through LittleCMS, " +
            IntentName(report.intent) + " intent</p>\n";
    html += "<p class=\"summary\">" + EscapeMarkup(report.summary) + "</p>\n</header>\n";
    html +=
        "<section>\n<h2>Swatches before and after</h2>\n" + SwatchesSvg(report) + "\n</section>\n";
    html += "<section>\n<h2>Where it acts</h2>\n" + DeltaMapsSvg(report) + "\n</section>\n";
    html += "<section>\n<h2>Lightness against ink</h2>\n" + InkCurvesSvg(report) + "\n</section>\n";
    html +=
        "<section>\n<h2>Tables</h2>\n<table>\n<tr><th>Table</th><th>Nodes moved</th>"
        "<th>\u0394E mean</th><th>\u0394E max</th><th>Nodes \u0394E00 mean</th><th>95 %</th>"
        "<th>max</th><th>Ink \u2264 " +
        FixedText(report.totalInkLimit, 0) +
        " % \u0394E00 mean</th><th>95 %</th><th>max</th></tr>\n" + TableRows(report) +
        "</table>\n<p class=\"note\">Nodes moved and \u0394E (CIE76) count the nodes as "
        "written; \u0394E00 compares what LittleCMS reads from the two profiles, over the "
        "nodes and over every 10 % of each ink up to the total ink limit.</p>\n"
        "</section>\n";
    // The 12.5 % in the note is the spacing of a grid of nine steps, 100 / (9 - 1), which is the
    // default of MeasureRoundTrips. The text is fixed, so it has to change together with the
    // number of steps used.
    html +=
        "<section>\n<h2>Does the profile agree with itself?</h2>\n<table>\n<tr><th>Pair</th>"
        "<th>Original \u0394E00 mean</th><th>95 %</th><th>max</th><th>Adjusted \u0394E00 "
        "mean</th><th>95 %</th><th>max</th></tr>\n" +
        RoundTripRows(report) +
        "</table>\n<p class=\"note\">Round trip CMYK \u2192 A2B \u2192 Lab \u2192 B2A "
        "\u2192 A2B over every 12.5 % of each ink within the original's total ink limit: "
        "where the adjusted profile's trip is much longer, applications printing into it "
        "do not see the correction: its B2A tables do not follow its A2B tables.</p>\n</section>\n";
    if (!report.patches.empty()) {
        html +=
            "<section>\n<h2>Measured patches, worst first</h2>\n<table>\n<tr><th>Patch</th>"
            "<th>CMYK</th><th>Target</th><th>Printer</th><th>Predicted</th>"
            "<th>\u0394E00 before</th><th>after</th></tr>\n" +
            PatchRows(report) + "<tr><td>Mean</td><td colspan=\"4\"></td><td>" +
            FixedText(report.patchMeanBefore, 2) + "</td><td><b>" +
            FixedText(report.patchMeanAfter, 2) +
            "</b></td></tr>\n</table>\n<p class=\"note\">Predicted: the printer's colour "
            "moved by what the correction changed at the patch's CMYK. * A patch measured "
            "without CMYK is placed where the original profile gives its printer colour, "
            "to the nearest 10 % of each ink.</p>\n</section>\n";
    }
    html += "<p class=\"note\">LittleCMS " + std::to_string(cmsGetEncodedCMMversion()) +
            "; \u0394E00 is CIEDE2000. Made by Vellicor.</p>\n";
    html += "</main>\n</body>\n</html>\n";
    return html;
}

AtomicWriteResult WriteReportHtml(const std::string& path, const ProfileReport& report,
                                  OnExisting onExisting, std::string* reason) {
    const std::string html = ReportHtml(report);
    // A view of the string's own bytes, without its terminating zero; html must stay alive until
    // the write returns.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(html.data()),
                                         html.size());
    return WriteFileAtomically(path, bytes, onExisting, reason);
}

}  // namespace vellicor
