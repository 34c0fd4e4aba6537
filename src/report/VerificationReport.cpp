#include "report/VerificationReport.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <span>

#include "report/ProfileReport.h"
#include "report/ReportPage.h"
#include "report/ReportPictures.h"
#include "verify/ProofLabel.h"

namespace vellicor {
namespace {

constexpr int kPlotHeight = 70;
constexpr int kPlotGap = 26;
constexpr int kPlotLeft = 44;
constexpr int kPlotRight = 12;
constexpr char kPassColour[] = "#2e7d32";
constexpr char kFailColour[] = "#c62828";

std::string Num(double v) {
    return FixedText(v, 1);
}

std::string Date(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string Lab(const LabColour& lab) {
    return FixedText(lab.l, 1) + " " + FixedText(lab.a, 1) + " " + FixedText(lab.b, 1);
}

std::string Cmyk(const std::array<double, 4>& v) {
    return FixedText(v[0], 0) + " " + FixedText(v[1], 0) + " " + FixedText(v[2], 0) + " " +
           FixedText(v[3], 0);
}

// The names of the criteria in the order the checks first gave them.
std::vector<std::string> FigureNames(const std::vector<HistoryEntry>& trend) {
    std::vector<std::string> names;
    for (const HistoryEntry& e : trend) {
        for (const HistoryFigure& f : e.figures) {
            if (std::find(names.begin(), names.end(), f.name) == names.end()) {
                names.push_back(f.name);
            }
        }
    }
    return names;
}

std::string Style() {
    return "<style>\n"
           "@page{size:A4;margin:12mm}\n"
           "html,body{margin:0;padding:0;background:#fff;color:#222}\n"
           "body{font:13px/1.35 'DejaVu Sans',Arial,sans-serif;padding:" +
           std::to_string(kPageMargin) + "px}\n" + "main{width:" + std::to_string(kPageWidth) +
           "px}\n"
           "h1{font-size:20px;margin:0 0 6px}\n"
           "h2{font-size:15px;margin:12px 0 4px}\n"
           "section{margin:0 0 18px}\n"
           "svg{display:block}\n"
           ".verdict{font-size:16px;font-weight:bold}\n"
           ".pass{color:" +
           std::string(kPassColour) + "}\n.fail{color:" + kFailColour +
           "}\n"
           ".label{font-family:'DejaVu Sans Mono',monospace;font-size:11px;border:1px solid "
           "#999;padding:4px}\n"
           "table{border-collapse:collapse;font-size:11px;width:100%}\n"
           "th,td{border-bottom:1px solid #ddd;padding:2px 4px;text-align:right}\n"
           "th:first-child,td:first-child{text-align:left}\n"
           ".note{color:#555;font-size:11px}\n"
           "</style>\n";
}

}  // namespace

std::string VerificationTrendSvg(const std::vector<HistoryEntry>& trend) {
    const std::vector<std::string> names = FigureNames(trend);
    const int width = kPageWidth;
    const int height = static_cast<int>(names.size()) * (kPlotHeight + kPlotGap) + 16;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) +
                      "\" font-family=\"DejaVu Sans,Arial,sans-serif\" font-size=\"10\">\n";
    const double plotWidth = width - kPlotLeft - kPlotRight;
    const size_t checks = trend.size();
    auto xOf = [&](size_t i) {
        return kPlotLeft +
               (checks <= 1 ? plotWidth / 2
                            : plotWidth * static_cast<double>(i) / static_cast<double>(checks - 1));
    };
    for (size_t n = 0; n < names.size(); ++n) {
        const double top = 14.0 + static_cast<double>(n) * (kPlotHeight + kPlotGap);
        double limit = 0;
        double highest = 0;
        for (const HistoryEntry& e : trend) {
            for (const HistoryFigure& f : e.figures) {
                if (f.name == names[n]) {
                    limit = std::max(limit, f.limit);
                    highest = std::max(highest, f.value);
                }
            }
        }
        const double scale = std::max(limit * 1.5, highest * 1.1);
        auto yOf = [&](double v) { return top + kPlotHeight * (1.0 - std::min(v, scale) / scale); };
        svg += "<text x=\"" + Num(kPlotLeft) + "\" y=\"" + Num(top - 3) + "\">" +
               EscapeMarkup(names[n]) + " (limit " + FixedText(limit, 2) + ")</text>\n";
        svg += "<rect x=\"" + Num(kPlotLeft) + "\" y=\"" + Num(top) + "\" width=\"" +
               Num(plotWidth) + "\" height=\"" + std::to_string(kPlotHeight) +
               "\" fill=\"none\" stroke=\"#bbb\"/>\n";
        svg += "<line class=\"limit\" x1=\"" + Num(kPlotLeft) + "\" x2=\"" +
               Num(kPlotLeft + plotWidth) + "\" y1=\"" + Num(yOf(limit)) + "\" y2=\"" +
               Num(yOf(limit)) + "\" stroke=\"" + kFailColour + "\" stroke-dasharray=\"4 3\"/>\n";
        svg += "<text x=\"" + Num(kPlotLeft - 4) + "\" y=\"" + Num(yOf(limit) + 3) +
               "\" text-anchor=\"end\">" + FixedText(limit, 1) + "</text>\n";
        std::string line;
        std::string points;
        for (size_t i = 0; i < checks; ++i) {
            for (const HistoryFigure& f : trend[i].figures) {
                if (f.name != names[n]) {
                    continue;
                }
                line += (line.empty() ? "" : " ") + Num(xOf(i)) + "," + Num(yOf(f.value));
                points += "<circle class=\"" + std::string(f.passed ? "pass" : "fail") +
                          "\" cx=\"" + Num(xOf(i)) + "\" cy=\"" + Num(yOf(f.value)) +
                          "\" r=\"3\" fill=\"" + (f.passed ? kPassColour : kFailColour) + "\"/>\n";
            }
        }
        if (!line.empty()) {
            svg += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"#555\"/>\n";
        }
        svg += points;
    }
    if (!trend.empty()) {
        const double bottom = height - 3.0;
        svg += "<text x=\"" + Num(kPlotLeft) + "\" y=\"" + Num(bottom) + "\">" +
               EscapeMarkup(Date(trend.front().when)) + "</text>\n";
        svg += "<text x=\"" + Num(kPlotLeft + plotWidth) + "\" y=\"" + Num(bottom) +
               "\" text-anchor=\"end\">" + EscapeMarkup(Date(trend.back().when)) + "</text>\n";
    }
    return svg + "</svg>";
}

std::string VerificationSectionHtml(const VerificationReport& report) {
    const ProofVerification& v = report.verification;
    const char* verdict = VerdictWord(v.passed);
    const std::string cls = v.passed ? "pass" : "fail";
    std::string html = "<section class=\"verification\">\n<h2>Does the proof pass?</h2>\n";
    html += "<p>Criteria: " + EscapeMarkup(v.setName) + " (" + EscapeMarkup(v.setSource) +
            ")<br>Target: " + EscapeMarkup(report.target) +
            "<br>Wedge: " + EscapeMarkup(report.wedge) +
            "<br>Printer: " + EscapeMarkup(report.printer) + "</p>\n";
    html += "<p class=\"verdict " + cls + "\">" + verdict + "</p>\n";
    html += "<p class=\"label\">" + EscapeMarkup(report.label) + "</p>\n";
    html +=
        "<table>\n<tr><th>Criterion</th><th>Patches</th><th>Statistic</th><th>Value</th>"
        "<th>Limit</th><th>Verdict</th></tr>\n";
    for (const CriterionResult& r : v.results) {
        const ProofCriterion& c = r.criterion;
        html += "<tr class=\"" + std::string(r.passed ? "pass" : "fail") + "\"><td>" +
                EscapeMarkup(c.name) + "</td><td>" + EscapeMarkup(PatchesText(c)) + " (" +
                std::to_string(r.patches) + ")</td><td>" + std::string(StatisticWord(c.statistic)) +
                " " + std::string(MetricWord(c.metric)) + "</td><td>" +
                (r.patches > 0 ? FixedText(r.value, 2) : "-") + "</td><td>" +
                FixedText(c.limit, 2) + "</td><td class=\"" + (r.passed ? "pass" : "fail") + "\">" +
                VerdictWord(r.passed) + "</td></tr>\n";
    }
    html += "</table>\n";
    std::string failed;
    for (const CriterionResult& r : v.results) {
        if (r.passed) {
            continue;
        }
        failed += "<tr><td>" + EscapeMarkup(r.criterion.name) + "</td><td>";
        if (!r.note.empty()) {
            failed += EscapeMarkup(r.note);
        }
        std::string shown;
        for (const int32_t i : r.over) {
            const ProofPatch& p = report.patches[static_cast<size_t>(i)];
            shown += (shown.empty() ? "" : ", ") + EscapeMarkup(PatchLabel(p)) + " (" +
                     FixedText(MetricOf(r.criterion.metric, p.aim, p.proof), 2) + ")";
        }
        failed += shown + "</td></tr>\n";
    }
    if (!failed.empty()) {
        html +=
            "<h2>Patches that failed</h2>\n<table>\n<tr><th>Criterion</th><th>Patches "
            "beyond the limit</th></tr>\n" +
            failed + "</table>\n";
    }
    html +=
        "<h2>Worst patches</h2>\n<table>\n<tr><th>Patch</th><th>CMYK</th><th>Aim</th>"
        "<th>Proof</th><th>\u0394E00</th></tr>\n";
    for (const int32_t i : v.worst) {
        const ProofPatch& p = report.patches[static_cast<size_t>(i)];
        html += "<tr><td>" + EscapeMarkup(PatchLabel(p)) + "</td><td>" + Cmyk(p.cmyk) +
                "</td><td>" + Lab(p.aim) + "</td><td>" + Lab(p.proof) + "</td><td>" +
                FixedText(DeltaE2000(p.aim, p.proof), 2) + "</td></tr>\n";
    }
    html += "</table>\n";
    if (!report.trend.empty()) {
        html += "<h2>Trend of the checks of this target and printer</h2>\n" +
                VerificationTrendSvg(report.trend) + "\n<p class=\"note\">" +
                std::to_string(report.trend.size()) +
                " checks, oldest left; the dashed line is the limit.</p>\n";
    }
    return html + "</section>\n";
}

std::string VerificationReportHtml(const VerificationReport& report) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>" + EscapeMarkup("Proof verification: " + report.verification.setName) +
            "</title>\n" + Style() + "</head>\n<body>\n<main>\n<h1>Proof verification</h1>\n";
    return html + VerificationSectionHtml(report) + "</main>\n</body>\n</html>\n";
}

AtomicWriteResult WriteVerificationReportHtml(const std::string& path,
                                              const VerificationReport& report,
                                              OnExisting onExisting, std::string* reason) {
    const std::string html = VerificationReportHtml(report);
    const auto* bytes = reinterpret_cast<const uint8_t*>(html.data());
    return WriteFileAtomically(path, std::span<const uint8_t>(bytes, html.size()), onExisting,
                               reason);
}

}  // namespace vellicor
