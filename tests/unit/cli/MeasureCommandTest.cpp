// vellicor-cli measure: the real executable against the simulator and the stub spotread.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CliRunSupport.h"
#include "colour/ColourConversions.h"
#include "fixtures/StubSpotread.h"
#include "fixtures/TempDir.h"

namespace vellicor {
namespace {

using clitest::CliRun;
using clitest::Quote;
using clitest::RunShell;
using fixtures::StubSpotread;
using fixtures::TempDir;

// Runs `vellicor-cli measure` with `typed` as what the user types on the terminal, and
// VELLICOR_INSTRUMENT set to `driver`.
CliRun Measure(const std::vector<std::string>& args, const std::string& typed,
               const std::string& driver, const TempDir& dir) {
    std::ofstream(dir.File("typed.txt")) << typed;
    std::string command =
        "VELLICOR_INSTRUMENT=" + Quote(driver) + " " + Quote(VELLICOR_CLI) + " measure";
    for (const std::string& a : args) {
        command += " " + Quote(a);
    }
    return RunShell(command + " <" + Quote(dir.File("typed.txt")), dir);
}

std::string LabLine(int patch, float x, float y, float z) {
    std::array<float, 3> lab{};
    XyzToLab(x, y, z, &lab[0], &lab[1], &lab[2], kWhiteX, kWhiteY, kWhiteZ);
    std::array<char, 80> line{};
    std::snprintf(line.data(), line.size(), "%d: L*a*b* %.2f %.2f %.2f\n", patch, lab[0], lab[1],
                  lab[2]);
    return line.data();
}

TEST(MeasureCommandTest, TheSimulatorReadsItsColourAndTheFileHoldsTheReadings) {
    const TempDir dir;
    const std::string output = dir.File("patches.ti3");
    const CliRun run = Measure({"--count", "2", "-o", output}, "\n\n", "simulator", dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1: L*a*b* 100.00 0.00 0.00\n2: L*a*b* 100.00 0.00 0.00\n");
    EXPECT_NE(
        run.err.find("Patch 2 of 2: place the instrument on it and press its button or Enter"),
        std::string::npos)
        << run.err;
    // Patches without CMYK: LittleCMS reads them as another program would.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, output.c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 2.0);
    EXPECT_NEAR(cmsIT8GetDataDbl(it8, "2", "LAB_L"), 100.0, 1e-3);
    EXPECT_NEAR(cmsIT8GetDataDbl(it8, "2", "LAB_A"), 0.0, 1e-3);
    cmsIT8Free(it8);

    // The file is there now: it is replaced only on request, before anything is read.
    const CliRun again = Measure({"-o", output}, "\n", "simulator", dir);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
}

TEST(MeasureCommandTest, SpotreadReadingsCalibrationAndMisreadsAtTheTerminal) {
    const TempDir dir;
    {
        const StubSpotread stub("ready", "41.2345 42.5 30.125;10 20 30");
        const CliRun run = Measure({"--count", "2"}, "\n\n", "spotread", dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, LabLine(1, 0.412345f, 0.425f, 0.30125f) + LabLine(2, 0.1f, 0.2f, 0.3f));
        EXPECT_NE(stub.LogText().find("key: 'q'"), std::string::npos);
    }
    {
        // Asked for at start: the user places the instrument, presses Enter, then reads.
        const StubSpotread stub("calibrate", "20 21 22");
        const CliRun run = Measure({}, "\n\n", "spotread", dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("It asks: Set instrument sensor to calibration position."),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Calibration done."), std::string::npos) << run.err;
        EXPECT_EQ(run.out, LabLine(1, 0.2f, 0.21f, 0.22f));
    }
    {
        // A misread is said with its cause, and the same patch is read again.
        const StubSpotread stub("misread", "50 50 50");
        const CliRun run = Measure({}, "\n\n", "spotread", dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("vellicor-cli: Measurement device error: Please check the serial "
                               "port and the power line.\nvellicor-cli: Spot read failed due to "
                               "misread (Measurement misread)\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, LabLine(1, 0.5f, 0.5f, 0.5f));
    }
}

// A reading that is no colour (XYZ 5000, below zero) was printed as L*a*b* 411 and kept, and
// the whole session refused only after its last patch: it is refused when it comes, and the
// same patch is measured again.
TEST(MeasureCommandTest, AReadingThatIsNoColourIsRefusedAndThePatchMeasuredAgain) {
    const TempDir dir;
    const StubSpotread stub("ready", "5000 5000 5000;-5 -4 -3;20 21 22;30 31 32");
    const std::string output = dir.File("patches.ti3");
    const CliRun run = Measure({"--count", "2", "-o", output}, "\n\n\n\n", "spotread", dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, LabLine(1, 0.2f, 0.21f, 0.22f) + LabLine(2, 0.3f, 0.31f, 0.32f));
    EXPECT_NE(run.err.find("the reading XYZ 5000 5000 5000 (L*a*b* "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("the reading XYZ -5 -4 -3 is below zero"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("measure the patch again"), std::string::npos) << run.err;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, output.c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 2.0);
    cmsIT8Free(it8);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gone, or only a zombie nobody has reaped yet.
bool ProcessGone(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + fixtures::kStubGuard;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (stat.empty() ||
            (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A process spotread started survived SIGTERM to vellicor-cli: the signal ends spotread's
// whole group before the program stops as the signal stops it.
TEST(MeasureCommandTest, AStopSignalEndsSpotreadAndWhatItStarted) {
    const TempDir dir;
    const StubSpotread stub("grandchild");
    const std::string err = dir.File("stderr.txt");
    int input[2] = {-1, -1};
    ASSERT_EQ(::pipe(input), 0);
    const pid_t cli = ::fork();
    ASSERT_GE(cli, 0);
    if (cli == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errFd, STDERR_FILENO);
        ::setenv("VELLICOR_INSTRUMENT", "spotread", 1);
        ::execl(VELLICOR_CLI, VELLICOR_CLI, "measure", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    // Waiting for the patch's prompt, with spotread and its own child running.
    const auto deadline = std::chrono::steady_clock::now() + fixtures::kStubGuard;
    std::smatch match;
    std::string log;
    while (std::chrono::steady_clock::now() < deadline &&
           (ReadAll(err).find("Patch 1 of 1") == std::string::npos ||
            !std::regex_search(log = stub.LogText(), match, std::regex("grandchild: ([0-9]+)")))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::regex_search(log, match, std::regex("grandchild: ([0-9]+)")))
        << log << ReadAll(err);
    const pid_t grandchild = std::stoi(match[1]);
    ASSERT_TRUE(std::regex_search(log, match, std::regex("pid: ([0-9]+)"))) << log;
    const pid_t spotread = std::stoi(match[1]);
    ASSERT_EQ(::kill(cli, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(cli, &status, 0), cli);
    ::close(input[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(ProcessGone(spotread));
    EXPECT_TRUE(ProcessGone(grandchild)) << "the process spotread started outlived the run";
}

TEST(MeasureCommandTest, FailuresEndWithTheDeviceErrorAndTheCause) {
    struct Case {
        const char* scenario;
        const char* typed;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"noinstrument", "\n", "vellicor-cli: spotread: Error - No instrument at port 1\n"},
        {"fatal", "\n",
         "vellicor-cli: Got fatal error 'Communications failure' (Communication protocol "
         "breakdown)\n"},
        {"exit-reading", "\n", "vellicor-cli: spotread ended with exit status 0"},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const StubSpotread stub(c.scenario);
        const CliRun run = Measure({"-o", dir.File("never.ti3")}, c.typed, "spotread", dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("vellicor-cli: Measurement device error"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
        EXPECT_FALSE(std::ifstream(dir.File("never.ti3")).good());
    }
    const CliRun unknown = Measure({}, "\n", "colorimeter", dir);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("unknown instrument driver \"colorimeter\""), std::string::npos)
        << unknown.err;
}

TEST(MeasureCommandTest, CountMustBeAPlainNumberInRange) {
    const TempDir dir;
    for (const char* count : {"0", "-1", "abc", "2x", "1001"}) {
        const CliRun run = Measure({"--count", count}, "", "simulator", dir);
        EXPECT_EQ(run.status, 2) << count;
        EXPECT_NE(run.err.find("--count must be a number from 1 to 1000"), std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace vellicor
