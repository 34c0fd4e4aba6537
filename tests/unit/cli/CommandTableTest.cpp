// The command table: a line reaches its command's handler, and a command run in-process
// prints and writes what the program does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CliRunSupport.h"
#include "InProcessSupport.h"
#include "cli/CommandLine.h"
#include "cli/CommandOptions.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"

namespace vellicor {
namespace {

using clitest::CapturedConsole;
using clitest::CliRun;
using clitest::Quote;
using clitest::RunInProcess;
using clitest::RunShell;
using fixtures::TempDir;

CliRun RunProgram(const std::vector<std::string>& args, const TempDir& dir) {
    std::string command = Quote(VELLICOR_CLI);
    for (const std::string& a : args) {
        command += " " + Quote(a);
    }
    return RunShell(command + " </dev/null", dir);
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A written profile without the bytes that hold the time it was made (and the ID that
// hashes them): two runs a second apart write the same profile.
std::string Timeless(std::string profile) {
    for (size_t at : {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}) {
        if (at < profile.size()) {
            profile[at] = 0;
        }
    }
    for (size_t at = 84; at < 100 && at < profile.size(); ++at) {
        profile[at] = 0;
    }
    return profile;
}

// Accurate rows whose printer is darker than the target; no spot rows.
std::string LabRows(int rows) {
    std::string text = "% VARNO Vellicor Ver 1.0\n% labRev\t1\t" + std::to_string(rows) + "\n";
    for (int i = 0; i < rows; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "%f\t%f\t%f\t%f\t%f\t%f\n", 50.0, 2.0, -1.0,
                      50.0 - 0.5 * i, 1.0, -1.0);
        text += line;
    }
    return text + "% pointRev\t1\t0\n";
}

// Every kind of command, as it succeeds and as it is refused (spot and chart find no spot
// rows in the file), gives the same status, output,
// messages and files in-process as through the program.
TEST(CommandTableTest, InProcessRunsAreThoseOfTheProgram) {
    const TempDir dir;
    const std::string profile = dir.File("printer.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile({})));
    const std::string data = dir.File("data.txt");
    std::ofstream(data) << LabRows(12);
    const std::string out = dir.File("out.icm");
    const std::string page = dir.File("page.html");
    const std::string cgats = dir.File("target.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> writes;
    };
    const std::vector<Case> cases = {
        {{}, 2, {}},
        {{"--help"}, 0, {}},
        {{"-V"}, 0, {}},
        {{"help", "quick"}, 0, {}},
        {{"spot", "--help"}, 0, {}},
        {{"frobnicate"}, 2, {}},
        {{"info", "--data", "d.txt", profile}, 2, {}},
        {{"info", profile}, 0, {}},
        {{"info", dir.File("missing.icc")}, 1, {}},
        {{"compare", profile, profile}, 0, {}},
        {{"quick", "--area", "dark", "--hue", "blue", "--level", "+1", "--smooth", profile, "-o",
          out},
         0,
         {out}},
        {{"quick", "--b2a", "follow", "--keep-lightness", profile, "-o", out, "--report", page},
         0,
         {out, page}},
        {{"accurate", "--data", data, profile, "-o", out}, 0, {out}},
        {{"accurate", "--data", data, "--target", data, profile}, 2, {}},
        {{"spot", "--data", data, profile, "-o", out}, 1, {}},
        {{"chart", "--data", data, profile, "-o", out}, 1, {}},
        {{"measurements", data}, 0, {}},
        {{"measurements", data, "--to", "cgats", "--column", "printer", "-o", cgats}, 0, {cgats}},
        {{"measurements", "-o", cgats, data}, 2, {}},
        {{"report", profile, profile, "--data", data, "-o", page}, 0, {page}},
        {{"measure", "--count", "0"}, 2, {}},
        {{"verify", "--printer", data}, 2, {}},
        {{"chart-target", "--chart", "eci2002"}, 2, {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) {
            line += " " + a;
        }
        SCOPED_TRACE(line);
        const CliRun inProcess = RunInProcess(c.args);
        std::vector<std::string> written;
        for (const std::string& path : c.writes) {
            written.push_back(Timeless(Bytes(path)));
            std::filesystem::remove(path);
        }
        const CliRun program = RunProgram(c.args, dir);
        EXPECT_EQ(inProcess.status, c.status) << inProcess.err;
        EXPECT_EQ(program.status, c.status);
        EXPECT_EQ(inProcess.out, program.out);
        EXPECT_EQ(inProcess.err, program.err);
        for (const std::string& path : {out, page, cgats}) {
            if (std::find(c.writes.begin(), c.writes.end(), path) == c.writes.end()) {
                EXPECT_FALSE(std::filesystem::exists(path)) << path;
            }
        }
        for (size_t i = 0; i < c.writes.size(); ++i) {
            EXPECT_FALSE(written[i].empty()) << c.writes[i];
            EXPECT_EQ(written[i], Timeless(Bytes(c.writes[i]))) << c.writes[i];
            std::filesystem::remove(c.writes[i]);
        }
    }
}

// A handler called with the parsed line writes to the console it is given: the results to
// its output, a refusal (the cause first) to its messages.
TEST(CommandTableTest, AHandlerWritesToItsConsole) {
    const TempDir dir;
    const std::string profile = dir.File("printer.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile({})));
    const cli::ParseResult parsed = cli::ParseCommandLine({"info", profile});
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.options.command, cli::FindCommand("info"));
    {
        CapturedConsole console;
        ASSERT_TRUE(console.Open());
        EXPECT_EQ(parsed.options.command->run(parsed.options, console.Console()), 0);
        const std::string out = console.Out();
        EXPECT_EQ(out.rfind("profile:      " + profile + "\n", 0), 0u) << out;
        EXPECT_NE(out.find("A2B0:"), std::string::npos) << out;
        EXPECT_EQ(console.Err(), "");
    }
    cli::Options missing = parsed.options;
    missing.inputs = {dir.File("missing.icc")};
    CapturedConsole console;
    ASSERT_TRUE(console.Open());
    EXPECT_EQ(missing.command->run(missing, console.Console()), 1);
    EXPECT_EQ(console.Out(), "");
    const std::string err = console.Err();
    EXPECT_EQ(err.rfind("vellicor-cli: " + dir.File("missing.icc") + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// Every word and option picks one row, and every row has a handler to run.
TEST(CommandTableTest, EachCommandIsOneRowWithAHandler) {
    std::set<std::string_view> spellings;
    for (const cli::CommandRow* command : cli::CommandTable()) {
        SCOPED_TRACE(std::string(command->word) + std::string(command->option));
        EXPECT_NE(command->run, nullptr);
        for (std::string_view spelling : {command->word, command->option, command->shortOption}) {
            if (!spelling.empty()) {
                EXPECT_TRUE(spellings.insert(spelling).second) << spelling;
                EXPECT_EQ(cli::FindCommand(spelling), command);
            }
        }
    }
    EXPECT_EQ(cli::FindCommand("adjust"), nullptr);
}

}  // namespace
}  // namespace vellicor
