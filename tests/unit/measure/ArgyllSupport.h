#pragma once
// ArgyllCMS at test time: charts it ships, .ti3 files its fakeread makes from a chart and a
// real profile, and its colverify as an independent reader of what we write.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace vellicor {

inline constexpr const char* kArgyllCharts = "/usr/share/color/argyll/ref";
inline constexpr const char* kIsoCoatedProfile =
    "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc";

// Empty when ArgyllCMS, its charts and the profile are all there; else what is missing.
inline std::string ArgyllMissing() {
    if (std::system(
            "command -v fakeread >/dev/null 2>&1 && command -v colverify >/dev/null 2>&1") != 0) {
        return "ArgyllCMS (Debian package argyll) is not installed";
    }
    if (!std::filesystem::exists(std::string(kArgyllCharts) + "/ECI2002.ti2")) {
        return "ArgyllCMS's charts (Debian package argyll-ref) are not installed";
    }
    if (!std::filesystem::exists(kIsoCoatedProfile)) {
        return "ISO Coated v2 (Debian package scribus-data) is not installed";
    }
    return {};
}

#define SKIP_WITHOUT_ARGYLL()                        \
    do {                                             \
        const std::string missing = ArgyllMissing(); \
        if (!missing.empty()) {                      \
            GTEST_SKIP() << missing;                 \
        }                                            \
    } while (false)

// Runs a shell command, returning its standard output; -1 in `status` when it cannot run.
inline std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    *status = pclose(pipe);
    return output;
}

// A .ti3 that fakeread makes in `folder` from one of ArgyllCMS's charts (.ti2), looking every
// patch up in `profile` (absolute colorimetric, as fakeread does by default). fakeread reads
// a .ti1: the chart is copied with its type line changed.
inline std::string FakeRead(const std::filesystem::path& folder, const std::string& chart,
                            const std::string& name, const std::string& options,
                            const std::string& profile = kIsoCoatedProfile) {
    std::ifstream in(std::string(kArgyllCharts) + "/" + chart);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    content.replace(0, content.find('\n'), "CTI1");
    std::ofstream(folder / (name + ".ti1")) << content;
    int status = 0;
    const std::string output = RunCommand("cd '" + folder.string() + "' && fakeread " + options +
                                              " '" + profile + "' " + name + " 2>&1",
                                          &status);
    EXPECT_EQ(status, 0) << output;
    return (folder / (name + ".ti3")).string();
}

// colverify's "Total errors (CIEDE2000): peak = P, avg = A" for two .ti3 files paired by id.
struct ColverifyResult {
    bool read = false;
    double peak = 0;
    double average = 0;
    std::string output;
};

inline ColverifyResult Colverify(const std::string& target, const std::string& measured) {
    ColverifyResult result;
    int status = 0;
    result.output = RunCommand("colverify -k '" + target + "' '" + measured + "' 2>&1", &status);
    const size_t at = result.output.find("Total errors (CIEDE2000):");
    if (status == 0 && at != std::string::npos) {
        result.read = std::sscanf(result.output.c_str() + at,
                                  "Total errors (CIEDE2000): peak = %lf, avg = %lf", &result.peak,
                                  &result.average) == 2;
    }
    return result;
}

}  // namespace vellicor
