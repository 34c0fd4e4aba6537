// The memory a large profile costs: its peak resident size while it is read (IccReadProfile),
// while it is chosen (LoadProfileTables: the profile as read, whose block the working copy
// shares until it is written, the tables' slots, the record's correction and smoothing grids) and
// while it is chosen and written back unchanged (WriteAdjustedProfile), and the whole road of a
// correction (chosen, corrected in quick mode with smoothing, table after table, and written), each
// in a process of its own, against the file's size. The profile is made by the project's generator:
// three distinct tables of `grid` points, lut8 (61 points make a profile of about 124 MB) or lut16.
//
//   bench_profile_memory [GRID] [lut8|lut16]

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "fixtures/ProfileGenerator.h"
#include "icc/IccProfile.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

namespace fs = std::filesystem;

// The process's peak resident size in bytes (VmHWM), or 0 when it cannot be read.
double PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
        }
    }
    return 0;
}

// Runs in the child: one way of reading `path`, then its peak against the file's size.
int Measure(const std::string& what, const std::string& path) {
    const double size = static_cast<double>(fs::file_size(path));
    const double before = PeakResidentBytes();
    std::string failure;
    if (what == "read") {
        IccProfile profile;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        Failure read;
        if (file == nullptr || IccReadProfile(file, &profile, &read) != kOk) {
            failure = "cannot read " + path + ": " + read.reason;
        }
        if (file != nullptr) {
            std::fclose(file);
        }
    } else {
        auto work = std::make_unique<AdjustWork>();
        InitAdjustWork(work.get());
        SetPathField(&work->inputPath, path);
        const bool loaded = LoadProfileTables(work.get()) == kOk;
        if (loaded && what == "quick") {
            work->applySmoothing = 1;
            work->quickHueAngle = 220;  // Cyan +3, lightness +2, all
            work->quickLevel = 2.0f;
            work->quickLightnessGamma = 0.8f;
            work->quickChromaBandLow = work->quickLightBandLow = 0;
            work->quickChromaBandHigh = work->quickLightBandHigh = 100;
            for (int32_t table = 0; table < kTableCount; ++table) {
                work->currentTable = table;
                RunQuickAdjustment(work.get());
                ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
            }
            // As Choose Profile does: the grid's pages go back before the tables are stored.
            work->deltaGrid.Forget();
        }
        if (!loaded || (what != "load" && WriteAdjustedProfileTo(work.get(), path + ".out",
                                                                 OnExisting::kReplace) != kOk)) {
            failure = work->lastError;
        }
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    const double added = PeakResidentBytes() - before;
    std::printf("%-5s  peak %8.1f MB above the start = %5.2f x the file\n", what.c_str(),
                added / 1e6, added / size);
    return 0;
}

int Run(int grid, fixtures::TableType type) {
    std::string folder = (fs::temp_directory_path() / "vellicor-memory-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = folder + "/large.icc";
    {
        fixtures::GeneratorOptions options;
        options.gridPoints = grid;
        options.tableType = type;
        if (!fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(options))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("profile: %d grid points, %.1f MB\n", grid,
                static_cast<double>(fs::file_size(path)) / 1e6);
    int status = 0;
    for (const char* what : {"read", "load", "write", "quick"}) {
        // A fresh process per measurement: the generator's memory is not counted.
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", "bench_profile_memory", "--measure", what, path.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int result = 1;
        if (child < 0 || waitpid(child, &result, 0) != child || !WIFEXITED(result) ||
            WEXITSTATUS(result) != 0) {
            status = 1;
        }
    }
    fs::remove_all(folder);
    return status;
}

}  // namespace
}  // namespace vellicor

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--measure") {
        return vellicor::Measure(argv[2], argv[3]);
    }
    const int grid = argc > 1 ? std::atoi(argv[1]) : 61;
    const bool lut16 = argc > 2 && std::string(argv[2]) == "lut16";
    if (grid < 2 || grid > 255) {
        std::fprintf(stderr, "usage: bench_profile_memory [GRID 2..255] [lut8|lut16]\n");
        return 2;
    }
    return vellicor::Run(
        grid, lut16 ? vellicor::fixtures::TableType::kLut16 : vellicor::fixtures::TableType::kLut8);
}
