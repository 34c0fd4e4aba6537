#include "icc/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace vellicor {

// Asked before each step of a write ("unnamed", "write", "sync", "close", "rename"): false
// makes that step fail as if the system had refused it. The program allows every step; the
// tests link a definition of their own that can refuse one (tests/fixtures/AtomicWriteFault.h),
// which takes the place of this weak one.
bool AtomicWriteStepAllowed(const char* step);
__attribute__((weak)) bool AtomicWriteStepAllowed(const char* /*step*/) {
    return true;
}

namespace {

// A step refused by AtomicWriteStepAllowed stands for a refusal of the system: a full disk for
// a write, an I/O error for anything else.
bool Allowed(const char* step) {
    if (AtomicWriteStepAllowed(step)) {
        return true;
    }
    errno = std::strcmp(step, "write") == 0 ? ENOSPC : EIO;
    return false;
}

void SetReason(std::string* reason, const std::string& text) {
    if (reason != nullptr) {
        *reason = text;
    }
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The temporary files of writes in progress, for a signal handler to remove. Each slot is
// claimed by one write; the handler reads only slots that are marked complete.
constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kPending = 2;
struct PendingFile {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
std::array<PendingFile, 4> gPending;

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

int RegisterPending(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (size_t slot = 0; slot < gPending.size(); ++slot) {
        int expected = kFree;
        if (gPending[slot].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(gPending[slot].path, path.c_str(), path.size() + 1);
            gPending[slot].state.store(kPending, std::memory_order_release);
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void ReleasePending(int slot) {
    if (slot >= 0) {
        gPending[static_cast<size_t>(slot)].state.store(kFree, std::memory_order_release);
    }
}

void RemovePendingAndStop(int signal) {
    for (PendingFile& pending : gPending) {
        if (pending.state.load(std::memory_order_acquire) == kPending) {
            ::unlink(pending.path);
        }
    }
    // Blocked while the handler runs: delivered with the default action once it returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Keeps the stop signals away from this thread while a temporary name comes or goes together
// with its slot, so that the handler never misses a name nor removes one that is no longer ours.
class StopSignalsHeld {
  public:
    StopSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kStopSignals) {
            sigaddset(&held, signal);
        }
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

// A short name, no longer than any name Generate Profile proposes (" yymmdd.icm" and at least
// one letter), so that a proposed path that fits PATH_MAX can be written.
std::string TemporaryName(const std::string& folder) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 6> noise{};
    if (getrandom(noise.data(), noise.size(), GRND_NONBLOCK) !=
        static_cast<ssize_t>(noise.size())) {
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(std::time(nullptr)) ^
                              static_cast<unsigned>(::getpid()) * 2654435761u ^ ++counter * 40503u;
        for (size_t i = 0; i < noise.size(); ++i) {
            noise[i] = static_cast<unsigned char>(seed >> (i * 5));
        }
    }
    std::string name = folder + "/.vel";
    for (const unsigned char n : noise) {
        name += kLetters[n % (sizeof kLetters - 1)];
    }
    return name;
}

constexpr int kNameAttempts = 100;

// The new file until it is published. It starts without a name where the file system allows
// (nothing can be left behind while the bytes go in) and gets a temporary one only to be
// published; elsewhere it is named from the start. A name is removed unless published.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!name_.empty() && !published_) {
            const StopSignalsHeld held;
            ::unlink(name_.c_str());
            ReleasePending(slot_);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool CreateUnnamed(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        return fd_ >= 0;
    }

    bool CreateNamed(const std::string& folder) {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const std::string name = TemporaryName(folder);
            const StopSignalsHeld held;
            fd_ = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                Named(name);
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    // Gives an unnamed file its temporary name; a named one has it already.
    bool Name(const std::string& folder) {
        if (!name_.empty()) {
            return true;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const std::string name = TemporaryName(folder);
            const StopSignalsHeld held;
            if (::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
                (errno != EEXIST && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
                                             AT_SYMLINK_FOLLOW) == 0)) {
                Named(name);
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    // The existing file's owner and group where this process may give them, and its mode.
    bool TakeOwnerAndMode(const struct stat& existing) {
        if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            (void)::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
        }
        return ::fchmod(fd_, existing.st_mode & 07777) == 0;
    }

    int fd() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    // Moves the file to `target`, replacing whatever is there.
    bool Replace(const std::string& target) {
        const StopSignalsHeld held;
        if (::rename(name_.c_str(), target.c_str()) != 0) {
            return false;
        }
        Published();
        return true;
    }

    // Gives the file the name `target` only while nothing has it; fails with EEXIST otherwise.
    bool PublishNew(const std::string& target) {
        const StopSignalsHeld held;
        if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            Published();
            return true;
        }
        // File systems without that rename still refuse to link over an existing name.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return false;
        }
        if (::link(name_.c_str(), target.c_str()) != 0) {
            return false;
        }
        ::unlink(name_.c_str());
        Published();
        return true;
    }

  private:
    void Named(const std::string& name) {
        name_ = name;
        slot_ = RegisterPending(name);
    }
    void Published() {
        published_ = true;
        ReleasePending(slot_);
    }

    int fd_ = -1;
    std::string name_;
    int slot_ = -1;
    bool published_ = false;
};

// What the output path leads to.
struct Target {
    std::string file;     // the name that will hold the new file: the path, or what it links to
    bool taken = false;   // something is at the path (a link to nothing counts)
    bool exists = false;  // `file` exists
    struct stat status {};
};

constexpr int kMaxLinks = 40;

bool ReadLink(const std::string& link, std::string* text) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
        return false;
    }
    if (static_cast<size_t>(n) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    text->assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

// Follows the links at the path, the way an editor saves through them.
AtomicWriteResult Resolve(const std::string& path, Target* target, std::string* reason) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOTDIR) {
                SetReason(reason, "cannot reach " + current +
                                      ": a part of the path before its name is not a folder");
                return AtomicWriteResult::kCannotCreate;
            }
            if (errno != ENOENT) {
                SetReason(reason, SystemError("cannot reach " + current));
                return AtomicWriteResult::kCannotCreate;
            }
            target->file = current;
            target->taken = hop > 0;
            return AtomicWriteResult::kOk;
        }
        if (!S_ISLNK(status.st_mode)) {
            target->file = current;
            target->taken = true;
            target->exists = true;
            target->status = status;
            return AtomicWriteResult::kOk;
        }
        std::string link;
        if (!ReadLink(current, &link)) {
            SetReason(reason, SystemError("cannot read the link " + current));
            return AtomicWriteResult::kCannotCreate;
        }
        current = !link.empty() && link[0] == '/' ? link : FolderOf(current) + "/" + link;
    }
    errno = ELOOP;
    SetReason(reason, SystemError("cannot follow " + path));
    return AtomicWriteResult::kCannotCreate;
}

struct FileKind {
    mode_t type;
    const char* name;
};
constexpr FileKind kFileKinds[] = {
    {S_IFDIR, "a folder"}, {S_IFCHR, "a character device"}, {S_IFBLK, "a block device"},
    {S_IFIFO, "a FIFO"},   {S_IFSOCK, "a socket"},
};

std::string KindOf(mode_t mode) {
    for (const FileKind& kind : kFileKinds) {
        if ((mode & S_IFMT) == kind.type) {
            return kind.name;
        }
    }
    return "a special file";
}

std::string Described(const std::string& path, const Target& target) {
    return target.file == path ? path : path + " (a link to " + target.file + ")";
}

// A link into /proc (/dev/stdout, /proc/self/fd/N) may name a pipe or a socket, which has no
// name to follow: the link then seems to lead nowhere, though it leads to something that is
// no file at all.
bool NamesNoFile(const std::string& path, const Target& target, std::string* kind) {
    struct stat followed {};
    if (target.exists || !target.taken || ::stat(path.c_str(), &followed) != 0) {
        return false;
    }
    *kind = S_ISFIFO(followed.st_mode) ? "a pipe" : KindOf(followed.st_mode);
    return true;
}

// The new file is made beside the one it replaces, so its folder must exist and take files.
bool FolderTakesFiles(const std::string& path, const Target& target, std::string* reason) {
    const std::string folder = FolderOf(target.file);
    struct stat status {};
    std::string why;
    if (::stat(folder.c_str(), &status) != 0) {
        why = errno == ENOENT ? "the folder " + folder + " does not exist"
                              : SystemError("cannot reach the folder " + folder);
    } else if (!S_ISDIR(status.st_mode)) {
        why = folder + " is " + KindOf(status.st_mode) + ", not a folder";
    } else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        why = SystemError("the folder " + folder + " does not take new files");
        if (target.exists) {
            why += "; " + Described(path, target) +
                   " is only ever replaced by a complete new file beside it, so it was left as "
                   "it was";
        }
    } else {
        return true;
    }
    SetReason(reason, target.exists ? why : Described(path, target) + " cannot be created: " + why);
    return false;
}

// Whether the user may write the file. Root may write any file, but one without a write bit
// for anybody was made read-only on purpose and is refused as well.
bool MayWrite(const Target& target, std::string* why) {
    if (::faccessat(AT_FDCWD, target.file.c_str(), W_OK, AT_EACCESS) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (::geteuid() == 0 && (target.status.st_mode & 0222) == 0) {
        *why = "it is read-only for everybody";
        return false;
    }
    return true;
}

AtomicWriteResult Inspect(const std::string& path, OnExisting onExisting, Target* target,
                          std::string* reason) {
    if (path.empty()) {
        SetReason(reason, "no output path");
        return AtomicWriteResult::kCannotCreate;
    }
    if (const AtomicWriteResult resolved = Resolve(path, target, reason);
        resolved != AtomicWriteResult::kOk) {
        return resolved;
    }
    if (std::string kind; NamesNoFile(path, *target, &kind)) {
        SetReason(reason, path + " is " + kind + ", not a regular file");
        return AtomicWriteResult::kCannotCreate;
    }
    if (target->exists && !S_ISREG(target->status.st_mode)) {
        SetReason(reason, Described(path, *target) + " is " + KindOf(target->status.st_mode) +
                              ", not a regular file");
        return AtomicWriteResult::kCannotCreate;
    }
    if (target->taken && onExisting == OnExisting::kRefuse) {
        SetReason(reason, Described(path, *target) + " already exists");
        return AtomicWriteResult::kExists;
    }
    std::string why;
    if (target->exists && !MayWrite(*target, &why)) {
        SetReason(reason, Described(path, *target) + " cannot be written: " + why);
        return AtomicWriteResult::kCannotCreate;
    }
    if (!FolderTakesFiles(path, *target, reason)) {
        return AtomicWriteResult::kCannotCreate;
    }
    return AtomicWriteResult::kOk;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        if (!Allowed("write")) {
            return false;
        }
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void InstallTemporaryFileCleanup() {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kStopSignals) {
        struct sigaction current {};
        // An ignored signal (nohup) stays ignored, another handler stays in charge.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            (current.sa_flags & SA_SIGINFO) == 0) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

AtomicWriteResult CheckOutputFile(const std::string& path, OnExisting onExisting,
                                  std::string* reason) {
    Target target;
    return Inspect(path, onExisting, &target, reason);
}

namespace {

// Which file a path stands for: an existing one by its device and inode (so that a link or a
// second hard link to it is the same file), a new one by its folder and name.
struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty for an existing file
};

bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode && a.name == b.name;
}

FileIdentity IdentityOf(const struct stat& status, std::string name = {}) {
    return {true, status.st_dev, status.st_ino, std::move(name)};
}

FileIdentity OutputIdentity(const std::string& path) {
    Target target;
    if (Resolve(path, &target, nullptr) != AtomicWriteResult::kOk) {
        return {};
    }
    struct stat status {};
    if (target.exists) {
        return IdentityOf(target.status);
    }
    if (::stat(FolderOf(target.file).c_str(), &status) != 0) {
        return {};
    }
    const size_t slash = target.file.rfind('/');
    return IdentityOf(status,
                      slash == std::string::npos ? target.file : target.file.substr(slash + 1));
}

FileIdentity InputIdentity(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? IdentityOf(status) : FileIdentity{};
}

}  // namespace

AtomicWriteResult CheckOutputPaths(std::span<const OutputPathUse> outputs,
                                   std::span<const std::string> inputs, OnExisting onExisting,
                                   std::string* reason, size_t* refused) {
    std::vector<FileIdentity> seen;
    for (const OutputPathUse& output : outputs) {
        if (refused != nullptr) {
            *refused = seen.size();
        }
        const FileIdentity identity = OutputIdentity(output.path);
        for (size_t earlier = 0; earlier < seen.size(); ++earlier) {
            if (identity == seen[earlier]) {
                SetReason(reason, output.path + ": " + output.role + " would be written over " +
                                      outputs[earlier].role + " (" + outputs[earlier].path +
                                      "), which is the same file");
                return AtomicWriteResult::kCannotCreate;
            }
        }
        for (const std::string& input : inputs) {
            if (!input.empty() && identity == InputIdentity(input)) {
                SetReason(reason, output.path + ": " + output.role + " would be written over " +
                                      "the input " + input + ", which is read for it");
                return AtomicWriteResult::kCannotCreate;
            }
        }
        seen.push_back(identity);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        const OutputPathUse& output = outputs[i];
        if (refused != nullptr) {
            *refused = i;
        }
        std::string cause;
        if (const AtomicWriteResult checked = CheckOutputFile(output.path, onExisting, &cause);
            checked != AtomicWriteResult::kOk) {
            SetReason(reason, cause);
            return checked;
        }
    }
    return AtomicWriteResult::kOk;
}

bool MayNameOutputBeside(const std::string& input, std::string* reason) {
    struct stat status {};
    std::string why;
    if (::stat(input.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "it is not a regular file";
    } else if (char* folder = ::realpath(FolderOf(input).c_str(), nullptr); folder != nullptr) {
        const std::string real = folder;
        std::free(folder);
        for (const char* system : {"/dev", "/proc", "/sys"}) {
            if (real == system || real.starts_with(std::string(system) + "/")) {
                why = "it is in " + real + ", a folder of the system";
            }
        }
    }
    if (why.empty()) {
        return true;
    }
    SetReason(reason, "no output name is made from " + input + ": " + why);
    return false;
}

OnExisting AnsweredBySaveDialog(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? OnExisting::kReplace : OnExisting::kRefuse;
}

AtomicWriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                      OnExisting onExisting, std::string* reason) {
    const std::span<const uint8_t> pieces[] = {bytes};
    return WriteFileAtomically(path, std::span<const std::span<const uint8_t>>(pieces), onExisting,
                               reason);
}

AtomicWriteResult WriteFileAtomically(const std::string& path,
                                      std::span<const std::span<const uint8_t>> pieces,
                                      OnExisting onExisting, std::string* reason) {
    Target target;
    if (const AtomicWriteResult checked = Inspect(path, onExisting, &target, reason);
        checked != AtomicWriteResult::kOk) {
        return checked;
    }
    const std::string folder = FolderOf(target.file);
    for (const bool unnamed : {true, false}) {
        TemporaryFile temp;
        if (unnamed ? !Allowed("unnamed") || !temp.CreateUnnamed(folder)
                    : !temp.CreateNamed(folder)) {
            if (unnamed) {
                continue;
            }
            std::string text = SystemError("cannot create a file in " + folder);
            // Writing into the file itself could leave it half old, half new.
            if (target.exists) {
                text += "; " + Described(path, target) +
                        " is only ever replaced by a complete new file beside it, so it was left "
                        "as it was";
            }
            SetReason(reason, text);
            return AtomicWriteResult::kCannotCreate;
        }
        if (target.exists && !temp.TakeOwnerAndMode(target.status)) {
            SetReason(reason, SystemError("cannot give the new file the mode of " + target.file));
            return AtomicWriteResult::kWriteFailed;
        }
        if (!std::all_of(pieces.begin(), pieces.end(), [&](std::span<const uint8_t> piece) {
                return WriteAll(temp.fd(), piece);
            })) {
            SetReason(reason, SystemError("write failed"));
            return AtomicWriteResult::kWriteFailed;
        }
        if (!Allowed("sync") || ::fsync(temp.fd()) != 0) {
            SetReason(reason, SystemError("flushing to disk failed"));
            return AtomicWriteResult::kWriteFailed;
        }
        if (!temp.Name(folder)) {
            continue;  // an unnamed file that cannot be linked (no /proc): write a named one
        }
        if (!Allowed("close") || !temp.Close()) {
            SetReason(reason, SystemError("closing the file failed"));
            return AtomicWriteResult::kWriteFailed;
        }
        if (!Allowed("rename")) {
            SetReason(reason, SystemError("cannot replace " + path));
            return AtomicWriteResult::kWriteFailed;
        }
        if (onExisting == OnExisting::kReplace ? temp.Replace(target.file)
                                               : temp.PublishNew(target.file)) {
            return AtomicWriteResult::kOk;
        }
        if (errno == EEXIST) {
            SetReason(reason, Described(path, target) + " already exists");
            return AtomicWriteResult::kExists;
        }
        SetReason(reason, SystemError((onExisting == OnExisting::kReplace ? "cannot replace "
                                                                          : "cannot create ") +
                                      path));
        return AtomicWriteResult::kWriteFailed;
    }
    SetReason(reason, SystemError("cannot name a new file in " + folder));
    return AtomicWriteResult::kWriteFailed;
}

}  // namespace vellicor
