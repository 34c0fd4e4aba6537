#include "instrument/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace vellicor {
namespace {

using Clock = std::chrono::steady_clock;

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

void CloseFd(int* fd) {
    if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
    }
}

}  // namespace

std::string FindExecutable(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string::npos) {
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        std::string candidate(dir.empty() ? std::string_view(".") : dir);
        candidate += '/';
        candidate += name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        rest.remove_prefix(colon + 1);
    }
}

ChildProcess::~ChildProcess() {
    Kill();
}

void ChildProcess::CloseFds() {
    CloseFd(&input_);
    CloseFd(&output_);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& extraEnvironment, std::string* reason) {
    Kill();
    // Input goes through a socket so that writing to a child that has gone away fails with
    // EPIPE instead of raising SIGPIPE in the whole program.
    std::array<int, 2> input{-1, -1};
    std::array<int, 2> output{-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input.data()) != 0) {
        *reason = ErrnoText("cannot make a pipe");
        return false;
    }
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        *reason = ErrnoText("cannot make a pipe");
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }

    // Everything the child needs is built before fork: after it, only calls that are safe in
    // a copy of a threaded process are made.
    std::vector<std::string> argStrings;
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool overridden = false;
        for (const std::string& extra : extraEnvironment) {
            const size_t eq = extra.find('=');
            overridden =
                overridden || text.substr(0, eq + 1) == std::string_view(extra).substr(0, eq + 1);
        }
        if (!overridden) {
            envStrings.emplace_back(text);
        }
    }
    envStrings.insert(envStrings.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        *reason = ErrnoText("cannot start a process");
        for (int fd : {input[0], input[1], output[0], output[1]}) {
            ::close(fd);
        }
        return false;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(input[1], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Both sides set the group, so that a kill right after Start already reaches it.
    ::setpgid(pid, pid);
    ::close(input[1]);
    ::close(output[1]);
    input_ = input[0];
    output_ = output[0];
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    exited_ = false;
    status_ = 0;
    return true;
}

bool ChildProcess::Read(std::string* text, std::chrono::milliseconds wait) {
    if (output_ < 0) {
        return false;
    }
    pollfd fd{output_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(std::max<int64_t>(0, wait.count())));
    if (ready <= 0) {
        return true;
    }
    std::array<char, 4096> buffer{};
    while (true) {
        const ssize_t got = ::read(output_, buffer.data(), buffer.size());
        if (got > 0) {
            text->append(buffer.data(), static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        CloseFd(&output_);
        return false;
    }
}

bool ChildProcess::Write(std::string_view text) {
    while (!text.empty() && input_ >= 0) {
        const ssize_t put = ::send(input_, text.data(), text.size(), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            CloseFd(&input_);
            return false;
        }
        text.remove_prefix(static_cast<size_t>(put));
    }
    return input_ >= 0;
}

bool ChildProcess::Reap(bool block) {
    if (pid_ <= 0 || exited_) {
        return exited_;
    }
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == pid_ || (got < 0 && errno == ECHILD)) {
        exited_ = true;
        status_ = got == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exited_;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (!Reap(false)) {
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::optional<int> ChildProcess::ExitStatus() const {
    return exited_ ? std::optional<int>(status_) : std::nullopt;
}

void ChildProcess::Kill() {
    CloseFds();
    if (pid_ <= 0) {
        return;
    }
    // The group too: whatever the child started holds our pipes and must end with it.
    ::kill(-pid_, SIGKILL);
    if (!exited_) {
        ::kill(pid_, SIGKILL);
        Reap(true);
    }
    pid_ = -1;
}

}  // namespace vellicor
