// The report page as a reader sees it: vellicor-cli writes it (for a spot correction of a
// generated profile, and for a chart correction of a real one), headless Chromium renders it
// to PNG and prints it to PDF, and the pictures are checked where the page's layout puts the
// swatches.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "report/ReportPage.h"
#include "report/ReportPictures.h"
#include "workflow/CorrectionReport.h"

namespace vellicor {
namespace {

namespace fs = std::filesystem;
using fixtures::TempDir;

std::string OutputDir() {
    return ::testing::internal::GetArgvs().size() > 1 ? ::testing::internal::GetArgvs()[1] : "";
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (const char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

std::string FindChromium() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = std::min(dirs.find(':', start), dirs.size());
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = fs::path(dirs.substr(start, colon - start)) / name;
            std::error_code ignored;
            if (!candidate.parent_path().empty() && fs::is_regular_file(candidate, ignored)) {
                return candidate.string();
            }
        }
        start = colon + 1;
    }
    return {};
}

int Shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Chromium without a profile of the user's, a sandbox (tests may run as root) or a GPU, in
// sRGB at one device pixel per CSS pixel.
std::string Chromium(const std::string& chromium, const TempDir& dir) {
    return Quote(chromium) +
           " --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run"
           " --force-color-profile=srgb --force-device-scale-factor=1 --user-data-dir=" +
           Quote(dir.File("chromium-profile"));
}

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 2600;

bool IsWhite(QRgb pixel) {
    return qRed(pixel) > 250 && qGreen(pixel) > 250 && qBlue(pixel) > 250;
}

// The page as Chromium shows it in a window of `width` x `height` CSS pixels; null on failure.
QImage Screenshot(const std::string& chromium, const TempDir& dir, const std::string& page,
                  int width, int height) {
    const std::string png = dir.File("screenshot.png");
    if (Shell(Chromium(chromium, dir) + " --window-size=" + std::to_string(width) + "," +
              std::to_string(height) + " --screenshot=" + Quote(png) + " file://" + Quote(page) +
              " >/dev/null 2>&1") != 0) {
        return {};
    }
    QImage image(QString::fromStdString(png));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Kept under the test's output folder, for people to look at (and for the README).
void KeepPicture(const QImage& image, const char* name) {
    if (!OutputDir().empty()) {
        fs::create_directories(OutputDir());
        image.save(QString::fromStdString(OutputDir() + "/" + name));
    }
}

// The leftmost and rightmost columns and the lowest row that are not white.
struct InkedBox {
    int left = 0;
    int right = -1;
    int bottom = -1;
};

InkedBox Inked(const QImage& image) {
    InkedBox box{image.width(), -1, -1};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!IsWhite(image.pixel(x, y))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = y;
            }
        }
    }
    return box;
}

// Every swatch of `report` shows its colour before on the left and after on the right, where
// the layout puts it. Returns how many differ before and after.
int ExpectSwatchesShown(const QImage& image, const ProfileReport& report) {
    const std::vector<SwatchPlace> places = SwatchPlaces(report);
    EXPECT_EQ(places.size(), report.swatches.size());
    int changed = 0;
    for (size_t i = 0; i < places.size() && i < report.swatches.size(); ++i) {
        const Swatch& s = report.swatches[i];
        for (const bool after : {false, true}) {
            const SvgRect& r = after ? places[i].after : places[i].before;
            const int x = kPageMargin + static_cast<int>(r.x + r.width / 2);
            const int y = kSwatchesTop + static_cast<int>(r.y + r.height / 2);
            const Srgb8 want = LabToSrgb(after ? s.after : s.before);
            const QRgb got = image.pixel(x, y);
            EXPECT_NEAR(qRed(got), want.r, 2) << s.name << (after ? " after" : " before");
            EXPECT_NEAR(qGreen(got), want.g, 2) << s.name << (after ? " after" : " before");
            EXPECT_NEAR(qBlue(got), want.b, 2) << s.name << (after ? " after" : " before");
        }
        changed += LabToSrgb(s.before) == LabToSrgb(s.after) ? 0 : 1;
    }
    return changed;
}

TEST(ReportBrowserTest, ChromiumShowsTheSwatchesWhereTheLayoutPutsThemOnA4) {
    const std::string chromium = FindChromium();
    if (chromium.empty()) {
        GTEST_SKIP() << "no chromium on PATH (Debian package chromium)";
    }
    TempDir dir;
    const std::string input = dir.File("printer.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile({})));
    const std::string data = dir.File("spots.txt");
    std::ofstream(data) << "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t1\t2\n"
                           "0\t100\t100\t0\t50\t60\t40\t48\t57\t43\n"
                           "100\t0\t0\t0\t60\t-30\t-40\t57\t-34\t-38\n";
    const std::string output = dir.File("adjusted.icc");
    const std::string page = dir.File("report.html");
    ASSERT_EQ(
        Shell(Quote(VELLICOR_CLI) + " spot --data " + Quote(data) + " --reduce-strong no " +
              Quote(input) + " -o " + Quote(output) + " --report " + Quote(page) + " >/dev/null"),
        0);

    // The same report, for where its swatches are and what colours they hold.
    ProfileReport report;
    Failure failure;
    const std::vector<MeasuredPatch> patches = {
        {"Spot 1", true, {0, 100, 100, 0}, {50, 60, 40}, {48, 57, 43}},
        {"Spot 2", true, {100, 0, 0, 0}, {60, -30, -40}, {57, -34, -38}}};
    ASSERT_EQ(ReportProfileFiles(input, output, patches, &report, &failure), kOk) << failure.reason;
    std::ifstream written(page);
    ASSERT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), ReportHtml(report));

    const QImage image = Screenshot(chromium, dir, page, kWindowWidth, kWindowHeight);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), kWindowWidth);
    ASSERT_EQ(image.height(), kWindowHeight);
    KeepPicture(image, "report.png");

    // The page keeps to its column, and ends inside the window.
    const InkedBox inked = Inked(image);
    EXPECT_GE(inked.left, kPageMargin);
    EXPECT_LE(inked.right, kPageMargin + kPageWidth);
    EXPECT_GT(inked.bottom, 1000);  // every section was drawn
    EXPECT_LT(inked.bottom, kWindowHeight - kPageMargin);

    // The spots' own swatches differ before and after: the sampling sees the correction.
    EXPECT_GE(ExpectSwatchesShown(image, report), 2);

    // Printed, the page is A4 and short.
    const std::string pdf = dir.File("report.pdf");
    ASSERT_EQ(Shell(Chromium(chromium, dir) + " --no-pdf-header-footer --print-to-pdf=" +
                    Quote(pdf) + " file://" + Quote(page) + " >/dev/null 2>&1"),
              0);
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::regex mediaBox(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
    int pages = 0;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), mediaBox);
         it != std::sregex_iterator(); ++it) {
        ++pages;
        EXPECT_NEAR(std::stod((*it)[1]), 595.3, 1.0);  // 210 mm in points
        EXPECT_NEAR(std::stod((*it)[2]), 841.9, 1.0);  // 297 mm
    }
    EXPECT_GE(pages, 1);
    EXPECT_LE(pages, 3);
}

// The picture in the README: a chart correction of a real profile, Debian's ISO Coated v2,
// from the ECI 2002 chart measured by ArgyllCMS's fakeread twice — the target through the
// profile itself, the "printer" through a copy drifted toward red and lighter, as a proof drifts
// from the press. docs/make-report-picture.sh copies the picture this test keeps.
TEST(ReportBrowserTest, ChartCorrectionOfARealProfileAsTheReadmeShowsIt) {
    const std::string chromium = FindChromium();
    const std::string profile = "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc";
    const std::string chart = "/usr/share/color/argyll/ref/ECI2002.ti2";
    if (chromium.empty() || !fs::exists(profile) || !fs::exists(chart) ||
        Shell("command -v fakeread >/dev/null") != 0) {
        GTEST_SKIP() << "needs chromium, scribus-data, argyll and argyll-ref";
    }
    TempDir dir;
    const std::string input = dir.File("ISO Coated v2.icc");
    fs::copy_file(profile, input);
    const std::string cli = Quote(VELLICOR_CLI);
    ASSERT_EQ(Shell(cli + " quick --area all --hue red --level +2 --lightness +1 " + Quote(input) +
                    " -o " + Quote(dir.File("drifted.icc")) + " >/dev/null"),
              0);
    // fakeread reads a .ti1: the chart with its type line changed.
    ASSERT_EQ(Shell("sed '1s/^CTI2/CTI1/' " + Quote(chart) + " >" + Quote(dir.File("target.ti1")) +
                    " && cp " + Quote(dir.File("target.ti1")) + " " +
                    Quote(dir.File("printer.ti1")) + " && cd " + Quote(dir.path().string()) +
                    " && fakeread 'ISO Coated v2.icc' target >/dev/null && fakeread drifted.icc "
                    "printer >/dev/null"),
              0);
    const std::string output = dir.File("ISO Coated v2 adjusted.icc");
    const std::string page = dir.File("report.html");
    ASSERT_EQ(Shell(cli + " chart --target " + Quote(dir.File("target.ti3")) + " --printer " +
                    Quote(dir.File("printer.ti3")) + " " + Quote(input) + " -o " + Quote(output) +
                    " --report " + Quote(page) + " >/dev/null"),
              0);

    // The summary a reader sees first: the measured patches came close to their targets.
    std::ifstream written(page);
    const std::string html((std::istreambuf_iterator<char>(written)), {});
    std::smatch mean;
    ASSERT_TRUE(std::regex_search(
        html, mean, std::regex(R"(measured patches: ([0-9.]+) (?:->|-&gt;) ([0-9.]+) mean)")))
        << "no summary of the measured patches";
    EXPECT_GT(std::stod(mean[1]), 1.0);
    EXPECT_LT(std::stod(mean[2]), std::stod(mean[1]) / 5);

    constexpr int kReadmeWidth = 748;
    constexpr int kReadmeHeight = 1800;
    const QImage image = Screenshot(chromium, dir, page, kReadmeWidth, kReadmeHeight);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), kReadmeWidth);
    KeepPicture(image, "chart-report.png");
    const InkedBox inked = Inked(image);
    EXPECT_GE(inked.left, kPageMargin);
    EXPECT_LE(inked.right, kPageMargin + kPageWidth);

    // The standard swatches come first, laid out as in a report without patches; the drift
    // toward red shows in them.
    ProfileReport standard;
    Failure failure;
    ASSERT_EQ(ReportProfileFiles(input, output, {}, &standard, &failure), kOk) << failure.reason;
    EXPECT_GE(ExpectSwatchesShown(image, standard), 5);
}

}  // namespace
}  // namespace vellicor
