#include "instrument/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace vellicor {
namespace {

using Clock = std::chrono::steady_clock;

// The most one Read takes from the pipe.
constexpr size_t kReadLimit = 256 * 1024;
constexpr const char* kMarkVariable = "VELLICOR_HELPER_OF";

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

void CloseFd(int* fd) {
    if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
    }
}

// The process groups of the children running now, for a stop signal to end before the
// program stops: a child's group (spotread and whatever it started) must not outlive it.
std::array<std::atomic<pid_t>, 8> gGroups{};
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler reads the slots");

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kStopSignals.size()> gPrevious{};

// While a child runs, a descendant of it that leaves its group (a new session of its own)
// comes back to this process as its parent when its own parent ends, so that it can be found
// and ended too. Only then: at other times an orphan of some other program this one started
// (a browser a desktop opener left behind) goes to the system as usual.
std::atomic<int> gRunning{0};
std::mutex gRunningLock;

void ChildStarted() {
    const std::lock_guard<std::mutex> lock(gRunningLock);
    if (gRunning++ == 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
}

void ChildEnded() {
    const std::lock_guard<std::mutex> lock(gRunningLock);
    if (--gRunning == 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
}

void RegisterGroup(pid_t group) {
    for (std::atomic<pid_t>& slot : gGroups) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, group)) {
            return;
        }
    }
}

void ReleaseGroup(pid_t group) {
    for (std::atomic<pid_t>& slot : gGroups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

// Ends the children's groups, then lets the signal do what it did before: the handler that
// was there (the removal of temporary files, which stops the program in turn), or the
// default action.
void EndGroupsAndStop(int signal) {
    for (std::atomic<pid_t>& slot : gGroups) {
        if (const pid_t group = slot.load(); group > 0) {
            ::kill(-group, SIGKILL);
        }
    }
    for (size_t i = 0; i < kStopSignals.size(); ++i) {
        if (kStopSignals[i] != signal) {
            continue;
        }
        const struct sigaction& previous = gPrevious[i];
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
            previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
        }
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Once per process: the stop signals end the children's groups.
void PrepareForChildren() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = EndGroupsAndStop;
        sigemptyset(&action.sa_mask);
        for (const int signal : kStopSignals) {
            sigaddset(&action.sa_mask, signal);
        }
        for (size_t i = 0; i < kStopSignals.size(); ++i) {
            struct sigaction current {};
            if (::sigaction(kStopSignals[i], nullptr, &current) != 0 ||
                current.sa_handler == SIG_IGN || (current.sa_flags & SA_SIGINFO) != 0) {
                continue;  // ignored (nohup) stays ignored; a handler of its own stays in charge
            }
            gPrevious[i] = current;
            ::sigaction(kStopSignals[i], &action, nullptr);
        }
    });
}

// The processes of which this one became the parent because their own parent ended, and
// which carry `mark` in their environment: descendants of one child that left its group.
std::vector<pid_t> MarkedOrphans(const std::string& mark) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0) {
            continue;
        }
        const std::string base = "/proc/" + std::string(entry->d_name);
        std::ifstream stat(base + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long parent = 0;
        if (!(rest >> state >> parent) || parent != self) {
            continue;
        }
        std::ifstream environment(base + "/environ", std::ios::binary);
        std::string variable;
        while (std::getline(environment, variable, '\0')) {
            if (variable == mark) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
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
                         const std::vector<std::string>& extraEnvironment, Failure* failure) {
    Kill();
    // Input goes through a socket so that writing to a child that has gone away fails with
    // EPIPE instead of raising SIGPIPE in the whole program.
    std::array<int, 2> input{-1, -1};
    std::array<int, 2> output{-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input.data()) != 0) {
        Fail(failure, kHelperCannotStart, ErrnoText("cannot make a pipe"));
        return false;
    }
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        Fail(failure, kHelperCannotStart, ErrnoText("cannot make a pipe"));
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
    PrepareForChildren();
    // Every descendant inherits the mark unless it clears its environment: it tells this
    // child's descendants from other children of this process.
    static std::atomic<unsigned> started{0};
    mark_ = std::string(kMarkVariable) + "=" + std::to_string(::getpid()) + "." +
            std::to_string(++started);
    std::vector<std::string> extra = extraEnvironment;
    extra.push_back(mark_);
    std::vector<std::string> envStrings;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool overridden = false;
        for (const std::string& added : extra) {
            const size_t eq = added.find('=');
            overridden =
                overridden || text.substr(0, eq + 1) == std::string_view(added).substr(0, eq + 1);
        }
        if (!overridden) {
            envStrings.emplace_back(text);
        }
    }
    envStrings.insert(envStrings.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();

    ChildStarted();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ChildEnded();
        Fail(failure, kHelperCannotStart, ErrnoText("cannot start a process"));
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
    RegisterGroup(pid);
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
    // A child that never stops writing must not keep this call, nor grow `text`, without end:
    // what is left stays in the pipe for the next call.
    size_t taken = 0;
    while (taken < kReadLimit) {
        const ssize_t got = ::read(output_, buffer.data(), buffer.size());
        if (got > 0) {
            text->append(buffer.data(), static_cast<size_t>(got));
            taken += static_cast<size_t>(got);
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
    return true;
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
    // Its group's members became this process's children when it ended: reaped here, so that
    // none stays behind as a zombie.
    while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
    }
    ReleaseGroup(pid_);
    pid_ = -1;
    ChildEnded();
    // Descendants that left the group came back to this process when their parent ended.
    for (const pid_t orphan : MarkedOrphans(mark_)) {
        ::kill(orphan, SIGKILL);
        while (::waitpid(orphan, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool ChildProcess::Ended() {
    return Reap(false);
}

}  // namespace vellicor
