#pragma once
// Runs a command line of vellicor-cli inside the test process, its output and messages
// written to memory instead of the process's streams.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliRunSupport.h"
#include "cli/CommandLine.h"
#include "cli/CommandOutput.h"

namespace vellicor::clitest {

// A console whose streams are read back as text once the command is done.
class CapturedConsole {
  public:
    CapturedConsole()
        : out_(open_memstream(&outText_, &outSize_)), err_(open_memstream(&errText_, &errSize_)) {}
    ~CapturedConsole() {
        Close();
        std::free(outText_);
        std::free(errText_);
    }
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    bool Open() const { return out_ != nullptr && err_ != nullptr; }
    cli::Console Console() const { return {out_, err_}; }

    // What was written; the streams are closed.
    std::string Out() {
        Close();
        return outText_ == nullptr ? std::string() : std::string(outText_, outSize_);
    }
    std::string Err() {
        Close();
        return errText_ == nullptr ? std::string() : std::string(errText_, errSize_);
    }

  private:
    void Close() {
        if (out_ != nullptr) {
            std::fclose(out_);
            out_ = nullptr;
        }
        if (err_ != nullptr) {
            std::fclose(err_);
            err_ = nullptr;
        }
    }

    char* outText_ = nullptr;
    size_t outSize_ = 0;
    char* errText_ = nullptr;
    size_t errSize_ = 0;
    std::FILE* out_;
    std::FILE* err_;
};

// The line as the program would run it, in this process.
inline CliRun RunInProcess(const std::vector<std::string>& args) {
    CapturedConsole console;
    CliRun run;
    if (!console.Open()) {
        return run;
    }
    run.status = cli::RunCommandLine(args, console.Console());
    run.out = console.Out();
    run.err = console.Err();
    return run;
}

}  // namespace vellicor::clitest
