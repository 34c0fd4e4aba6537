#pragma once
// Runs vellicor-cli, or a shell line around it, as a separate process, as a user's shell does:
// the exit status, standard output, and standard error by way of a file in the test's folder.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/TempDir.h"

namespace vellicor::clitest {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `s` as one word of a POSIX shell line, whatever it holds.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs the shell line `command` (which must not redirect standard error itself) and collects
// what it printed.
inline CliRun RunShell(const std::string& command, const fixtures::TempDir& dir) {
    const std::string errFile = dir.File("stderr.txt");
    const std::string line = command + " 2>" + Quote(errFile);
    CliRun run;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.out.append(buffer.data(), got);
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

}  // namespace vellicor::clitest
