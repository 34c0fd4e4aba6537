#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go to a
// temporary file in the destination folder, are flushed to disk, and only then
// renamed over the target. A failure leaves any existing file exactly as it was.

#include <cstdint>
#include <span>
#include <string>

namespace vellicor {

enum class AtomicWriteResult {
    kOk,
    kCannotCreate,  // the temporary file could not be created (folder missing, read-only ...)
    kWriteFailed,   // writing, flushing, closing or renaming failed
};

AtomicWriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                      std::string* reason = nullptr);

// Test seam: when set, called before each step ("write", "sync", "close", "rename");
// returning false makes that step fail as if the system had refused it.
using AtomicWriteFault = bool (*)(const char* step);
void SetAtomicWriteFault(AtomicWriteFault fault);

}  // namespace vellicor
