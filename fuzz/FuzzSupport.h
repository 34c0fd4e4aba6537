#pragma once
// What the harnesses share: a private scratch folder for the files they read and write, and a
// check that turns a broken promise into a crash the fuzzer keeps as an artifact.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

namespace vellicor::fuzz {

// Stops the run with a message when an input breaks what the program promises: libFuzzer saves
// the input that did it.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "broken promise: %s (%s) at %s:%d\n", what, #condition, __FILE__, \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// A fresh folder for one harness process, removed when the process ends. Memory-backed when
// the machine has /dev/shm: the writers flush every file to disk, and a disk would make that
// the slowest part of every run.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        if (const char* chosen = std::getenv("VELLICOR_FUZZ_TMPDIR")) {
            base = chosen;
        } else if (::access("/dev/shm", W_OK) == 0) {
            base = "/dev/shm";
        }
        std::string pattern = (base / "vellicor-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("cannot create the scratch folder");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline void WriteInput(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "the scratch folder takes the input");
}

inline bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace vellicor::fuzz
