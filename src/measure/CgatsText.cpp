#include "measure/CgatsText.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vellicor {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char kEndOfFileMark = '\x1A';
// The parser decides from this many bytes whether a text is CGATS at all.
constexpr size_t kFirstLineWindow = 132;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters the parser builds names and numbers from; anything else outside quotes and
// comments separates them or is an error.
bool IsTokenChar(unsigned char c) {
    return c > 32 && c < 127 && c != '#' && c != '"' && c != '\'';
}

// [+-]? (D+ (S D*)? | S D+) ([eE] [+-]? D+)?, S being `separator`.
bool IsNumber(std::string_view t, char separator) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
    }
    const size_t integerStart = i;
    while (i < t.size() && IsDigit(t[i])) {
        ++i;
    }
    const bool integerDigits = i > integerStart;
    bool fractionDigits = false;
    if (i < t.size() && t[i] == separator) {
        ++i;
        const size_t fractionStart = i;
        while (i < t.size() && IsDigit(t[i])) {
            ++i;
        }
        fractionDigits = i > fractionStart;
    }
    if (!integerDigits && !fractionDigits) {
        return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        const size_t exponentStart = i;
        while (i < t.size() && IsDigit(t[i])) {
            ++i;
        }
        if (i == exponentStart) {
            return false;
        }
    }
    return i == t.size();
}

// [-]? D+, which the parser reads whole as a number.
bool IsInteger(std::string_view t) {
    if (t.starts_with('-')) {
        t.remove_prefix(1);
    }
    return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit);
}

std::string Quoted(std::string_view token) {
    constexpr size_t kShown = 40;
    std::string shown(token.substr(0, kShown));
    if (token.size() > kShown) {
        shown += "...";
    }
    return "'" + shown + "'";
}

std::string Hex(unsigned char c) {
    std::array<char, 8> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "0x%02X", c);
    return buffer.data();
}

class TextScanner {
  public:
    TextScanner(std::string_view text, PreparedCgatsText* out, Failure* problem)
        : text_(text), out_(out), problem_(problem) {}

    bool Run() {
        size_t pos = 0;
        if (words_ == 1) {
            // A first line of one word is the file's type; the parser reads it up to a tab.
            while (pos < text_.size() && (text_[pos] == ' ' || text_[pos] == '\t')) {
                ++pos;
            }
            const size_t start = pos;
            while (pos < text_.size() && text_[pos] != '\r' && text_[pos] != '\n' &&
                   text_[pos] != '\t') {
                ++pos;
            }
            std::string_view type = text_.substr(start, pos - start);
            while (!type.empty() && type.back() == ' ') {
                type.remove_suffix(1);
            }
            out_->sheetType = std::string(type);
        }
        while (pos < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos]);
            if (c == ' ' || c == '\t') {
                ++pos;
            } else if (c == '\r' || c == '\n') {
                ++pos;
                if (c == '\r' && pos < text_.size() && text_[pos] == '\n') {
                    ++pos;
                }
                if (!EndLine()) {
                    return false;
                }
            } else if (c == '#') {
                while (pos < text_.size() && text_[pos] != '\r' && text_[pos] != '\n') {
                    ++pos;
                }
            } else if (c == '"' || c == '\'') {
                const size_t start = pos + 1;
                size_t end = start;
                while (end < text_.size() && text_[end] != static_cast<char>(c) &&
                       text_[end] != '\r' && text_[end] != '\n') {
                    ++end;
                }
                if (end >= text_.size() || text_[end] != static_cast<char>(c)) {
                    return Fail("a quotation is not closed on the line that opens it");
                }
                if (!Token(text_.substr(start, end - start), true, start)) {
                    return false;
                }
                pos = end + 1;
            } else if (IsTokenChar(c)) {
                const size_t start = pos;
                while (pos < text_.size() && IsTokenChar(static_cast<unsigned char>(text_[pos]))) {
                    ++pos;
                }
                if (!Token(text_.substr(start, pos - start), false, start)) {
                    return false;
                }
            } else {
                return Fail("the character " + Hex(c) +
                            " stands outside quotes, where only plain ASCII is read");
            }
        }
        return Finish();
    }

    void SetFirstLineWords(int32_t words) { words_ = words; }

  private:
    enum class State { kHeader, kFormat, kData };
    enum class Pending { kNone, kFields, kSets };

    bool Token(std::string_view token, bool quoted, size_t offset) {
        if (token.size() > kCgatsMaxTokenBytes) {
            return Fail("a value or name longer than " + std::to_string(kCgatsMaxTokenBytes) +
                        " characters");
        }
        switch (state_) {
            case State::kHeader:
                return HeaderToken(token, quoted);
            case State::kFormat:
                return FormatToken(token, quoted);
            case State::kData:
                return DataToken(token, quoted, offset);
        }
        return true;
    }

    bool HeaderToken(std::string_view token, bool quoted) {
        if (++headerTokens_ > kCgatsMaxHeaderTokens) {
            return Fail("more than " + std::to_string(kCgatsMaxHeaderTokens) +
                        " keywords and values outside the data");
        }
        if (pending_ != Pending::kNone) {
            return CountValue(token);
        }
        if (quoted) {
            return true;
        }
        if (EqualsNoCase(token, ".INCLUDE") || EqualsNoCase(token, "$INCLUDE")) {
            return Fail("the file asks to include another file (" + std::string(token) +
                        "), which is never read");
        }
        if (EqualsNoCase(token, "BEGIN_DATA_FORMAT")) {
            state_ = State::kFormat;
        } else if (EqualsNoCase(token, "BEGIN_DATA")) {
            return StartData();
        } else if (EqualsNoCase(token, "NUMBER_OF_FIELDS")) {
            pending_ = Pending::kFields;
        } else if (EqualsNoCase(token, "NUMBER_OF_SETS")) {
            pending_ = Pending::kSets;
        }
        return true;
    }

    bool FormatToken(std::string_view token, bool quoted) {
        if (quoted) {
            return true;
        }
        if (EqualsNoCase(token, "END_DATA_FORMAT")) {
            state_ = State::kHeader;
        } else if (EqualsNoCase(token, "BEGIN_DATA")) {
            return StartData();
        } else if (EqualsNoCase(token, "LABEL") || token.front() == '$') {
            // The parser would search every table's keywords for each patch's value of such
            // a field: a cost that grows with the square of the file.
            return Fail("the field " + std::string(token) +
                        " refers to other tables, which is not read");
        }
        return true;
    }

    bool DataToken(std::string_view token, bool quoted, size_t offset) {
        if (!quoted && EqualsNoCase(token, "END_DATA")) {
            state_ = State::kHeader;
            fields_ = 0;
            sets_ = 0;
            return true;
        }
        CgatsDataSection& section = out_->sections.back();
        if (section.fields > 0 && dataTokens_ % section.fields == 0 &&
            section.setLines.size() < static_cast<size_t>(section.sets)) {
            section.setLines.push_back(line_);
        }
        ++dataTokens_;
        if (quoted) {
            return true;
        }
        const bool point = token.find('.') != std::string_view::npos;
        const bool comma = token.find(',') != std::string_view::npos;
        if (point && IsNumber(token, '.')) {
            if (pointLine_ == 0) {
                pointLine_ = line_;
            }
            return true;
        }
        if (comma && IsNumber(token, ',')) {
            if (commaLine_ == 0) {
                commaLine_ = line_;
            }
            edits_.push_back({offset + token.find(','), 1, "."});
            return true;
        }
        if (IsInteger(token)) {
            return true;
        }
        // Anything else the parser reads as a number as far as it goes and starts a new value
        // after it ("1.5x" would become two values and shift every field after them), or, in
        // LittleCMS 2.14, glues to the name it read before ("1A" after BEGIN_DATA becomes
        // "BEGIN_DATA1A"). Quoted, it is read whole, and a field that needs a number refuses it
        // by its own name.
        edits_.push_back({offset, token.size(), "\"" + std::string(token) + "\""});
        return true;
    }

    bool CountValue(std::string_view token) {
        const Pending pending = pending_;
        pending_ = Pending::kNone;
        const char* name = pending == Pending::kFields ? "NUMBER_OF_FIELDS" : "NUMBER_OF_SETS";
        const bool digits =
            !token.empty() && token.size() <= 9 && std::all_of(token.begin(), token.end(), IsDigit);
        if (!digits) {
            return Fail(std::string(name) + " is followed by " +
                        (token.empty() ? std::string("nothing") : Quoted(token)) +
                        ", not a whole number");
        }
        const int32_t value = std::stoi(std::string(token));
        const int32_t limit = pending == Pending::kFields ? kCgatsMaxFields : kCgatsMaxSets;
        if (value == 0 || value > limit) {
            return Fail(std::string(name) + " " + std::to_string(value) + " outside 1.." +
                        std::to_string(limit) +
                        (value > limit ? ", the most a table read here may have" : ""));
        }
        (pending == Pending::kFields ? fields_ : sets_) = value;
        return true;
    }

    bool StartData() {
        if (static_cast<int32_t>(out_->sections.size()) >= kCgatsMaxTables) {
            return Fail("more than " + std::to_string(kCgatsMaxTables) + " tables");
        }
        if (int64_t{fields_} * sets_ > kCgatsMaxCells) {
            return Fail("a table of " + std::to_string(fields_) + " fields and " +
                        std::to_string(sets_) + " sets, more than " +
                        std::to_string(kCgatsMaxCells) + " values");
        }
        CgatsDataSection section;
        section.fields = fields_;
        section.sets = sets_;
        out_->sections.push_back(std::move(section));
        state_ = State::kData;
        dataTokens_ = 0;
        return true;
    }

    bool EndLine() {
        if (pending_ != Pending::kNone && !CountValue({})) {
            return false;
        }
        ++line_;
        return true;
    }

    bool Finish() {
        if (pending_ != Pending::kNone && !CountValue({})) {
            return false;
        }
        if (commaLine_ != 0 && pointLine_ != 0) {
            problem_->line = std::max(commaLine_, pointLine_);
            problem_->reason = "the data writes decimals with ',' (line " +
                               std::to_string(commaLine_) + ") and with '.' (line " +
                               std::to_string(pointLine_) + ")";
            return false;
        }
        std::string& text = out_->text;
        text.clear();
        text.reserve(text_.size() + edits_.size() * 2);
        size_t copied = 0;
        for (const Edit& edit : edits_) {
            text.append(text_.substr(copied, edit.offset - copied));
            text.append(edit.replacement);
            copied = edit.offset + edit.length;
        }
        text.append(text_.substr(copied));
        out_->decimalComma = commaLine_ != 0;
        return true;
    }

    bool Fail(std::string reason) {
        problem_->line = line_;
        problem_->reason = std::move(reason);
        return false;
    }

    std::string_view text_;
    PreparedCgatsText* out_;
    Failure* problem_;
    int32_t words_ = 1;
    int32_t line_ = 1;
    State state_ = State::kHeader;
    Pending pending_ = Pending::kNone;
    int32_t fields_ = 0;
    int32_t sets_ = 0;
    int32_t headerTokens_ = 0;
    int64_t dataTokens_ = 0;
    int32_t commaLine_ = 0;
    int32_t pointLine_ = 0;
    struct Edit {
        size_t offset;
        size_t length;
        std::string replacement;
    };
    std::vector<Edit> edits_;  // in the order of the text
};

// Counts the first line's words the way the parser decides whether a text is CGATS, which
// it otherwise refuses without a word: one word is the file's type, two are a keyword and its
// value. Returns 0 with the cause in `reason` where the parser would refuse.
int32_t FirstLineWords(std::string_view text, std::string* reason) {
    const size_t n = std::min(text.size(), kFirstLineWindow);
    int32_t words = 1;
    bool space = false;
    bool quote = false;
    for (size_t i = 1; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\n':
            case '\r':
                if (quote) {
                    *reason = "the first line opens a quotation it does not close";
                    return 0;
                }
                if (words > 2) {
                    *reason = "the first line holds " + std::to_string(words) +
                              " words where a CGATS file names its type (CGATS.17, CTI3 ...)";
                    return 0;
                }
                return words;
            case '\t':
            case ' ':
                if (!quote && !space) {
                    space = true;
                }
                break;
            case '"':
                quote = !quote;
                break;
            default:
                if (c < 32 || c > 127) {
                    *reason = "the first line holds the character " + Hex(c) +
                              ", where a CGATS file names its type in plain ASCII";
                    return 0;
                }
                if (space) {
                    ++words;
                }
                space = false;
                break;
        }
    }
    *reason = "the first line is longer than " + std::to_string(kFirstLineWindow - 1) +
              " characters, where a CGATS file names its type";
    return 0;
}

bool Prepare(std::string_view bytes, PreparedCgatsText* prepared, Failure* problem) {
    PreparedCgatsText out;
    std::string_view text = bytes;
    if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    }
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        problem->reason = "UTF-16 text; a CGATS file is ASCII or UTF-8";
        return false;
    }
    // An old end-of-file mark ends the text for the parser, and so for every check here.
    text = text.substr(0, text.find(kEndOfFileMark));
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        problem->line = static_cast<int32_t>(
            1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
        problem->reason = "a NUL byte: not a text file";
        return false;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        problem->reason = "the file is empty";
        return false;
    }
    const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
    const size_t firstWord = first.find_first_not_of(" \t");
    if (firstWord != std::string_view::npos && first[firstWord] == '%' &&
        first.find("VARNO") != std::string_view::npos) {
        problem->line = 1;
        problem->reason = "a measurement data file of this program, not a CGATS file";
        return false;
    }
    if (text.size() < 10) {
        problem->reason = "too short to be a CGATS file";
        return false;
    }
    const int32_t words = FirstLineWords(text, &problem->reason);
    if (words == 0) {
        problem->line = 1;
        return false;
    }
    TextScanner scanner(text, &out, problem);
    scanner.SetFirstLineWords(words);
    if (!scanner.Run()) {
        return false;
    }
    *prepared = std::move(out);
    return true;
}

}  // namespace

bool PrepareCgatsText(std::string_view bytes, PreparedCgatsText* prepared, Failure* problem) {
    *problem = Failure{};
    if (!Prepare(bytes, prepared, problem)) {
        problem->status = kDataFileInvalid;
        return false;
    }
    return true;
}

}  // namespace vellicor
