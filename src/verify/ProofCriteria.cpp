// A criteria file is text, one statement a line; blank lines and lines starting with '#' are
// left out:
//
//   name: ISO 12647-7:2016 contract proof
//   source: ISO 12647-7:2016, Table 3
//   criterion: Paper white | paper | dE00 | each | 3.0
//   criterion: Named | cmyk 100 0 0 0, 0 100 0 0 | dE00 | max | 2.5
//   criterion: By id | id 12, 13 | dL | mean | 1
//
// A criterion names what it is called, which patches (paper, solids, primaries, overprints,
// greys, all, or cmyk / id followed by a list separated by commas), the metric (dE00, dEab,
// dHab, dCh, dL), the statistic (each, mean, max, p95) and the limit a passing proof stays
// within.

#include "verify/ProofCriteria.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace vellicor {
namespace {

template <typename T>
struct Word {
    T value;
    std::string_view word;
};

constexpr std::array<Word<PatchGroup>, 8> kGroups = {{
    {PatchGroup::kPaper, "paper"},
    {PatchGroup::kSolids, "solids"},
    {PatchGroup::kPrimaries, "primaries"},
    {PatchGroup::kOverprints, "overprints"},
    {PatchGroup::kGreys, "greys"},
    {PatchGroup::kAll, "all"},
    {PatchGroup::kCmyk, "cmyk"},
    {PatchGroup::kIds, "id"},
}};
constexpr std::array<Word<ProofMetric>, 5> kMetrics = {{
    {ProofMetric::kDeltaE00, "dE00"},
    {ProofMetric::kDeltaEab, "dEab"},
    {ProofMetric::kDeltaHab, "dHab"},
    {ProofMetric::kDeltaCh, "dCh"},
    {ProofMetric::kDeltaL, "dL"},
}};
constexpr std::array<Word<ProofStatistic>, 4> kStatistics = {{
    {ProofStatistic::kEach, "each"},
    {ProofStatistic::kMean, "mean"},
    {ProofStatistic::kMax, "max"},
    {ProofStatistic::kP95, "p95"},
}};

template <typename T, size_t N>
std::string_view WordOf(const std::array<Word<T>, N>& table, T value) {
    for (const Word<T>& w : table) {
        if (w.value == value) {
            return w.word;
        }
    }
    return "?";
}

template <typename T, size_t N>
std::optional<T> ValueOf(const std::array<Word<T>, N>& table, std::string_view word) {
    for (const Word<T>& w : table) {
        if (w.word == word) {
            return w.value;
        }
    }
    return std::nullopt;
}

template <typename T, size_t N>
std::string WordList(const std::array<Word<T>, N>& table) {
    std::string list;
    for (size_t i = 0; i < N; ++i) {
        list += (i == 0 ? "" : (i + 1 == N ? " or " : ", ")) + std::string(table[i].word);
    }
    return list;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.push_back(Trimmed(text.substr(0, at)));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// A number written with '.' whatever the locale, nothing after it.
std::optional<double> Number(std::string_view text) {
    if (text.empty() || text.size() > 32) {
        return std::nullopt;
    }
    const std::string copy(text);
    if (copy.find_first_not_of("0123456789.+-eE") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (errno != 0 || end != copy.c_str() + copy.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

bool Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) >= 0x20 || c == '\t') && c != 0x7F;
    });
}

struct Parser {
    CriteriaSet set;
    Failure* report = nullptr;
    int32_t line = 0;

    int32_t Refuse(const std::string& reason) {
        return Fail(report, kDataFileInvalid, reason, line);
    }

    int32_t Patches(std::string_view text, ProofCriterion* c) {
        const size_t blank = std::min(text.find(' '), text.size());
        const std::string_view head = text.substr(0, blank);
        const std::optional<PatchGroup> group = ValueOf(kGroups, head);
        if (!group) {
            return Refuse("unknown patches '" + std::string(head) + "': " + WordList(kGroups));
        }
        c->patches = *group;
        const std::string_view rest = Trimmed(text.substr(blank));
        if (*group != PatchGroup::kCmyk && *group != PatchGroup::kIds) {
            return rest.empty() ? 0 : Refuse("'" + std::string(head) + "' takes no list");
        }
        if (rest.empty()) {
            return Refuse("'" + std::string(head) + "' needs a list separated by commas");
        }
        const std::vector<std::string_view> items = Split(rest, ',');
        if (items.size() > kCriteriaMaxNamedPatches) {
            return Refuse("more than " + std::to_string(kCriteriaMaxNamedPatches) +
                          " patches named");
        }
        for (const std::string_view item : items) {
            if (*group == PatchGroup::kIds) {
                if (item.empty() || item.find(' ') != std::string_view::npos) {
                    return Refuse("an id must be one word: '" + std::string(item) + "'");
                }
                c->ids.emplace_back(item);
                continue;
            }
            std::array<double, 4> cmyk{};
            size_t count = 0;
            for (const std::string_view value : Split(item, ' ')) {
                if (value.empty()) {
                    continue;
                }
                const std::optional<double> v = Number(value);
                if (count >= 4 || !v || *v < 0 || *v > 100) {
                    return Refuse("a CMYK must be four percentages from 0 to 100: '" +
                                  std::string(item) + "'");
                }
                cmyk[count++] = *v;
            }
            if (count != 4) {
                return Refuse("a CMYK must be four percentages from 0 to 100: '" +
                              std::string(item) + "'");
            }
            c->cmyk.push_back(cmyk);
        }
        return 0;
    }

    int32_t Criterion(std::string_view text) {
        const std::vector<std::string_view> fields = Split(text, '|');
        if (fields.size() != 5) {
            return Refuse(
                "a criterion has five fields separated by '|' (name | patches | "
                "metric | statistic | limit), this one " +
                std::to_string(fields.size()));
        }
        ProofCriterion c;
        c.line = line;
        if (fields[0].empty()) {
            return Refuse("a criterion needs a name");
        }
        c.name = std::string(fields[0]);
        if (const int32_t refused = Patches(fields[1], &c); refused != 0) {
            return refused;
        }
        const std::optional<ProofMetric> metric = ValueOf(kMetrics, fields[2]);
        if (!metric) {
            return Refuse("unknown metric '" + std::string(fields[2]) + "': " + WordList(kMetrics));
        }
        c.metric = *metric;
        const std::optional<ProofStatistic> statistic = ValueOf(kStatistics, fields[3]);
        if (!statistic) {
            return Refuse("unknown statistic '" + std::string(fields[3]) +
                          "': " + WordList(kStatistics));
        }
        c.statistic = *statistic;
        const std::optional<double> limit = Number(fields[4]);
        if (!limit || *limit <= 0 || *limit > kCriteriaMaxLimit) {
            return Refuse("the limit must be a number above 0 and at most 100, not '" +
                          std::string(fields[4]) + "'");
        }
        c.limit = *limit;
        if (set.criteria.size() >= kCriteriaMaxCount) {
            return Refuse("more than " + std::to_string(kCriteriaMaxCount) + " criteria");
        }
        set.criteria.push_back(std::move(c));
        return 0;
    }

    int32_t Statement(std::string_view text) {
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);  // a file saved with DOS line ends
        }
        if (text.size() > kCriteriaMaxLine) {
            return Refuse("line longer than " + std::to_string(kCriteriaMaxLine) + " characters");
        }
        if (!Printable(text)) {
            return Refuse("control characters in the line");
        }
        const std::string_view content = Trimmed(text);
        if (content.empty() || content.front() == '#') {
            return 0;
        }
        const size_t colon = content.find(':');
        const std::string_view key = Trimmed(content.substr(0, colon));
        if (colon == std::string_view::npos) {
            return Refuse("expected 'name:', 'source:' or 'criterion:'");
        }
        const std::string_view value = Trimmed(content.substr(colon + 1));
        if (key == "criterion") {
            return Criterion(value);
        }
        std::string* field = key == "name" ? &set.name : key == "source" ? &set.source : nullptr;
        if (field == nullptr) {
            return Refuse("unknown statement '" + std::string(key) +
                          "': expected name, source or criterion");
        }
        if (!field->empty()) {
            return Refuse("a second '" + std::string(key) + "'");
        }
        if (value.empty()) {
            return Refuse("'" + std::string(key) + "' needs a text");
        }
        *field = std::string(value);
        return 0;
    }
};

std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share";
}

}  // namespace

std::string_view PatchGroupWord(PatchGroup group) {
    return WordOf(kGroups, group);
}

std::string_view MetricWord(ProofMetric metric) {
    return WordOf(kMetrics, metric);
}

std::string_view StatisticWord(ProofStatistic statistic) {
    return WordOf(kStatistics, statistic);
}

std::string PatchesText(const ProofCriterion& criterion) {
    std::string text(PatchGroupWord(criterion.patches));
    if (criterion.patches == PatchGroup::kIds) {
        for (size_t i = 0; i < criterion.ids.size(); ++i) {
            text += (i == 0 ? " " : ", ") + criterion.ids[i];
        }
    } else if (criterion.patches == PatchGroup::kCmyk) {
        for (size_t i = 0; i < criterion.cmyk.size(); ++i) {
            char buffer[64];
            const auto& v = criterion.cmyk[i];
            std::snprintf(buffer, sizeof buffer, "%sC %g M %g Y %g K %g", i == 0 ? " " : ", ", v[0],
                          v[1], v[2], v[3]);
            text += buffer;
        }
    }
    return text;
}

int32_t ParseCriteriaSet(std::string_view text, CriteriaSet* set, Failure* report) {
    Parser parser;
    parser.report = report;
    if (text.size() > kCriteriaMaxBytes) {
        return parser.Refuse("larger than any criteria file (" + std::to_string(kCriteriaMaxBytes) +
                             " bytes)");
    }
    if (text.find('\0') != std::string_view::npos) {
        return parser.Refuse("not a text file");
    }
    while (!text.empty()) {
        ++parser.line;
        const size_t end = std::min(text.find('\n'), text.size());
        if (const int32_t refused = parser.Statement(text.substr(0, end)); refused != 0) {
            return refused;
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    parser.line = 0;
    if (parser.set.name.empty()) {
        return parser.Refuse("the set has no 'name:'");
    }
    if (parser.set.criteria.empty()) {
        return parser.Refuse("the set has no criterion");
    }
    *set = std::move(parser.set);
    return 0;
}

int32_t ReadCriteriaFile(const std::string& path, CriteriaSet* set, Failure* report) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail(report, kDataFileCannotOpen, path + ": " + std::strerror(errno));
    }
    std::string text(kCriteriaMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        return Fail(report, kDataFileCannotOpen, path + ": cannot be read");
    }
    text.resize(static_cast<size_t>(in.gcount()));
    const int32_t status = ParseCriteriaSet(text, set, report);
    if (status != 0 && report != nullptr) {
        report->reason = path + (report->line > 0 ? ":" + std::to_string(report->line) : "") +
                         ": " + report->reason;
    }
    return status;
}

std::string UserCriteriaFolder() {
    return DataHome() + "/vellicor/criteria";
}

int32_t FindCriteriaSet(const std::string& nameOrPath, CriteriaSet* set, Failure* report) {
    for (const ShippedCriteria& shipped : ShippedCriteriaSets()) {
        if (shipped.id == nameOrPath) {
            const int32_t status = ParseCriteriaSet(shipped.text, set, report);
            if (status != 0 && report != nullptr) {
                report->reason = "shipped set " + nameOrPath + ": " + report->reason;
            }
            return status;
        }
    }
    const bool bareName = !nameOrPath.empty() && nameOrPath.find('/') == std::string::npos &&
                          nameOrPath.find('.') == std::string::npos;
    if (bareName) {
        const std::string own = UserCriteriaFolder() + "/" + nameOrPath + ".criteria";
        if (std::ifstream(own).good()) {
            return ReadCriteriaFile(own, set, report);
        }
        if (!std::ifstream(nameOrPath).good()) {
            std::string known;
            for (const ShippedCriteria& shipped : ShippedCriteriaSets()) {
                known += (known.empty() ? "" : ", ") + std::string(shipped.id);
            }
            return Fail(report, kDataFileCannotOpen,
                        "no criteria set '" + nameOrPath + "': the shipped sets are " + known +
                            ", a user's own go in " + UserCriteriaFolder());
        }
    }
    return ReadCriteriaFile(nameOrPath, set, report);
}

}  // namespace vellicor
