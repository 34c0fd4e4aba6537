// The chart correction of one profile with chart fit parameters of one's own, in process: the
// road the command line's chart command takes (the record's defaults, the patches paired from
// the target and printer files with the aim asked for, Choose Profile, Generate Profile), with
// the record's chartFit set from --fit. ChartLoop runs it for each pass when given --fit.
//
// usage: chart_fit --target TI3 --printer TI3 --aim relative|absolute [--fit NAME=VALUE,...]
//                  INPUT -o OUTPUT

#include <cstdio>
#include <memory>
#include <string>

#include "engine/ChartAdjustAim.h"
#include "measure/ChartImport.h"
#include "work/ChartFitParameters.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: chart_fit --target TI3 --printer TI3 --aim relative|absolute "
                 "[--fit NAME=VALUE,...] INPUT -o OUTPUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellicor;
    std::string target, printer, aim, fit, input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--target") {
            target = next();
        } else if (a == "--printer") {
            printer = next();
        } else if (a == "--aim") {
            aim = next();
        } else if (a == "--fit") {
            fit = next();
        } else if (a == "-o") {
            output = next();
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else {
            return Usage();
        }
    }
    if (target.empty() || printer.empty() || input.empty() || output.empty() ||
        (aim != "relative" && aim != "absolute")) {
        return Usage();
    }
    const std::unique_ptr<AdjustSession> session = AdjustSession::Create();
    AdjustWork* work = &session->work;
    InitAdjustWork(work);
    std::string reason;
    if (!ParseChartFitParameters(fit, &work->chartFit, &reason)) {
        std::fprintf(stderr, "chart_fit: --fit: %s\n", reason.c_str());
        return 2;
    }
    work->adjustMode = kModeChart;
    MeasurementImport request;
    request.targetPath = target;
    request.printerPath = printer;
    ChartImportReport report;
    const int32_t aimCode = aim == "relative" ? kChartAimRelative : kChartAimAbsolute;
    if (ImportChartPatches(work, request, aimCode, &report) != 0) {
        std::fprintf(stderr, "chart_fit: %s\n", report.import.reason.c_str());
        return 1;
    }
    const ChooseProfileResult chosen =
        ChooseProfile(session.get(), input, {.statistics = DeltaE2000Statistics::kLeftOut});
    if (!chosen.Succeeded()) {
        std::fprintf(stderr, "chart_fit: %s: the correction failed: %s\n", input.c_str(),
                     work->lastError.c_str());
        return 1;
    }
    if (GenerateProfile(work, output, OnExisting::kReplace) != 0) {
        std::fprintf(stderr, "chart_fit: %s: %s\n", output.c_str(), work->lastError.c_str());
        return 1;
    }
    return 0;
}
