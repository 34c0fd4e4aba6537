#pragma once
// Where a command writes, and the ways it says that it failed.

#include <cstdint>
#include <cstdio>
#include <string>

namespace vellicor::cli {

struct CommandRow;

// The streams a command writes its results and its messages to: the program's standard
// output and error, or what a test reads back.
struct Console {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

inline constexpr int kExitFailed = 1;  // the work failed
inline constexpr int kExitUsage = 2;   // the command line was not understood
// A check that was made and did not pass: told apart from a check that could not be made.
inline constexpr int kExitNotPassed = 3;

// The cause on its own line first, for it says more than the system's fixed message after it.
int Fail(const Console& io, const std::string& message, const std::string& cause);
// The message first and the cause (when there is one) after it.
int FailCauseAfter(const Console& io, const std::string& message, const std::string& cause);

// A line that parses but does not fit together: said like a parse error, with the usage of
// `command` (the overview when nullptr).
int UsageError(const Console& io, const CommandRow* command, const std::string& error);

// Where a file's reading stopped, and why: "FILE, line N: REASON", or "FILE: REASON" when the
// cause is the file as a whole.
std::string CauseAt(const std::string& path, int32_t line, const std::string& reason);

}  // namespace vellicor::cli
