/*
 * Draws the report's pictures as SVG strings and turns Lab colours into the screen colours they
 * use. Each picture function opens an svg element at one unit per CSS pixel, appends shapes and
 * texts at positions worked out from the layout constants, and closes the element itself. Colours
 * reach the markup through HexColour, coming either from LabToSrgb or, for a colour difference,
 * from MapShade. SwatchRows decides the wrapping for both SwatchPlaces and SwatchesSvg, so the
 * places given out match what is painted.
 */
#include "report/ReportPictures.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vellicor {
namespace {

// The transform is made once and used from any thread: without its cache LittleCMS keeps no
// state between calls.
class SrgbTransform {
  public:
    // The profiles are needed only while the transform is made, so both are closed here whether or
    // not that worked. After a failure transform_ stays null, and Convert then gives black for
    // every colour.
    SrgbTransform() {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (lab != nullptr && srgb != nullptr) {
            transform_ = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        }
        if (lab != nullptr) {
            cmsCloseProfile(lab);
        }
        if (srgb != nullptr) {
            cmsCloseProfile(srgb);
        }
    }
    ~SrgbTransform() {
        if (transform_ != nullptr) {
            cmsDeleteTransform(transform_);
        }
    }
    SrgbTransform(const SrgbTransform&) = delete;
    SrgbTransform& operator=(const SrgbTransform&) = delete;

    Srgb8 Convert(const LabColour& lab) const {
        if (transform_ == nullptr) {
            return {};
        }
        const cmsCIELab in{lab.l, lab.a, lab.b};
        uint8_t out[3] = {0, 0, 0};
        cmsDoTransform(transform_, &in, out, 1);
        return Srgb8{out[0], out[1], out[2]};
    }

  private:
    cmsHTRANSFORM transform_ = nullptr;
};

std::string N(double value) {
    return FixedText(value, 1);
}

// fill and extra go into the tag unescaped, so they must be valid markup already. extra has to
// start with a blank, which keeps it apart from the fill attribute.
std::string Rect(const SvgRect& r, const std::string& fill, const std::string& extra = "") {
    return "<rect x=\"" + N(r.x) + "\" y=\"" + N(r.y) + "\" width=\"" + N(r.width) +
           "\" height=\"" + N(r.height) + "\" fill=\"" + fill + "\"" + extra + "/>";
}

std::string Text(double x, double y, const std::string& text, const std::string& extra = "") {
    return "<text x=\"" + N(x) + "\" y=\"" + N(y) + "\"" + extra + ">" + EscapeMarkup(text) +
           "</text>";
}

std::string SvgOpen(double width, double height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + N(width) + "\" height=\"" +
           N(height) + "\" viewBox=\"0 0 " + N(width) + " " + N(height) +
           "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"10\" fill=\"#222\">";
}

// The swatches' layout.
constexpr double kLabelWidth = 120;
constexpr double kPitch = 58;
constexpr double kHalfWidth = 26;
constexpr double kBoxHeight = 36;
constexpr double kRowHeight = 68;
constexpr double kTopPadding = 4;
constexpr size_t kPerRow = 10;
// 120 + 10 * 58 = 700, the width of the page's column (kPageWidth); more swatches per row or a
// wider pitch would run out of it.
constexpr double kPictureWidth = kLabelWidth + kPerRow * kPitch;

struct SwatchRow {
    std::string group;  // empty on a row that continues its group
    std::vector<size_t> swatches;
};

// Starts a row when the group differs from the previous swatch's or when the current row is full.
// A group of 23 gives rows of 10, 10 and 3, and only the first carries the name; the local group
// remembers it for the others. Only neighbours are compared, so a group whose swatches are not
// adjacent gets several labelled rows.
std::vector<SwatchRow> SwatchRows(const ProfileReport& report) {
    std::vector<SwatchRow> rows;
    std::string group;
    for (size_t i = 0; i < report.swatches.size(); ++i) {
        const Swatch& s = report.swatches[i];
        if (rows.empty() || s.group != group) {
            group = s.group;
            rows.push_back({group, {}});
        } else if (rows.back().swatches.size() == kPerRow) {
            rows.push_back({"", {}});
        }
        rows.back().swatches.push_back(i);
    }
    return rows;
}

// The maps' layout.
constexpr double kMapLeft = 22;
constexpr double kMapTop = 18;
constexpr double kCell = 7;
constexpr double kMapPitch = 168;

// The curves' layout.
constexpr double kPlotLeft = 30;
constexpr double kPlotTop = 10;
constexpr double kPlotWidth = 130;
constexpr double kPlotHeight = 120;
constexpr double kPlotPitch = 175;

struct InkLook {
    const char* name;
    const char* colour;
};
constexpr std::array<InkLook, 4> kInks = {{
    {"Cyan", "#0093d0"},
    {"Magenta", "#d6007a"},
    {"Yellow", "#d8b800"},
    {"Black", "#222222"},
}};

}  // namespace

Srgb8 LabToSrgb(const LabColour& lab) {
    static const SrgbTransform transform;
    return transform.Convert(lab);
}

// Clamping comes first so that both lookups stay within the 16 digits. For example, 174 gives 174
// >> 4 = 10 and 174 & 15 = 14, hence "ae".
std::string HexColour(const Srgb8& colour) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex = "#";
    for (const int v : {colour.r, colour.g, colour.b}) {
        const int c = std::clamp(v, 0, 255);
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// Works in a single pass, so the ampersands it writes are not escaped again. Text that already
// holds entities would be escaped a second time, so callers must pass plain text.
std::string EscapeMarkup(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            // char may be signed, and without the cast the bytes of a non-ASCII UTF-8 letter would
            // compare as less than 0x20 and turn into blanks.
            default:
                // Control characters have no place in markup; a tab or a newline becomes a blank.
                out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

// In a first group of 13 or more, swatch 12 lies in row 1, column 2: x = 120 + 2 * 58 = 236 and y
// = 4 + 68 = 72, and its after half starts at 262. SwatchRows puts each index in exactly one row,
// so no entry keeps its default.
std::vector<SwatchPlace> SwatchPlaces(const ProfileReport& report) {
    std::vector<SwatchPlace> places(report.swatches.size());
    const std::vector<SwatchRow> rows = SwatchRows(report);
    for (size_t row = 0; row < rows.size(); ++row) {
        const double y = kTopPadding + static_cast<double>(row) * kRowHeight;
        for (size_t column = 0; column < rows[row].swatches.size(); ++column) {
            const double x = kLabelWidth + static_cast<double>(column) * kPitch;
            places[rows[row].swatches[column]] = SwatchPlace{
                {x, y, kHalfWidth, kBoxHeight}, {x + kHalfWidth, y, kHalfWidth, kBoxHeight}};
        }
    }
    return places;
}

std::string SwatchesSvg(const ProfileReport& report) {
    const std::vector<SwatchRow> rows = SwatchRows(report);
    const std::vector<SwatchPlace> places = SwatchPlaces(report);
    const double height = kTopPadding + static_cast<double>(rows.size()) * kRowHeight;
    std::string svg = SvgOpen(kPictureWidth, height);
    for (size_t row = 0; row < rows.size(); ++row) {
        if (!rows[row].group.empty()) {
            const double y = kTopPadding + static_cast<double>(row) * kRowHeight;
            svg += Text(0, y + 14, rows[row].group, " font-weight=\"bold\"");
            if (row == 0) {
                svg += Text(0, y + 28, "before | after", " fill=\"#777\"");
            }
        }
    }
    for (size_t i = 0; i < report.swatches.size(); ++i) {
        const Swatch& s = report.swatches[i];
        const SwatchPlace& p = places[i];
        svg += Rect(p.before, HexColour(LabToSrgb(s.before)));
        svg += Rect(p.after, HexColour(LabToSrgb(s.after)));
        svg += Rect({p.before.x, p.before.y, 2 * kHalfWidth, kBoxHeight}, "none",
                    " stroke=\"#999\" stroke-width=\"0.5\"");
        svg += Text(p.before.x, p.before.y + kBoxHeight + 11, s.name, " font-size=\"9\"");
        svg += Text(
            p.before.x, p.before.y + kBoxHeight + 22, "\u0394E " + FixedText(s.deltaE, 1),
            s.deltaE >= 2 ? " font-size=\"9\" fill=\"#b00\"" : " font-size=\"9\" fill=\"#555\"");
    }
    return svg + "</svg>";
}

// Blends linearly between the two stops around the value: 0.5 lies halfway from white to (255,
// 240, 170) and gives (255, 248, 213). The stops must rise strictly, since their distance is the
// divisor, so kMapScaleTop has to stay above 4.
Srgb8 MapShade(double deltaE) {
    struct Stop {
        double at;
        Srgb8 colour;
    };
    static constexpr Stop kStops[] = {
        {0, {255, 255, 255}}, {1, {255, 240, 170}},         {2.5, {253, 174, 97}},
        {4, {215, 48, 39}},   {kMapScaleTop, {120, 0, 20}},
    };
    // Written as a negation so that a NaN also ends here and comes out white.
    if (!(deltaE > 0)) {
        return kStops[0].colour;
    }
    for (size_t i = 1; i < std::size(kStops); ++i) {
        if (deltaE <= kStops[i].at) {
            const Stop& a = kStops[i - 1];
            const Stop& b = kStops[i];
            const double t = (deltaE - a.at) / (b.at - a.at);
            const auto mix = [t](int x, int y) {
                return static_cast<int>(std::lround(x + (y - x) * t));
            };
            return Srgb8{mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g),
                         mix(a.colour.b, b.colour.b)};
        }
    }
    return kStops[std::size(kStops) - 1].colour;
}

std::string DeltaMapsSvg(const ProfileReport& report) {
    const double width = kMapLeft + 4 * kMapPitch;
    // Room is set aside for maps of 21 samples a side, 147 pixels, with their captions; a much
    // finer grid would run into the legend and the next map.
    const double legendTop = kMapTop + 21 * kCell + 30;
    const double height = legendTop + 34;
    std::string svg = SvgOpen(width, height);
    for (size_t i = 0; i < report.maps.size(); ++i) {
        const DeltaMap& map = report.maps[i];
        const double left = kMapLeft + static_cast<double>(i) * kMapPitch;
        // max_element returns the end of an empty range, which must not be read.
        const double max =
            map.deltaE.empty() ? 0 : *std::max_element(map.deltaE.begin(), map.deltaE.end());
        svg += Text(left, kMapTop - 6,
                    "K " + FixedText(map.black, 0) + " %, Y 0 %: max " + FixedText(max, 1));
        for (int32_t m = 0; m < map.samples; ++m) {
            for (int32_t c = 0; c < map.samples; ++c) {
                svg += Rect({left + c * kCell, kMapTop + m * kCell, kCell, kCell},
                            HexColour(MapShade(map.At(c, m))));
            }
        }
        const double side = map.samples * kCell;
        svg += Rect({left, kMapTop, side, side}, "none", " stroke=\"#999\" stroke-width=\"0.5\"");
        svg += Text(left, kMapTop + side + 12, "C 0 \u2192 100 %", " font-size=\"9\"");
        // Turned by 90 degrees about its own starting point, so that it reads downwards, the way
        // magenta grows. The maps share this axis, so only the first is labelled.
        if (i == 0) {
            svg += "<text x=\"" + N(kMapLeft - 6) + "\" y=\"" + N(kMapTop) +
                   "\" font-size=\"9\" transform=\"rotate(90 " + N(kMapLeft - 6) + " " +
                   N(kMapTop) + ")\">M 0 \u2192 100 %</text>";
        }
    }
    // The scale, in steps of 0.25.
    const double step = 200.0 / (kMapScaleTop / 0.25);
    // 6 / 0.25 = 24 cells of about 8.3 pixels. Each takes the shade at its middle, 0.125 for the
    // first, and is drawn 0.2 wider than its step so that no seam shows between neighbours.
    for (int i = 0; i * 0.25 < kMapScaleTop; ++i) {
        svg += Rect({kMapLeft + i * step, legendTop, step + 0.2, 10},
                    HexColour(MapShade((i + 0.5) * 0.25)));
    }
    svg += Rect({kMapLeft, legendTop, 200, 10}, "none", " stroke=\"#999\" stroke-width=\"0.5\"");
    // Labels stand at 0, 2, 4 and 6; the last carries a plus because MapShade gives larger values
    // the same shade.
    for (int v = 0; v <= static_cast<int>(kMapScaleTop); v += 2) {
        svg +=
            Text(kMapLeft + v * 200.0 / kMapScaleTop - 3, legendTop + 22,
                 v == static_cast<int>(kMapScaleTop) ? std::to_string(v) + "+" : std::to_string(v),
                 " font-size=\"9\"");
    }
    svg += Text(kMapLeft + 215, legendTop + 9, "\u0394E00 between the profiles");
    return svg + "</svg>";
}

std::string InkCurvesSvg(const ProfileReport& report) {
    const double width = 4 * kPlotPitch;
    const double height = kPlotTop + kPlotHeight + 34;
    std::string svg = SvgOpen(width, height);
    for (size_t i = 0; i < report.curves.size(); ++i) {
        const InkCurve& curve = report.curves[i];
        const double left = static_cast<double>(i) * kPlotPitch + kPlotLeft;
        const auto x = [&](double percent) { return left + percent / 100.0 * kPlotWidth; };
        // SVG counts y downwards, so L* 100 lies at the top edge (10), 50 at 70 and 0 at 130.
        // Clamping keeps a curve inside its frame.
        const auto y = [&](double l) {
            return kPlotTop + (1.0 - std::clamp(l, 0.0, 100.0) / 100.0) * kPlotHeight;
        };
        svg += Rect({left, kPlotTop, kPlotWidth, kPlotHeight}, "#fafafa",
                    " stroke=\"#bbb\" stroke-width=\"0.5\"");
        for (const double l : {0.0, 50.0, 100.0}) {
            svg += Text(left - 22, y(l) + 3, "L " + FixedText(l, 0), " font-size=\"8\"");
        }
        // Stops at the shorter of the two lists, so a short or empty curve gives fewer points or
        // none instead of a read past the end.
        const auto line = [&](const std::vector<double>& values) {
            std::string points;
            for (size_t j = 0; j < values.size() && j < curve.percent.size(); ++j) {
                points += (j == 0 ? "" : " ") + N(x(curve.percent[j])) + "," + N(y(values[j]));
            }
            return points;
        };
        // ink follows the order of kInks; clamping keeps the lookup inside the array, so a number
        // out of range takes the nearest end.
        const InkLook& ink = kInks[static_cast<size_t>(std::clamp(curve.ink, 0, 3))];
        svg +=
            "<polyline fill=\"none\" stroke=\"#888\" stroke-width=\"1\" stroke-dasharray=\"3 2\" "
            "points=\"" +
            line(curve.before) + "\"/>";
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(ink.colour) +
               "\" stroke-width=\"1.6\" points=\"" + line(curve.after) + "\"/>";
        svg += Text(left, kPlotTop + kPlotHeight + 12, "0", " font-size=\"8\"");
        svg +=
            Text(left + kPlotWidth - 14, kPlotTop + kPlotHeight + 12, "100 %", " font-size=\"8\"");
        svg += Text(left + 40, kPlotTop + kPlotHeight + 26, ink.name, " font-weight=\"bold\"");
    }
    return svg + "</svg>";
}

}  // namespace vellicor
