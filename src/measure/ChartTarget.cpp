#include "measure/ChartTarget.h"

#include <lcms2.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "icc/AtomicFile.h"
#include "instrument/ChildProcess.h"
#include "measure/CgatsFile.h"
#include "measure/NumberText.h"

namespace vellicor {

const std::vector<ChartInstrument> kChartInstruments = {
    {"i1pro", "i1", "X-Rite i1Pro, i1Pro 2"},  {"i1pro3", "3p", "X-Rite i1Pro 3 Plus"},
    {"colormunki", "CM", "X-Rite ColorMunki"}, {"dtp20", "20", "X-Rite DTP20"},
    {"dtp22", "22", "X-Rite DTP22"},           {"dtp41", "41", "X-Rite DTP41"},
    {"dtp51", "51", "X-Rite DTP51"},           {"spectroscan", "SS", "GretagMacbeth SpectroScan"},
};

namespace {

// A helper's output beyond this is passed on but not kept for reading.
constexpr size_t kKeptOutputBytes = size_t{1} << 20;
constexpr auto kReadSlice = std::chrono::milliseconds(200);
constexpr auto kEndWait = std::chrono::seconds(5);
constexpr int32_t kAuxiliaryPatches = 20;

// The patch sets of the standard charts in ArgyllCMS's reference folder: the first file of a
// row's list that is there.
struct StandardChart {
    ChartKind kind;
    const char* word;
    std::vector<const char*> files;
};

const std::vector<StandardChart>& StandardCharts() {
    static const std::vector<StandardChart> charts = {
        {ChartKind::kEci2002, "eci2002", {"ECI2002.ti2", "ECI2002R.ti2"}},
        {ChartKind::kWedge, "wedge", {"FograStrip3.ti1"}},
        {ChartKind::kIt874, "it874", {"IT8.7-4.ti1", "IT874.ti1", "IT8.7-4.ti2", "IT874.ti2"}},
    };
    return charts;
}

std::string Quoted(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        const bool plain = !word.empty() && word.find_first_of(" \t'\"\\$") == std::string::npos;
        text += (text.empty() ? "" : " ") + (plain ? word : "'" + word + "'");
    }
    return text;
}

// The lines a helper gave as the cause: those that say Error, else its last line.
std::string HelperWords(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line.find("Error") != std::string::npos ||
            line.find("Diagnostic") != std::string::npos) {
            lines.push_back(line.substr(0, 300));
        }
        last = line.substr(0, 300);
    }
    if (lines.empty()) {
        return last.empty() ? "it printed nothing" : last;
    }
    std::string words;
    for (const std::string& l : lines) {
        words += (words.empty() ? "" : "; ") + l;
    }
    return words;
}

std::array<double, 3> Xyz100(const CgatsPatch& patch) {
    const cmsCIELab lab{patch.lab[0], patch.lab[1], patch.lab[2]};
    cmsCIEXYZ xyz{};
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    return {100.0 * xyz.X, 100.0 * xyz.Y, 100.0 * xyz.Z};
}

class ChartMaker {
  public:
    ChartMaker(const ChartTargetRequest& request, ChartTargetReport* report)
        : request_(request), report_(report) {}

    int32_t Make() {
        const ChartInstrument* instrument = FindInstrument();
        if (instrument == nullptr) {
            return Fail("unknown instrument '" + request_.instrument.substr(0, 40) + "'; " +
                        InstrumentList());
        }
        if (request_.outputBase.empty()) {
            return Fail("no name was given for the chart's files");
        }
        const std::filesystem::path base(request_.outputBase);
        std::error_code ec;
        const std::filesystem::path folder =
            base.has_parent_path() ? base.parent_path() : std::filesystem::path(".");
        if (!std::filesystem::is_directory(folder, ec)) {
            return Fail("the folder " + folder.string() + " does not exist");
        }
        for (const char* extension : {".ti1", ".ti2", ".tif", "_01.tif"}) {
            const std::string path = request_.outputBase + extension;
            if (!request_.replace && std::filesystem::exists(path, ec)) {
                return Fail(path + " exists; choose another name, or replace it on purpose");
            }
        }
        int32_t status = 0;
        switch (request_.kind) {
            case ChartKind::kGenerated:
                status = Generate();
                break;
            case ChartKind::kWedge:
            case ChartKind::kIt874:
            case ChartKind::kEci2002:
                status = Standard();
                break;
        }
        if (status != 0) {
            return status;
        }
        return Layout(*instrument);
    }

  private:
    int32_t Fail(std::string reason) {
        report_->reason = std::move(reason);
        return kChartTargetFailed;
    }

    const ChartInstrument* FindInstrument() const {
        std::string wanted = request_.instrument;
        std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const ChartInstrument& instrument : kChartInstruments) {
            std::string code = instrument.code;
            std::transform(code.begin(), code.end(), code.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (wanted == instrument.name || wanted == code) {
                return &instrument;
            }
        }
        return nullptr;
    }

    static std::string InstrumentList() {
        std::string text = "one of:";
        for (const ChartInstrument& instrument : kChartInstruments) {
            text += std::string(" ") + instrument.name;
        }
        return text;
    }

    // Runs one helper to its end; its output in `output`. 0, or 34 with its words.
    int32_t Run(const std::string& program, const std::vector<std::string>& arguments,
                std::string* output) {
        const std::string path = FindExecutable(program);
        std::vector<std::string> shown{program};
        shown.insert(shown.end(), arguments.begin(), arguments.end());
        report_->commands.push_back(Quoted(shown));
        if (path.empty()) {
            return Fail(program + " was not found on PATH (ArgyllCMS, Debian package argyll)");
        }
        ChildProcess child;
        Failure started;
        // ArgyllCMS tools wait for a key after some messages unless told they are not
        // interactive.
        if (!child.Start(path, arguments, {"ARGYLL_NOT_INTERACTIVE=1"}, &started)) {
            return Fail(program + " could not be started: " + started.reason);
        }
        const auto deadline = std::chrono::steady_clock::now() + request_.timeout;
        output->clear();
        for (;;) {
            std::string chunk;
            const bool open = child.Read(&chunk, kReadSlice);
            if (!chunk.empty()) {
                if (request_.onOutput) {
                    request_.onOutput(chunk);
                }
                if (output->size() < kKeptOutputBytes) {
                    output->append(chunk.substr(0, kKeptOutputBytes - output->size()));
                }
            }
            if (!open) {
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                child.Kill();
                return Fail(program + " did not finish within " +
                            std::to_string(
                                std::chrono::duration_cast<std::chrono::seconds>(request_.timeout)
                                    .count()) +
                            " s and was stopped; it last said: " + HelperWords(*output));
            }
        }
        const std::optional<int> exit = child.WaitExit(kEndWait);
        if (!exit) {
            child.Kill();
            return Fail(program + " closed its output but did not exit, and was stopped");
        }
        if (*exit != 0) {
            return Fail(program + " failed (exit status " + std::to_string(*exit) +
                        "): " + HelperWords(*output));
        }
        return 0;
    }

    int32_t Generate() {
        if (!request_.profile.empty() && !std::filesystem::is_regular_file(request_.profile)) {
            return Fail("the profile " + request_.profile + " is not a file");
        }
        std::vector<std::string> arguments{"-v", "-d4", "-f", std::to_string(request_.patches)};
        if (!request_.profile.empty()) {
            // The patches are spread evenly in the printer's colours, as its profile sees them.
            arguments.insert(arguments.end(), {"-c", request_.profile});
        }
        arguments.push_back(request_.outputBase);
        std::string output;
        if (const int32_t status = Run("targen", arguments, &output); status != 0) {
            return status;
        }
        if (!std::filesystem::is_regular_file(request_.outputBase + ".ti1")) {
            return Fail("targen finished but wrote no " + request_.outputBase + ".ti1");
        }
        return 0;
    }

    std::string ReferenceFile(const StandardChart& chart) const {
        for (const char* name : chart.files) {
            const std::string path = request_.referenceFolder + "/" + name;
            if (std::filesystem::is_regular_file(path)) {
                return path;
            }
        }
        return {};
    }

    int32_t Standard() {
        const auto found =
            std::find_if(StandardCharts().begin(), StandardCharts().end(),
                         [this](const StandardChart& c) { return c.kind == request_.kind; });
        const std::string source = ReferenceFile(*found);
        if (source.empty()) {
            std::string names;
            for (const char* name : found->files) {
                names += (names.empty() ? "" : ", ") + std::string(name);
            }
            return Fail(std::string("the patch set of ") + found->word + " (" + names +
                        ") is not in " + request_.referenceFolder +
                        " (ArgyllCMS's reference files, Debian package argyll-ref); choose "
                        "another chart or a number of patches");
        }
        if (source.ends_with(".ti1")) {
            std::ifstream in(source, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            return WriteTi1(text.str());
        }
        return FromLaidOutChart(source);
    }

    // A chart laid out for another instrument (.ti2) becomes a patch set again: its CMYK and
    // expected colours as the first table, followed by the tables of the extreme and combined
    // colours printtarg chooses its spacers from, made for CMYK by targen.
    int32_t FromLaidOutChart(const std::string& source) {
        CgatsData chart;
        CgatsReport read;
        if (ReadCgatsFile(source, &chart, &read) != 0) {
            return Fail(source + ": " + read.reason);
        }
        const std::string auxiliary = request_.outputBase + ".spacers";
        std::string output;
        const int32_t status =
            Run("targen", {"-d4", "-f", std::to_string(kAuxiliaryPatches), auxiliary}, &output);
        std::ifstream in(auxiliary + ".ti1", std::ios::binary);
        std::stringstream made;
        made << in.rdbuf();
        in.close();
        std::error_code ec;
        std::filesystem::remove(auxiliary + ".ti1", ec);
        if (status != 0) {
            return status;
        }
        const std::string tables = made.str();
        const size_t second = tables.find("\nCTI1");
        if (second == std::string::npos) {
            return Fail("targen's patch set holds no table of spacer colours");
        }
        // printtarg chooses its spacers' contrast against the paper: the lightest patch.
        const auto paper = std::max_element(
            chart.patches.begin(), chart.patches.end(),
            [](const CgatsPatch& a, const CgatsPatch& b) { return a.lab[0] < b.lab[0]; });
        const std::array<double, 3> white = Xyz100(*paper);
        std::string text =
            "CTI1\n\nDESCRIPTOR \"" + std::filesystem::path(source).filename().string() +
            " as a patch set\"\nORIGINATOR \"Vellicor\"\nCOLOR_REP \"CMYK\"\n"
            "APPROX_WHITE_POINT \"" +
            FixedText(white[0], 5) + " " + FixedText(white[1], 5) + " " + FixedText(white[2], 5) +
            "\"\n\n"
            "NUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
            "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n\n"
            "NUMBER_OF_SETS " +
            std::to_string(chart.patches.size()) + "\nBEGIN_DATA\n";
        for (size_t i = 0; i < chart.patches.size(); ++i) {
            const CgatsPatch& patch = chart.patches[i];
            text += std::to_string(i + 1);
            for (double v : patch.cmyk) {
                text += " " + FixedText(v, 4);
            }
            for (double v : Xyz100(patch)) {
                text += " " + FixedText(v, 5);
            }
            text += "\n";
        }
        text += "END_DATA\n" + tables.substr(second + 1);
        return WriteTi1(text);
    }

    int32_t WriteTi1(const std::string& text) {
        std::string reason;
        const std::string path = request_.outputBase + ".ti1";
        if (WriteFileAtomically(path,
                                std::span<const uint8_t>(
                                    reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                request_.replace ? OnExisting::kReplace : OnExisting::kRefuse,
                                &reason) != AtomicWriteResult::kOk) {
            return Fail(path + ": " + reason);
        }
        return 0;
    }

    static bool CountAfter(const std::string& output, std::string_view label, int32_t* value) {
        const size_t at = output.find(label);
        if (at == std::string::npos) {
            return false;
        }
        const char* start = output.data() + at + label.size();
        return std::from_chars(start, output.data() + output.size(), *value).ec == std::errc{};
    }

    int32_t Layout(const ChartInstrument& instrument) {
        std::string output;
        const std::vector<std::string> arguments{
            "-v", "-i", instrument.code, "-t", "-p", request_.pageSize, request_.outputBase};
        if (const int32_t status = Run("printtarg", arguments, &output); status != 0) {
            return status;
        }
        CountAfter(output, "Patches = ", &report_->patchCount);
        CountAfter(output, "Total pages needed = ", &report_->pageCount);
        // "Creating file 'NAME.tif'", once per page.
        constexpr std::string_view kCreating = "Creating file '";
        for (size_t at = output.find(kCreating); at != std::string::npos;
             at = output.find(kCreating, at + 1)) {
            // The name may hold a quote of its own: it ends at the last one of the line.
            const size_t start = at + kCreating.size();
            const size_t lineEnd = std::min(output.find('\n', start), output.size());
            const size_t end = output.rfind('\'', lineEnd);
            if (end == std::string::npos || end < start) {
                break;
            }
            const std::string file = output.substr(start, end - start);
            if (file.ends_with(".tif")) {
                report_->pagePaths.push_back(file);
            }
        }
        report_->ti2Path = request_.outputBase + ".ti2";
        if (!std::filesystem::is_regular_file(report_->ti2Path)) {
            return Fail("printtarg finished but wrote no " + report_->ti2Path);
        }
        if (report_->pagePaths.empty()) {
            return Fail("printtarg finished but named no page it wrote: " + HelperWords(output));
        }
        for (const std::string& page : report_->pagePaths) {
            if (!std::filesystem::is_regular_file(page)) {
                return Fail("printtarg named " + page + " but it is not there");
            }
        }
        if (report_->pageCount == 0) {
            report_->pageCount = static_cast<int32_t>(report_->pagePaths.size());
        }
        return 0;
    }

    const ChartTargetRequest& request_;
    ChartTargetReport* report_;
};

}  // namespace

bool ParseChartChoice(std::string_view text, ChartKind* kind, int32_t* patches,
                      std::string* reason) {
    for (const StandardChart& chart : StandardCharts()) {
        if (text == chart.word) {
            *kind = chart.kind;
            *patches = 0;
            return true;
        }
    }
    int32_t count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (ec == std::errc{} && end == text.data() + text.size() && count >= kChartTargetMinPatches &&
        count <= kChartTargetMaxPatches) {
        *kind = ChartKind::kGenerated;
        *patches = count;
        return true;
    }
    *reason = "--chart takes eci2002, it874, wedge or a number of patches from " +
              std::to_string(kChartTargetMinPatches) + " to " +
              std::to_string(kChartTargetMaxPatches) + ", not '" + std::string(text.substr(0, 40)) +
              "'";
    return false;
}

int32_t MakeChartTarget(const ChartTargetRequest& request, ChartTargetReport* report) {
    *report = ChartTargetReport{};
    report->status = ChartMaker(request, report).Make();
    return report->status;
}

}  // namespace vellicor
