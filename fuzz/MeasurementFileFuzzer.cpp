// A measurement data file from bytes through the reader. A refused file must leave the record
// exactly as it was; an accepted one must write back, through the writer, into a file that
// reads into the same counts and (to the six decimals the file keeps) the same values.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "measure/MeasurementFile.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

struct Files {
    fuzz::ScratchFolder folder;
    std::string input = folder.File("data.txt");
    std::string output = folder.File("written.txt");
    std::unique_ptr<AdjustWork> work = std::make_unique<AdjustWork>();
    std::unique_ptr<AdjustWork> before = std::make_unique<AdjustWork>();
    std::unique_ptr<AdjustWork> back = std::make_unique<AdjustWork>();
};

Files& TheFiles() {
    static Files files;
    return files;
}

// Recognisable values in every measurement field, so that any change a refusal makes shows.
void Mark(AdjustWork* work) {
    for (size_t row = 0; row < kMeasurementRows; ++row) {
        const float f = static_cast<float>(row);
        work->accurateTargetLab[row] = {f, -1.0f, -2.0f};
        work->accuratePrinterLab[row] = {f, -3.0f, -4.0f};
        work->accurateAdjustedLab[row] = {f, -5.0f, -6.0f};
        SpotEntry& entry = work->spotEntries[row];
        entry.cmyk = {1, 2, 3, static_cast<int32_t>(row)};
        entry.targetLab = {f, 7.0, 8.0};
        entry.printerLab = {f, 9.0, 10.0};
        entry.adjustedLab = {f, 11.0, 12.0};
    }
    work->accuratePatchCount = work->accurateTargetCount = 3;
    work->accuratePrinterCount = work->accurateAdjustedCount = 3;
    work->spotCount = work->spotTargetCount = work->spotPrinterCount = 5;
    work->spotAdjustedCount = 0;
}

bool SameCounts(const AdjustWork& a, const AdjustWork& b) {
    return a.accuratePatchCount == b.accuratePatchCount &&
           a.accurateTargetCount == b.accurateTargetCount &&
           a.accuratePrinterCount == b.accuratePrinterCount &&
           a.accurateAdjustedCount == b.accurateAdjustedCount && a.spotCount == b.spotCount &&
           a.spotTargetCount == b.spotTargetCount && a.spotPrinterCount == b.spotPrinterCount &&
           a.spotAdjustedCount == b.spotAdjustedCount;
}

bool SameMeasurements(const AdjustWork& a, const AdjustWork& b) {
    for (size_t row = 0; row < kMeasurementRows; ++row) {
        const SpotEntry& x = a.spotEntries[row];
        const SpotEntry& y = b.spotEntries[row];
        if (x.cmyk != y.cmyk || x.targetLab != y.targetLab || x.printerLab != y.printerLab ||
            x.adjustedLab != y.adjustedLab) {
            return false;
        }
    }
    return SameCounts(a, b) && a.accurateTargetLab == b.accurateTargetLab &&
           a.accuratePrinterLab == b.accuratePrinterLab &&
           a.accurateAdjustedLab == b.accurateAdjustedLab;
}

// Six decimals, and the float or double nearest to them.
bool Close(double written, double read) {
    return std::fabs(written - read) <= 1e-6 + 1e-6 * std::fabs(written);
}

template <typename T>
bool CloseLab(const std::array<T, 3>& written, const std::array<T, 3>& read) {
    for (size_t i = 0; i < 3; ++i) {
        if (!Close(static_cast<double>(written[i]), static_cast<double>(read[i]))) {
            return false;
        }
    }
    return true;
}

void CheckWrittenFile(Files* files) {
    const AdjustWork& work = *files->work;
    const MeasurementFileLayout layout{RecordLabRevSection(work), RecordPointRevSection(work)};
    std::error_code ignored;
    std::filesystem::remove(files->output, ignored);
    Failure failure;
    if (WriteMeasurementFile(work, files->output, layout, &failure) != 0) {
        // Values the file cannot carry (too wide for a line) are refused before anything is
        // written.
        FUZZ_CHECK(!failure.reason.empty(), "a refused write says why");
        FUZZ_CHECK(!fuzz::Exists(files->output), "a refused write leaves no file");
        return;
    }
    AdjustWork& back = *files->back;
    Mark(&back);
    MeasurementFileReport report;
    FUZZ_CHECK(ReadMeasurementFile(&back, files->output, &report) == 0,
               "a written file reads back");
    const size_t labRows = layout.labRev.rows.size();
    const size_t spotRows = layout.pointRev.rows.size();
    FUZZ_CHECK(back.accuratePatchCount == static_cast<int32_t>(labRows) &&
                   back.spotCount == static_cast<int32_t>(spotRows),
               "the counts read back");
    FUZZ_CHECK((back.accurateAdjustedCount != 0) == (work.accurateAdjustedCount != 0) &&
                   (back.spotAdjustedCount != 0) == (work.spotAdjustedCount != 0),
               "the adjusted columns read back");
    for (size_t row = 0; row < labRows; ++row) {
        FUZZ_CHECK(CloseLab(work.accurateTargetLab[row], back.accurateTargetLab[row]) &&
                       CloseLab(work.accuratePrinterLab[row], back.accuratePrinterLab[row]),
                   "the labRev values read back");
        FUZZ_CHECK(layout.labRev.n != 2 ||
                       CloseLab(work.accurateAdjustedLab[row], back.accurateAdjustedLab[row]),
                   "the labRev adjusted values read back");
    }
    for (size_t row = 0; row < spotRows; ++row) {
        const SpotEntry& w = work.spotEntries[row];
        const SpotEntry& b = back.spotEntries[row];
        FUZZ_CHECK(w.cmyk == b.cmyk && CloseLab(w.targetLab, b.targetLab) &&
                       CloseLab(w.printerLab, b.printerLab),
                   "the pointRev values read back");
        FUZZ_CHECK(layout.pointRev.n != 2 || CloseLab(w.adjustedLab, b.adjustedLab),
                   "the pointRev adjusted values read back");
    }
}

}  // namespace
}  // namespace vellicor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellicor;
    Files& files = TheFiles();
    fuzz::WriteInput(files.input, std::span<const uint8_t>(data, size));
    Mark(files.work.get());
    Mark(files.before.get());
    MeasurementFileReport report;
    const int32_t status = ReadMeasurementFile(files.work.get(), files.input, &report);
    if (status != 0) {
        FUZZ_CHECK(status == kDataFileInvalid, "bad content is status 31");
        FUZZ_CHECK(report.line > 0 && !report.reason.empty(), "a refusal names its line");
        FUZZ_CHECK(SameMeasurements(*files.work, *files.before),
                   "a refused file leaves the record as it was");
        return 0;
    }
    const AdjustWork& work = *files.work;
    for (int32_t count : {work.accuratePatchCount, work.accurateAdjustedCount, work.spotCount,
                          work.spotAdjustedCount}) {
        FUZZ_CHECK(count >= 0 && count <= kMeasurementRows, "counts fit the record");
    }
    CheckWrittenFile(&files);
    return 0;
}
