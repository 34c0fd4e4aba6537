// vellicor-cli measurements: what one or two measurement files hold, and conversions between
// the data file and CGATS.

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/OutputChecks.h"
#include "cli/PrintableText.h"
#include "measure/CgatsFile.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementImport.h"
#include "measure/MeasurementSummary.h"
#include "workflow/ModeTable.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

constexpr std::array<const char*, 3> kColumnNames = {"target", "printer", "adjusted"};

// The record's section as pairs of its target and printer colours.
std::vector<MeasurementPair> SectionPairs(const AdjustWork& work, bool labRev,
                                          const MeasurementFileSection& section) {
    std::vector<MeasurementPair> pairs;
    CgatsExport target;
    CgatsExport printer;
    const auto exporter = labRev ? CgatsExportFromLabRev : CgatsExportFromPointRev;
    if (!exporter(work, section.rows, MeasurementColumn::kTarget, &target, nullptr) ||
        !exporter(work, section.rows, MeasurementColumn::kPrinter, &printer, nullptr)) {
        return pairs;
    }
    for (size_t i = 0; i < target.patches.size() && i < printer.patches.size(); ++i) {
        MeasurementPair pair;
        pair.target = target.patches[i].lab;
        pair.printer = printer.patches[i].lab;
        pairs.push_back(pair);
    }
    return pairs;
}

void PrintDataFileSummary(const Console& io, const std::string& path, const AdjustWork& work) {
    std::fprintf(io.out, "%s: measurement data file\n", Printable(path).c_str());
    for (const bool labRev : {true, false}) {
        const MeasurementFileSection section =
            labRev ? RecordLabRevSection(work) : RecordPointRevSection(work);
        std::fprintf(io.out, "  %s: %zu rows (%s)\n", labRev ? "labRev" : "pointRev",
                     section.rows.size(),
                     section.n == 2 ? "target, printer, adjusted" : "target, printer");
        if (section.rows.empty()) {
            continue;
        }
        const Statistics d = TargetPrinterDeltaE(SectionPairs(work, labRev, section));
        std::fprintf(io.out, "  dE00 target - printer: mean %.2f, 95th percentile %.2f, max %.2f\n",
                     d.mean, d.p95, d.max);
    }
}

// A measurement file's text, read once: what it is is decided from the same bytes it is then
// read from, for a stream cannot be read again.
int ReadText(const Console& io, const std::string& path, std::string* text) {
    CgatsReport report;
    if (ReadMeasurementText(path, text, &report) != 0) {
        return Fail(io, kReadErrorMessage, CauseAt(path, report.line, report.reason));
    }
    return 0;
}

int ReadCgats(const Console& io, const std::string& path, std::string text, CgatsData* data) {
    CgatsReport report;
    if (ReadCgatsText(std::move(text), data, &report) != 0) {
        return Fail(io, kReadErrorMessage, CauseAt(path, report.line, report.reason));
    }
    return 0;
}

// A file's name as a CGATS descriptor can carry it: the name without its folders (a path can
// be longer than a descriptor may be), shortened, with quotation marks and control characters
// replaced.
std::string DescriptorName(const std::string& path) {
    constexpr size_t kLongest = 64;
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > kLongest) {
        size_t cut = kLongest - 3;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a UTF-8 character
        }
        name = name.substr(0, cut) + "...";
    }
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 32 || c == '"' || c == 127) {
            c = '?';
        }
    }
    return name;
}

// One column of the data file's section as a CGATS file: the spot colours' section when it
// has rows, for it carries the CMYK another program pairs by, else the accurate one.
int WriteDataAsCgats(const Options& o, const Console& io, const AdjustWork& work,
                     OnExisting onExisting) {
    bool labRev = false;
    MeasurementFileSection section = RecordPointRevSection(work);
    if (section.rows.empty()) {
        labRev = true;
        section = RecordLabRevSection(work);
    }
    const char* sectionName = labRev ? "labRev" : "pointRev";
    const char* column = kColumnNames[static_cast<size_t>(o.column)];
    if (section.rows.empty()) {
        return Fail(io, kLessDataMessage, o.inputs[0] + ": the file holds no rows");
    }
    if (o.column == 2 && section.n != 2) {
        return Fail(io, kLessDataMessage,
                    o.inputs[0] + ": the " + sectionName + " section holds no adjusted column");
    }
    CgatsExport content;
    std::string reason;
    const auto exporter = labRev ? CgatsExportFromLabRev : CgatsExportFromPointRev;
    const auto which = static_cast<MeasurementColumn>(o.column);
    if (!exporter(work, section.rows, which, &content, &reason)) {
        return Fail(io, kGenerateErrorMessage, o.inputs[0] + ": " + reason);
    }
    content.descriptor = std::string(column) + " colours of " + DescriptorName(o.inputs[0]);
    Failure failure;
    if (WriteCgatsFile(o.output, content, &failure, onExisting) != 0) {
        return Fail(io, kGenerateErrorMessage, o.output + ": " + failure.reason);
    }
    std::fprintf(io.out, "%s: the %s column of the %s section, %zu patches%s\n",
                 Printable(o.output).c_str(), column, sectionName, content.patches.size(),
                 labRev ? ", without CMYK" : "");
    return 0;
}

// A target and a printer file as a data file: both sections, each with the rows its mode
// would choose.
int WriteCgatsAsData(const Options& o, const Console& io, const CgatsData& target,
                     const CgatsData& printer, OnExisting onExisting) {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    for (const int32_t mode : {kModeAccurate, kModeSpot}) {
        MeasurementImport request;
        request.mode = mode;
        request.targetPath = o.inputs[0];
        request.printerPath = o.inputs[1];
        request.mixedConditions = o.mixedConditions;
        request.targetData = &target;
        request.printerData = &printer;
        MeasurementImportReport report;
        if (ImportMeasurements(work.get(), request, &report) != 0) {
            return Fail(io, kGenerateErrorMessage, report.reason);
        }
        std::fprintf(io.out, "%s: %zu of %d pairs", mode == kModeAccurate ? "labRev" : "pointRev",
                     report.rows.size(), report.pairs);
        if (static_cast<int32_t>(report.rows.size()) < report.pairs) {
            std::fprintf(io.out, ", %s", ModeRowOf(mode)->rowChoice);
        }
        std::fprintf(io.out, "\n");
    }
    const MeasurementFileLayout layout{RecordLabRevSection(*work), RecordPointRevSection(*work)};
    Failure failure;
    if (WriteMeasurementFile(*work, o.output, layout, &failure, onExisting) != 0) {
        return Fail(io, kGenerateErrorMessage, o.output + ": " + failure.reason);
    }
    std::fprintf(io.out, "%s\n", Printable(o.output).c_str());
    return 0;
}

// Shows what one or two measurement files hold and converts between the data file and CGATS.
int RunMeasurements(const Options& o, const Console& io) {
    if (o.convertTo == ConvertTo::kNone && !o.output.empty()) {
        return UsageError(io, o.command, "-o goes with --to");
    }
    if (o.convertTo != ConvertTo::kNone && o.output.empty()) {
        return UsageError(io, o.command, "--to needs -o FILE");
    }
    std::vector<std::string> texts(o.inputs.size());
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        if (const int failed = ReadText(io, o.inputs[i], &texts[i]); failed != 0) {
            return failed;
        }
    }
    const bool dataFile = IsMeasurementFileText(texts[0]);
    if (o.inputs.size() == 2 && (dataFile || IsMeasurementFileText(texts[1]))) {
        return UsageError(io, o.command, "a measurement data file is shown on its own");
    }
    if (o.convertTo == ConvertTo::kCgats && !dataFile) {
        return UsageError(io, o.command, "--to cgats converts a measurement data file");
    }
    if (o.convertTo == ConvertTo::kData && o.inputs.size() != 2) {
        return UsageError(io, o.command, "--to data needs a target and a printer file");
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (!o.output.empty()) {
        if (const int refused =
                CheckOutput(io, o.output, o.inputs, onExisting, kGenerateErrorMessage);
            refused != 0) {
            return refused;
        }
    }
    if (dataFile) {
        auto work = std::make_unique<AdjustWork>();
        InitAdjustWork(work.get());
        MeasurementFileReport report;
        if (ReadMeasurementFileText(work.get(), texts[0], &report) != 0) {
            return Fail(io, kReadErrorMessage, CauseAt(o.inputs[0], report.line, report.reason));
        }
        PrintDataFileSummary(io, o.inputs[0], *work);
        return o.convertTo == ConvertTo::kCgats ? WriteDataAsCgats(o, io, *work, onExisting) : 0;
    }
    CgatsData target;
    CgatsData printer;
    const bool two = o.inputs.size() == 2;
    if (const int failed = ReadCgats(io, o.inputs[0], std::move(texts[0]), &target); failed != 0) {
        return failed;
    }
    if (two) {
        if (const int failed = ReadCgats(io, o.inputs[1], std::move(texts[1]), &printer);
            failed != 0) {
            return failed;
        }
    }
    const MeasurementSummary summary = SummariseMeasurements(
        o.inputs[0], target, two ? o.inputs[1] : "", two ? &printer : nullptr, PairingKey::kAuto);
    for (const std::string& line : FormatMeasurementSummary(summary)) {
        std::fprintf(io.out, "%s\n", Printable(line).c_str());
    }
    return o.convertTo == ConvertTo::kData ? WriteCgatsAsData(o, io, target, printer, onExisting)
                                           : 0;
}

constexpr std::array<OptionChoice, 2> kConversions = {{
    {"cgats", static_cast<int>(ConvertTo::kCgats)},
    {"data", static_cast<int>(ConvertTo::kData)},
}};
constexpr std::array<OptionChoice, 3> kColumns = {{
    {"target", 0},
    {"printer", 1},
    {"adjusted", 2},
}};
constexpr OptionRow kToOption = {
    .name = "--to",
    .value = OptionValue::kChoice,
    .choices = kConversions,
    .store = [](Options& o, int v) { o.convertTo = static_cast<ConvertTo>(v); }};
constexpr OptionRow kColumnOption = {.name = "--column",
                                     .value = OptionValue::kChoice,
                                     .choices = kColumns,
                                     .store = [](Options& o, int v) { o.column = v; }};
constexpr auto kMeasurementsOptions =
    Joined(std::array<OptionUse, 2>{{{&kToOption}, {&kColumnOption}}}, kFileOutput);

}  // namespace

const CommandRow kMeasurementsCommand = {.word = "measurements",
                                         .operands = "FILE [FILE]",
                                         .operandWords = "one or two files",
                                         .options = kMeasurementsOptions,
                                         .run = RunMeasurements};

}  // namespace vellicor::cli
