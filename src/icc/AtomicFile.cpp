#include "icc/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vellicor {
namespace {

AtomicWriteFault gFault = nullptr;

bool Allowed(const char* step) {
    return gFault == nullptr || gFault(step);
}

void SetReason(std::string* reason, const std::string& text) {
    if (reason != nullptr) {
        *reason = text;
    }
}

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Owns the temporary file until it has been renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) : name_(target + ".XXXXXX") {
        std::vector<char> buffer(name_.begin(), name_.end());
        buffer.push_back('\0');
        fd_ = ::mkstemp(buffer.data());
        if (fd_ >= 0) {
            name_.assign(buffer.data());
            // mkstemp creates 0600; a profile should get the usual permissions.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_, 0666 & ~mask);
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!renamed_) {
            ::unlink(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void MarkRenamed() { renamed_ = true; }

  private:
    std::string name_;
    int fd_ = -1;
    bool renamed_ = false;
};

}  // namespace

void SetAtomicWriteFault(AtomicWriteFault fault) {
    gFault = fault;
}

AtomicWriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                      std::string* reason) {
    if (path.empty()) {
        SetReason(reason, "no output path");
        return AtomicWriteResult::kCannotCreate;
    }
    TemporaryFile temp(path);
    if (!temp.valid()) {
        SetReason(reason, SystemError(("cannot create a file beside " + path).c_str()));
        return AtomicWriteResult::kCannotCreate;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        if (!Allowed("write")) {
            errno = ENOSPC;
            SetReason(reason, SystemError("write failed"));
            return AtomicWriteResult::kWriteFailed;
        }
        const ssize_t n = ::write(temp.fd(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetReason(reason, SystemError("write failed"));
            return AtomicWriteResult::kWriteFailed;
        }
        written += static_cast<size_t>(n);
    }
    if (!Allowed("sync") || ::fsync(temp.fd()) != 0) {
        SetReason(reason, SystemError("flushing to disk failed"));
        return AtomicWriteResult::kWriteFailed;
    }
    if (!Allowed("close") || !temp.Close()) {
        SetReason(reason, SystemError("closing the file failed"));
        return AtomicWriteResult::kWriteFailed;
    }
    if (!Allowed("rename") || ::rename(temp.name().c_str(), path.c_str()) != 0) {
        SetReason(reason, SystemError(("cannot replace " + path).c_str()));
        return AtomicWriteResult::kWriteFailed;
    }
    temp.MarkRenamed();
    return AtomicWriteResult::kOk;
}

}  // namespace vellicor
