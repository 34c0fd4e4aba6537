// The report page as a reader sees it: vellicor-cli writes it for a spot correction, headless
// Chromium renders it to PNG and prints it to PDF, and the pictures are checked where the
// page's layout puts the swatches.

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
    std::string reason;
    const std::vector<MeasuredPatch> patches = {
        {"Spot 1", true, {0, 100, 100, 0}, {50, 60, 40}, {48, 57, 43}},
        {"Spot 2", true, {100, 0, 0, 0}, {60, -30, -40}, {57, -34, -38}}};
    ASSERT_EQ(ReportProfileFiles(input, output, patches, &report, &reason), kReportOk) << reason;
    std::ifstream written(page);
    ASSERT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), ReportHtml(report));

    const std::string png = dir.File("report.png");
    ASSERT_EQ(Shell(Chromium(chromium, dir) + " --window-size=" + std::to_string(kWindowWidth) +
                    "," + std::to_string(kWindowHeight) + " --screenshot=" + Quote(png) +
                    " file://" + Quote(page) + " >/dev/null 2>&1"),
              0);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull()) << png;
    image = image.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.width(), kWindowWidth);
    ASSERT_EQ(image.height(), kWindowHeight);
    if (!OutputDir().empty()) {
        fs::create_directories(OutputDir());
        image.save(QString::fromStdString(OutputDir() + "/report.png"));
    }

    // The page keeps to its column, and ends inside the window.
    int left = image.width();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!IsWhite(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = y;
            }
        }
    }
    EXPECT_GE(left, kPageMargin);
    EXPECT_LE(right, kPageMargin + kPageWidth);
    EXPECT_GT(bottom, 1000);  // every section was drawn
    EXPECT_LT(bottom, kWindowHeight - kPageMargin);

    // Every swatch shows its colour before on the left and after on the right.
    const std::vector<SwatchPlace> places = SwatchPlaces(report);
    ASSERT_EQ(places.size(), report.swatches.size());
    int changed = 0;
    for (size_t i = 0; i < places.size(); ++i) {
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
    // The spots' own swatches differ before and after: the sampling sees the correction.
    EXPECT_GE(changed, 2);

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

}  // namespace
}  // namespace vellicor
