// vellicor-cli report: what an adjusted profile does against its original, as an HTML page.

#include "cli/ReportCommand.h"

#include <array>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/OutputChecks.h"
#include "cli/PrintableText.h"
#include "icc/ProfileNames.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementImport.h"
#include "workflow/CorrectionReport.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

int ReadData(const Console& io, const std::string& path, AdjustWork* work,
             MeasurementFileReport* read = nullptr) {
    MeasurementFileReport report;
    if (ReadMeasurementFile(work, path, &report) != 0) {
        return Fail(io, kReadErrorMessage, CauseAt(path, report.line, report.reason));
    }
    if (read != nullptr) {
        *read = report;
    }
    return 0;
}

LabColour LabOf(const std::array<double, 3>& lab) {
    return LabColour{lab[0], lab[1], lab[2]};
}

// The patches of a data file: the spot colours' section with its CMYK, the accurate one
// without.
std::vector<MeasuredPatch> DataFilePatches(const AdjustWork& work,
                                           const MeasurementFileReport& read) {
    std::vector<MeasuredPatch> patches;
    for (int32_t row = 0; row < read.pointRevRows && row < kMeasurementRows; ++row) {
        patches.push_back(SpotPatch(work, static_cast<size_t>(row)));
    }
    for (int32_t row = 0; row < read.labRevRows && row < kMeasurementRows; ++row) {
        patches.push_back(AccuratePatch(work, static_cast<size_t>(row)));
    }
    return patches;
}

int RunReport(const Options& o, const Console& io) {
    // Beside the adjusted profile, by its name, unless told otherwise.
    std::string output = o.output;
    if (output.empty()) {
        if (const int refused = DerivedName(io, o.inputs[1], CutExtension(o.inputs[1]) + ".html",
                                            &output, kGenerateErrorMessage);
            refused != 0) {
            return refused;
        }
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (const int refused = CheckOutputs(io, {{output, "the report"}},
                                         {o.inputs[0], o.inputs[1], o.target, o.printer, o.data},
                                         onExisting, {kGenerateErrorMessage});
        refused != 0) {
        return refused;
    }
    std::vector<MeasuredPatch> patches;
    if (!o.target.empty()) {
        MeasurementImport request;
        request.targetPath = o.target;
        request.printerPath = o.printer;
        request.mixedConditions = o.mixedConditions;
        MeasurementImportReport read;
        if (ReadMeasurementPairs(request, &read) != 0) {
            return Fail(io, kReadErrorMessage, read.reason);
        }
        for (const MeasurementPair& pair : read.paired) {
            MeasuredPatch p;
            p.name = PairLabel(pair);
            p.hasCmyk = true;
            p.cmyk = pair.cmyk;
            p.target = LabOf(pair.target);
            p.printer = LabOf(pair.printer);
            patches.push_back(p);
        }
    } else if (!o.data.empty()) {
        auto work = std::make_unique<AdjustWork>();
        InitAdjustWork(work.get());
        MeasurementFileReport read;
        if (const int failed = ReadData(io, o.data, work.get(), &read); failed != 0) {
            return failed;
        }
        patches = DataFilePatches(*work, read);
    }
    return WriteReport(io, o.inputs[0], {}, o.inputs[1], patches, output, onExisting, o.intent);
}

constexpr std::array<OptionUse, 7> kReportOptions = {{
    {&kDataOption, true},
    {&kTargetOption, true},
    {&kPrinterOption},
    {&kMixedConditionsOption},
    {&kOutputOption},
    {&kIntentOption},
    {&kForceOption},
}};

}  // namespace

const CommandRow kReportCommand = {.word = "report",
                                   .operands = "ORIGINAL ADJUSTED",
                                   .operandWords = "two profiles",
                                   .options = kReportOptions,
                                   .run = RunReport};

int WriteReport(const Console& io, const std::string& original,
                std::span<const uint8_t> originalBytes, const std::string& adjusted,
                const std::vector<MeasuredPatch>& patches, const std::string& page,
                OnExisting onExisting, int intent) {
    ProfileReport report;
    Failure failure;
    const int32_t status =
        originalBytes.empty()
            ? ReportProfileFiles(original, adjusted, patches, &report, &failure, intent)
            : ReportProfileFiles(originalBytes, original, adjusted, patches, &report, &failure,
                                 intent);
    if (status != 0) {
        return Fail(io, kGenerateErrorMessage, failure.reason);
    }
    if (std::string reason;
        WriteReportHtml(page, report, onExisting, &reason) != AtomicWriteResult::kOk) {
        return Fail(io, kGenerateErrorMessage, page + ": " + reason);
    }
    std::fprintf(io.out, "%s\nreport: %s\n", Printable(report.summary).c_str(),
                 Printable(page).c_str());
    return 0;
}

}  // namespace vellicor::cli
