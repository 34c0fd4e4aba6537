// One line per entry, fields separated by tabs, the texts escaped (%XX) so that none holds a
// tab, a line end or a separator of the figures:
//
//   V1 <time> <target> <printer> <criteria set> PASS|FAIL <mean> <max> <figures> <checksum>
//
// figures: name=value:limit:P|F;... The checksum (FNV-1a, 8 hex digits) covers everything
// before it, so a line cut short or spliced by hand is never taken for an entry.

#include "verify/ProofHistory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace vellicor {
namespace {

constexpr std::string_view kVersion = "V1";
constexpr size_t kFields = 10;

std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share";
}

bool Escaped(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '%' || c == ';' || c == '=' || c == ':';
}

std::string Escape(const std::string& text) {
    std::string out;
    for (const char ch : text.substr(0, kHistoryMaxText)) {
        const auto c = static_cast<unsigned char>(ch);
        if (Escaped(c)) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const std::string hex(text.substr(i + 1, 2));
        if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(std::strtol(hex.c_str(), nullptr, 16)));
        i += 2;
    }
    return out;
}

uint32_t Checksum(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::isfinite(v) ? v : 0.0);
    return text;
}

std::optional<double> ParseNumber(std::string_view text) {
    const std::string copy(text);
    if (copy.empty() || copy.size() > 24 ||
        copy.find_first_not_of("0123456789.-") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

std::string Line(const HistoryEntry& e) {
    std::string figures;
    for (const HistoryFigure& f : e.figures) {
        figures += (figures.empty() ? "" : ";") + Escape(f.name) + "=" + Number(f.value) + ":" +
                   Number(f.limit) + ":" + (f.passed ? "P" : "F");
    }
    std::string line = std::string(kVersion) + "\t" + std::to_string(static_cast<int64_t>(e.when)) +
                       "\t" + Escape(e.target) + "\t" + Escape(e.printer) + "\t" +
                       Escape(e.criteria) + "\t" + (e.passed ? "PASS" : "FAIL") + "\t" +
                       Number(e.mean) + "\t" + Number(e.max) + "\t" + figures;
    char sum[16];
    std::snprintf(sum, sizeof sum, "\t%08x", Checksum(line));
    return line + sum + "\n";
}

std::optional<HistoryEntry> Parse(std::string_view line) {
    if (line.size() > kHistoryMaxLine) {
        return std::nullopt;
    }
    const size_t lastTab = line.rfind('\t');
    if (lastTab == std::string_view::npos) {
        return std::nullopt;
    }
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", Checksum(line.substr(0, lastTab)));
    if (line.substr(lastTab + 1) != sum) {
        return std::nullopt;
    }
    const std::vector<std::string_view> f = Split(line, '\t');
    if (f.size() != kFields || f[0] != kVersion || (f[5] != "PASS" && f[5] != "FAIL")) {
        return std::nullopt;
    }
    HistoryEntry e;
    const std::optional<double> when = ParseNumber(f[1]);
    const auto target = Unescape(f[2]);
    const auto printer = Unescape(f[3]);
    const auto criteria = Unescape(f[4]);
    const std::optional<double> mean = ParseNumber(f[6]);
    const std::optional<double> max = ParseNumber(f[7]);
    if (!when || !target || !printer || !criteria || !mean || !max) {
        return std::nullopt;
    }
    e.when = static_cast<std::time_t>(*when);
    e.target = *target;
    e.printer = *printer;
    e.criteria = *criteria;
    e.passed = f[5] == "PASS";
    e.mean = *mean;
    e.max = *max;
    if (!f[8].empty()) {
        for (const std::string_view item : Split(f[8], ';')) {
            const size_t eq = item.find('=');
            if (eq == std::string_view::npos) {
                return std::nullopt;
            }
            const std::vector<std::string_view> parts = Split(item.substr(eq + 1), ':');
            const auto name = Unescape(item.substr(0, eq));
            if (parts.size() != 3 || !name || (parts[2] != "P" && parts[2] != "F")) {
                return std::nullopt;
            }
            const std::optional<double> value = ParseNumber(parts[0]);
            const std::optional<double> limit = ParseNumber(parts[1]);
            if (!value || !limit) {
                return std::nullopt;
            }
            e.figures.push_back({*name, *value, *limit, parts[2] == "P"});
        }
    }
    return e;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}

}  // namespace

std::string HistoryPath() {
    return DataHome() + "/vellicor/verify-history.txt";
}

HistoryEntry HistoryEntryOf(const ProofVerification& verification, std::time_t when,
                            const std::string& target, const std::string& printer) {
    HistoryEntry e;
    e.when = when;
    e.target = target;
    e.printer = printer;
    e.criteria = verification.setName;
    e.passed = verification.passed;
    e.mean = verification.deltaE00.mean;
    e.max = verification.deltaE00.max;
    for (const CriterionResult& r : verification.results) {
        e.figures.push_back({r.criterion.name, r.value, r.criterion.limit, r.passed});
    }
    return e;
}

int32_t AppendHistory(const std::string& path, const HistoryEntry& entry, Failure* failure) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            return Fail(failure, kDataFileCannotOpen, folder.string() + ": " + error.message());
        }
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return Fail(failure, kDataFileCannotOpen, path + ": " + std::strerror(errno));
    }
    std::string reason;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        reason = path + ": not a regular file";
    }
    // Other verifications append to the same file: one at a time, so that lines never mix.
    while (ok && ::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            reason = path + ": cannot be locked: " + std::strerror(errno);
            ok = false;
        }
    }
    std::string line = Line(entry);
    if (ok && ::fstat(fd, &st) == 0 && st.st_size > 0) {
        // A line a killed run left unfinished stays as it is; the new one starts on a line of
        // its own.
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') {
            line.insert(line.begin(), '\n');
        }
    }
    if (ok && (!WriteAll(fd, line) || ::fsync(fd) != 0)) {
        reason = path + ": " + std::strerror(errno);
        ok = false;
    }
    ::close(fd);
    return ok ? kOk : Fail(failure, kDataFileCannotOpen, std::move(reason));
}

int32_t ReadHistory(const std::string& path, std::vector<HistoryEntry>* entries, int32_t* skipped,
                    Failure* failure) {
    entries->clear();
    *skipped = 0;
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) {
        return 0;
    }
    const uintmax_t bytes = std::filesystem::file_size(path, error);
    if (!error && bytes > kHistoryMaxBytes) {
        return Fail(
            failure, kDataFileCannotOpen,
            path + ": larger than any history (" + std::to_string(kHistoryMaxBytes) + " bytes)");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail(failure, kDataFileCannotOpen, path + ": cannot be opened");
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        // getline drops the line end: a last line without one was not finished.
        const bool finished = !in.eof();
        std::optional<HistoryEntry> e = finished ? Parse(line) : std::nullopt;
        if (e) {
            entries->push_back(std::move(*e));
        } else {
            ++*skipped;
        }
    }
    if (in.bad()) {
        return Fail(failure, kDataFileCannotOpen, path + ": cannot be read");
    }
    return 0;
}

std::vector<HistoryEntry> EntriesOf(const std::vector<HistoryEntry>& entries,
                                    const std::string& target, const std::string& printer) {
    std::vector<HistoryEntry> of;
    for (const HistoryEntry& e : entries) {
        if (e.target == target && e.printer == printer) {
            of.push_back(e);
        }
    }
    return of;
}

}  // namespace vellicor
