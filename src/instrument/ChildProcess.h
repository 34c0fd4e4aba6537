#pragma once
// A helper program run as a child with pipes: its standard input is ours to write, its
// standard output and error arrive merged on one pipe, in the order it wrote them. No shell is
// involved. The child gets its own process group and dies with this process; destroying the
// object ends the group and reaps it, so no child outlives its owner. A stop signal (SIGINT,
// SIGTERM, SIGHUP) ends the groups of the children running before the program stops.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"

namespace vellicor {

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs `program` (a path, never looked up) with `arguments` and the environment of this
    // process plus `extraEnvironment` ("NAME=value"). False, with kHelperCannotStart and the
    // reason in `failure` (which may be null), when it could not be started; a program that
    // cannot be executed ends at once with status 127.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& extraEnvironment, Failure* failure);

    bool Running() const { return pid_ > 0 && !exited_; }
    pid_t Pid() const { return pid_; }

    // Appends what the child wrote, waiting at most `wait` for the first bytes, and no more
    // than a bounded amount per call, so that a child that never stops writing cannot hold
    // the caller. False once its output has ended (it exited or closed it) and nothing more
    // is left to read.
    bool Read(std::string* text, std::chrono::milliseconds wait);
    // False when the child no longer takes input.
    bool Write(std::string_view text);

    // Waits at most `wait` for the child to exit by itself; its exit status, or nothing.
    std::optional<int> WaitExit(std::chrono::milliseconds wait);
    // Ends the child's whole process group and reaps the child, and ends any descendant of it
    // that left the group and came back to this process when its parent ended.
    void Kill();
    // Whether the child itself has exited, even while a descendant still holds its output.
    bool Ended();
    // Exit status once it has exited (-1 when it ended by a signal).
    std::optional<int> ExitStatus() const;

  private:
    void CloseFds();
    bool Reap(bool block);

    std::string mark_;  // in the environment of the child and its descendants
    pid_t pid_ = -1;
    int input_ = -1;   // our end of the child's standard input
    int output_ = -1;  // our end of its standard output and error
    bool exited_ = false;
    int status_ = 0;
};

// The full path of `name` on PATH (or `name` itself when it holds a slash and is executable);
// empty when there is none.
std::string FindExecutable(const std::string& name);

}  // namespace vellicor
