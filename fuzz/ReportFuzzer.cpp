// The report's inputs from bytes: a profile (the original, with a quick correction of it as the
// adjusted profile) and a CGATS text whose pairs with itself are the measured patches, through
// the report of two files as `vellicor-cli report` makes it, the same with the original's bytes
// already read, and the page.
//
// The first two bytes give the profile's length; the profile follows, the CGATS text after it.
// Every input must end in one of the system's statuses with a cause; the two reads of the
// report must agree; the page must carry the names of patches and files escaped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "fixtures/ProfileGenerator.h"
#include "measure/CgatsFile.h"
#include "report/ReportPage.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/CorrectionReport.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/QuickSettings.h"

namespace vellicor {
namespace {

struct Road {
    fuzz::ScratchFolder folder;
    std::string original = folder.File("original <&\">.icc");
    std::string adjusted = folder.File("adjusted.icm");
    std::string page = folder.File("report.html");
    std::unique_ptr<AdjustSession> session = AdjustSession::Create();
};

Road& TheRoad() {
    static Road road;
    return road;
}

std::vector<MeasuredPatch> PatchesOf(std::span<const uint8_t> text) {
    std::vector<MeasuredPatch> patches;
    CgatsData data;
    CgatsReport report;
    if (ReadCgatsText(std::string(reinterpret_cast<const char*>(text.data()), text.size()), &data,
                      &report) != 0) {
        FUZZ_CHECK(!report.reason.empty(), "a refused chart says why");
        return patches;
    }
    for (const CgatsPatch& p : data.patches) {
        MeasuredPatch patch;
        patch.name = p.id.empty() ? p.name : p.id + " " + p.name;
        patch.hasCmyk = true;
        patch.cmyk = p.cmyk;
        patch.target = LabColour{p.lab[0], p.lab[1], p.lab[2]};
        patch.printer = LabColour{p.lab[0] * 0.98, p.lab[1] + 1.0, p.lab[2] - 1.0};
        patches.push_back(patch);
    }
    return patches;
}

// No name from outside reaches the page unescaped: a '<' of one never opens markup.
void CheckEscaped(const std::string& html, const std::vector<MeasuredPatch>& patches) {
    for (const MeasuredPatch& patch : patches) {
        if (patch.name.find_first_of("<&") != std::string::npos) {
            FUZZ_CHECK(html.find(patch.name) == std::string::npos, "a patch name is escaped");
        }
    }
    FUZZ_CHECK(html.find("original <&\">") == std::string::npos, "a file name is escaped");
    FUZZ_CHECK(html.find("<script") == std::string::npos, "the page holds no script");
}

}  // namespace
}  // namespace vellicor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellicor;
    if (size < 2) {
        return 0;
    }
    Road& road = TheRoad();
    const size_t length = std::min<size_t>(size - 2, size_t{data[0]} << 8 | data[1]);
    const std::span<const uint8_t> profile(data + 2, length);
    const std::span<const uint8_t> chart(data + 2 + length, size - 2 - length);
    fuzz::WriteInput(road.original, profile);

    // The adjusted profile: a quick correction of the original, as the adjusting command writes.
    AdjustWork* work = &road.session->work;
    InitQuickSettings(work);
    SetQuickArea(work, QuickArea::All);
    SetQuickHue(work, QuickHue::Red);
    SetQuickLevel(work, 2);
    work->applySmoothing = 1;
    std::remove(road.adjusted.c_str());
    const ChooseProfileResult chosen = ChooseProfile(road.session.get(), road.original);
    if (!chosen.Loaded() || GenerateProfile(work, road.adjusted) != kOk) {
        // The original itself stands for the adjusted profile: the report of a profile
        // against itself.
        fuzz::WriteInput(road.adjusted, profile);
    }
    const std::vector<MeasuredPatch> patches = PatchesOf(chart);

    ProfileReport fromFiles;
    Failure failure;
    const int32_t status =
        ReportProfileFiles(road.original, road.adjusted, patches, &fromFiles, &failure);
    FUZZ_CHECK(status == 0 || status == kProfileCannotOpen || status == kProfileCannotRead ||
                   status == kProfileCannotCopy || status == kReportTablesDiffer ||
                   status == kReportCannotEvaluate,
               "the report ends in one of its statuses");
    if (status != 0) {
        FUZZ_CHECK(failure.status == status, "a refused report carries its status");
        FUZZ_CHECK(!failure.reason.empty(), "a refused report says why");
        return 0;
    }
    ProfileReport fromBytes;
    FUZZ_CHECK(ReportProfileFiles(profile, road.original, road.adjusted, patches, &fromBytes,
                                  &failure) == 0,
               "the original's bytes report as its file does");
    FUZZ_CHECK(fromBytes.summary == fromFiles.summary, "both reads give the same report");
    const std::string html = ReportHtml(fromFiles);
    CheckEscaped(html, patches);
    std::string reason;
    FUZZ_CHECK(WriteReportHtml(road.page, fromFiles, OnExisting::kReplace, &reason) ==
                   AtomicWriteResult::kOk,
               "the page is written");
    return 0;
}
