#pragma once
// Whole-file writes that never leave a half-written file behind and respect what is at the
// output path. The bytes go to a temporary file in the folder of the file the path names (a
// symbolic link is followed, and stays a link), are flushed to disk, and only then published
// under that name. A failure leaves any existing file exactly as it was; a file that is
// replaced keeps its permission bits, and its owner and group where the process may set them.
// Only a regular file (or a link to one, or a link to nothing) is ever written.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vellicor {

// Whether an existing file (a link to nothing counts) may be replaced. Without kReplace the new
// file is published so that it can never replace one, even one that appeared meanwhile.
enum class OnExisting { kRefuse, kReplace };

enum class AtomicWriteResult {
    kOk,
    kExists,        // something is at the path and replacing it was not asked for
    kCannotCreate,  // the path cannot take the file (not a regular file, read-only, folder
                    // missing or not writable ...)
    kWriteFailed,   // writing, flushing, closing or publishing failed
};

AtomicWriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                      OnExisting onExisting, std::string* reason = nullptr);
// The same for a file made of pieces written one after the other.
AtomicWriteResult WriteFileAtomically(const std::string& path,
                                      std::span<const std::span<const uint8_t>> pieces,
                                      OnExisting onExisting, std::string* reason = nullptr);

// The checks the write makes before it creates anything, so that a caller can refuse a path
// before doing the work that would go into it: what is at the path, and whether its folder
// exists and takes new files. kOk, kExists or kCannotCreate. The write checks again, and
// publishing decides for good.
AtomicWriteResult CheckOutputFile(const std::string& path, OnExisting onExisting,
                                  std::string* reason = nullptr);

// One output of a run, with what it is ("the profile", "the report") for the causes.
struct OutputPathUse {
    std::string path;
    std::string role;
};

// The one set of rules every output of a run passes before any work is done for it: no two
// outputs are the same file, no output is one of the run's inputs (not even when replacing is
// allowed: the input would be lost while it is being read), and each passes CheckOutputFile.
// kOk, kExists or kCannotCreate, with the cause and the index of the output refused. Empty
// inputs are left out.
AtomicWriteResult CheckOutputPaths(std::span<const OutputPathUse> outputs,
                                   std::span<const std::string> inputs, OnExisting onExisting,
                                   std::string* reason = nullptr, size_t* refused = nullptr);

// Whether an output may be named after `input` and put beside it: only after a regular file
// outside the system's folders, so that a name made from /dev/stdin never lands in /dev.
bool MayNameOutputBeside(const std::string& input, std::string* reason = nullptr);

// What a save dialog that asks before replacing a file has been answered for: a file that
// exists when the dialog returns may be replaced. A link to nothing was not asked about, and
// a file that appears later is refused.
OnExisting AnsweredBySaveDialog(const std::string& path);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of a write in progress before the
// program stops as the signal would have stopped it. A signal that is ignored stays ignored.
void InstallTemporaryFileCleanup();

}  // namespace vellicor
