#include "measure/MeasurementFile.h"

#include "icc/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

namespace vellicor {
namespace {

constexpr std::string_view kHeaderWord = "VARNO";
constexpr std::string_view kLabRevWord = "labRev";
constexpr std::string_view kPointRevWord = "pointRev";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCmykNames = "CMYK";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The part of the work record a file fills. A read goes into a copy of it, which replaces the
// record's fields only once the whole file has been read.
struct MeasurementFields {
    int32_t accuratePatchCount = 0;
    int32_t accurateTargetCount = 0;
    int32_t accuratePrinterCount = 0;
    int32_t accurateAdjustedCount = 0;
    LabRows accurateTargetLab{};
    LabRows accuratePrinterLab{};
    LabRows accurateAdjustedLab{};
    int32_t spotCount = 0;
    int32_t spotTargetCount = 0;
    int32_t spotPrinterCount = 0;
    int32_t spotAdjustedCount = 0;
    std::array<SpotEntry, kMeasurementRows> spotEntries{};

    void TakeFrom(const AdjustWork& work) {
        accuratePatchCount = work.accuratePatchCount;
        accurateTargetCount = work.accurateTargetCount;
        accuratePrinterCount = work.accuratePrinterCount;
        accurateAdjustedCount = work.accurateAdjustedCount;
        accurateTargetLab = work.accurateTargetLab;
        accuratePrinterLab = work.accuratePrinterLab;
        accurateAdjustedLab = work.accurateAdjustedLab;
        spotCount = work.spotCount;
        spotTargetCount = work.spotTargetCount;
        spotPrinterCount = work.spotPrinterCount;
        spotAdjustedCount = work.spotAdjustedCount;
        spotEntries = work.spotEntries;
    }

    void GiveTo(AdjustWork* work) const {
        work->accuratePatchCount = accuratePatchCount;
        work->accurateTargetCount = accurateTargetCount;
        work->accuratePrinterCount = accuratePrinterCount;
        work->accurateAdjustedCount = accurateAdjustedCount;
        work->accurateTargetLab = accurateTargetLab;
        work->accuratePrinterLab = accuratePrinterLab;
        work->accurateAdjustedLab = accurateAdjustedLab;
        work->spotCount = spotCount;
        work->spotTargetCount = spotTargetCount;
        work->spotPrinterCount = spotPrinterCount;
        work->spotAdjustedCount = spotAdjustedCount;
        work->spotEntries = spotEntries;
    }
};

// Reads a file line by line without ever holding more than one line of the limit, and without
// reading past a line that exceeds it: a file that never ends a line (a device, a stream of
// NUL bytes) is refused once the limit is passed.
class LineReader {
  public:
    enum class Result { kLine, kEnd, kTooLong, kError };

    explicit LineReader(std::FILE* file) : file_(file) {}

    Result Next(std::string* line) {
        line->clear();
        bool any = false;
        for (;;) {
            const int c = std::getc(file_);
            if (c == EOF) {
                if (std::ferror(file_) != 0) {
                    return Result::kError;
                }
                if (!any) {
                    return Result::kEnd;
                }
                break;
            }
            any = true;
            if (c == '\n') {
                break;
            }
            // A line ends at "\r\n" and at a lone '\r' as well: a file whose every line ends
            // in '\r' alone would otherwise be one line that holds no rows.
            if (c == '\r') {
                const int next = std::getc(file_);
                if (next != '\n' && next != EOF) {
                    std::ungetc(next, file_);
                }
                break;
            }
            if (line->size() == kMeasurementFileMaxLine) {
                ++number_;
                return Result::kTooLong;
            }
            line->push_back(static_cast<char>(c));
        }
        ++number_;
        return Result::kLine;
    }

    int32_t Number() const { return number_; }

  private:
    std::FILE* file_;
    int32_t number_ = 0;
};

enum class Scan { kOk, kMissing, kNotFinite, kHexadecimal };

// Scans a line the way the file's formats are read: a tab between fields matches any run of
// white space (or none), numbers skip the white space before them.
class LineScanner {
  public:
    explicit LineScanner(std::string_view text) : text_(text) {}

    bool AnyChar() {
        if (pos_ >= text_.size()) {
            return false;
        }
        ++pos_;
        return true;
    }

    bool Word(std::string_view* word) {
        SkipSpace();
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_])) {
            ++pos_;
        }
        *word = text_.substr(start, pos_ - start);
        return pos_ > start;
    }

    // A decimal integer with an optional sign; one outside int32 is not a number we accept.
    bool Int(int32_t* value) {
        SkipSpace();
        size_t pos = pos_;
        bool negative = false;
        if (pos < text_.size() && (text_[pos] == '+' || text_[pos] == '-')) {
            negative = text_[pos] == '-';
            ++pos;
        }
        const size_t digits = pos;
        int64_t magnitude = 0;
        while (pos < text_.size() && text_[pos] >= '0' && text_[pos] <= '9') {
            magnitude = magnitude * 10 + (text_[pos] - '0');
            if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
                return false;
            }
            ++pos;
        }
        if (pos == digits) {
            return false;
        }
        const int64_t signedValue = negative ? -magnitude : magnitude;
        if (signedValue > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        *value = static_cast<int32_t>(signedValue);
        pos_ = pos;
        return true;
    }

    Scan Real(double* value) {
        SkipSpace();
        size_t pos = pos_;
        // from_chars takes no '+'; a lone '+' before the digits is what a C reader accepts.
        if (pos + 1 < text_.size() && text_[pos] == '+' && text_[pos + 1] != '-' &&
            text_[pos + 1] != '+') {
            ++pos;
        }
        // The decimal reader would take "0x1p3" as 0 and leave the rest: a hexadecimal number,
        // which no writer of this file produces, is refused instead of read as a wrong value.
        const size_t digits = pos < text_.size() && text_[pos] == '-' ? pos + 1 : pos;
        if (digits + 1 < text_.size() && text_[digits] == '0' &&
            (text_[digits + 1] == 'x' || text_[digits + 1] == 'X')) {
            return Scan::kHexadecimal;
        }
        const char* first = text_.data() + pos;
        const char* last = text_.data() + text_.size();
        double parsed = 0;
        const auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
        if (ec == std::errc::invalid_argument) {
            return Scan::kMissing;
        }
        pos_ = static_cast<size_t>(ptr - text_.data());
        if (ec == std::errc::result_out_of_range || !std::isfinite(parsed)) {
            return Scan::kNotFinite;
        }
        *value = parsed;
        return Scan::kOk;
    }

  private:
    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) {
            ++pos_;
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
};

enum class Section { kNone, kLabRev, kPointRev };

class FileReader {
  public:
    FileReader(MeasurementFields* fields, MeasurementFileReport* report)
        : fields_(fields), report_(report) {}

    // Returns 0 or a status, leaving line and reason in the report.
    int32_t Read(std::FILE* file) {
        LineReader lines(file);
        std::string line;
        for (;;) {
            const LineReader::Result result = lines.Next(&line);
            line_ = lines.Number();
            if (result == LineReader::Result::kError) {
                return Fail(kDataFileCannotOpen, "the file cannot be read");
            }
            if (result == LineReader::Result::kEnd) {
                return line_ == 0 ? Fail(kDataFileInvalid, "the file is empty", 1) : 0;
            }
            if (result == LineReader::Result::kTooLong) {
                return Fail(
                    kDataFileInvalid,
                    "line longer than " + std::to_string(kMeasurementFileMaxLine) + " characters");
            }
            // Editors that add the mark save text the reader cannot take as the header; the
            // cause is named, since the mark itself is invisible in them.
            if (line_ == 1 && line.starts_with(kUtf8ByteOrderMark)) {
                return Fail(kDataFileInvalid,
                            "the file starts with a UTF-8 byte-order mark; save it without one");
            }
            if (line_ == 1 && !HeaderIsValid(line)) {
                return Fail(kDataFileInvalid, "the first line does not name VARNO");
            }
            const int32_t status = line.starts_with('%') ? SectionLine(line) : RowLine(line);
            if (status != 0) {
                return status;
            }
        }
    }

  private:
    static bool HeaderIsValid(std::string_view line) {
        LineScanner scanner(line);
        std::string_view word;
        return scanner.AnyChar() && scanner.Word(&word) && word == kHeaderWord;
    }

    int32_t SectionLine(std::string_view line) {
        LineScanner scanner(line);
        std::string_view word;
        scanner.AnyChar();
        if (!scanner.Word(&word)) {
            return 0;
        }
        int32_t n = 0;
        int32_t k = 0;
        const bool numbers = scanner.Int(&n) && scanner.Int(&k);
        const bool labRev = word == kLabRevWord;
        if (!labRev && word != kPointRevWord) {
            // Any other word only changes the n of the rows that follow.
            if (numbers) {
                n_ = n;
            }
            return 0;
        }
        if (!numbers) {
            return Fail(kDataFileInvalid, std::string(word) + " section line without its n and k");
        }
        if (k < 0 || k > kMeasurementRows) {
            return Fail(kDataFileInvalid, std::string(word) + " count " + std::to_string(k) +
                                              " outside 0.." + std::to_string(kMeasurementRows));
        }
        n_ = n;
        const int32_t adjusted = n == 2 ? k : 0;
        if (labRev) {
            section_ = Section::kLabRev;
            fields_->accuratePatchCount = k;
            fields_->accurateTargetCount = k;
            fields_->accuratePrinterCount = k;
            fields_->accurateAdjustedCount = adjusted;
            report_->labRevN = n;
            report_->labRevK = k;
            report_->labRevRows = 0;
        } else {
            section_ = Section::kPointRev;
            fields_->spotCount = k;
            fields_->spotTargetCount = k;
            fields_->spotPrinterCount = k;
            fields_->spotAdjustedCount = adjusted;
            report_->pointRevN = n;
            report_->pointRevK = k;
            report_->pointRevRows = 0;
        }
        return 0;
    }

    int32_t RowLine(std::string_view line) {
        // Rows of another n, and lines before the first section, are not ours to read.
        if (section_ == Section::kNone || (n_ != 1 && n_ != 2)) {
            return 0;
        }
        const bool labRev = section_ == Section::kLabRev;
        const int colours = n_ == 2 ? 3 : 2;
        LineScanner scanner(line);
        std::array<int32_t, 4> cmyk{};
        if (!labRev) {
            for (size_t channel = 0; channel < cmyk.size(); ++channel) {
                int32_t& value = cmyk[channel];
                if (!scanner.Int(&value)) {
                    return Fail(kDataFileInvalid,
                                "pointRev row without its four C, M, Y, K integers");
                }
                // The spot colour dialog takes percentages only; a file is held to the same.
                if (value < 0 || value > 100) {
                    return Fail(kDataFileInvalid, std::string("pointRev row with ") +
                                                      kCmykNames[channel] + " " +
                                                      std::to_string(value) + ", outside 0..100");
                }
            }
        }
        std::array<double, 9> values{};
        for (int i = 0; i < colours * 3; ++i) {
            const Scan scan = scanner.Real(&values.at(i));
            if (scan == Scan::kMissing) {
                return Fail(kDataFileInvalid, std::string(labRev ? "labRev" : "pointRev") +
                                                  " row with fewer than " +
                                                  std::to_string(colours * 3) + " L*a*b* values");
            }
            if (scan == Scan::kHexadecimal) {
                return Fail(kDataFileInvalid, "a hexadecimal number");
            }
            if (scan == Scan::kNotFinite ||
                (labRev && std::fabs(values.at(i)) > std::numeric_limits<float>::max())) {
                return Fail(kDataFileInvalid, "a value that is not a finite number");
            }
        }
        int32_t& counter = counters_.at((labRev ? 0 : 2) + (n_ - 1));
        if (counter >= kMeasurementRows) {
            return Fail(kDataFileInvalid,
                        "more than " + std::to_string(kMeasurementRows) + " rows in a section");
        }
        const auto row = static_cast<size_t>(counter++);
        if (labRev) {
            StoreLab(&fields_->accurateTargetLab[row], values, 0);
            StoreLab(&fields_->accuratePrinterLab[row], values, 3);
            if (n_ == 2) {
                StoreLab(&fields_->accurateAdjustedLab[row], values, 6);
            }
            ++report_->labRevRows;
        } else {
            SpotEntry& entry = fields_->spotEntries[row];
            entry.cmyk = cmyk;
            std::copy_n(values.begin(), 3, entry.targetLab.begin());
            std::copy_n(values.begin() + 3, 3, entry.printerLab.begin());
            if (n_ == 2) {
                std::copy_n(values.begin() + 6, 3, entry.adjustedLab.begin());
            }
            ++report_->pointRevRows;
        }
        return 0;
    }

    static void StoreLab(std::array<float, 3>* lab, const std::array<double, 9>& values,
                         size_t first) {
        for (size_t i = 0; i < 3; ++i) {
            (*lab)[i] = static_cast<float>(values.at(first + i));
        }
    }

    int32_t Fail(int32_t status, std::string reason, int32_t line = -1) {
        report_->line = line >= 0 ? line : line_;
        report_->reason = std::move(reason);
        return status;
    }

    MeasurementFields* fields_;
    MeasurementFileReport* report_;
    Section section_ = Section::kNone;
    int32_t n_ = 0;
    int32_t line_ = 0;
    // Rows stored so far, per section and n: labRev n = 1, n = 2, pointRev n = 1, n = 2.
    std::array<int32_t, 4> counters_{};
};

// '%f' without the locale: six decimals and a '.'.
bool AppendFixed(std::string* out, double value) {
    if (!std::isfinite(value)) {
        return false;
    }
    std::array<char, 400> buffer{};
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, 6);
    if (ec != std::errc{}) {
        return false;
    }
    out->append(buffer.data(), ptr);
    return true;
}

class FileComposer {
  public:
    FileComposer(const AdjustWork& work, std::string* text, std::string* problem)
        : work_(work), text_(text), problem_(problem) {}

    bool Compose(const MeasurementFileLayout& layout) {
        text_->clear();
        text_->append(kMeasurementFileHeader).push_back('\n');
        return AppendSection(kLabRevWord, layout.labRev, true) &&
               AppendSection(kPointRevWord, layout.pointRev, false);
    }

  private:
    bool AppendSection(std::string_view word, const MeasurementFileSection& section, bool labRev) {
        if (section.n != 1 && section.n != 2) {
            return Refuse(std::string(word) + " n must be 1 or 2");
        }
        if (section.rows.size() > static_cast<size_t>(kMeasurementRows)) {
            return Refuse(std::string(word) + " has more rows than the record holds");
        }
        text_->append("% ").append(word);
        text_->append("\t" + std::to_string(section.n) + "\t" +
                      std::to_string(section.rows.size()) + "\n");
        for (int32_t row : section.rows) {
            if (row < 0 || row >= kMeasurementRows) {
                return Refuse(std::string(word) + " row " + std::to_string(row) +
                              " outside the record");
            }
            if (!labRev && !CmykInRange(work_.spotEntries[static_cast<size_t>(row)].cmyk)) {
                // The reader holds a file to the dialog's percentages; so does the writer.
                return Refuse(std::string(word) + " row " + std::to_string(row) +
                              " holds a C, M, Y or K outside 0..100");
            }
            std::string line;
            if (!(labRev ? LabRevRow(row, section.n, &line) : PointRevRow(row, section.n, &line))) {
                return Refuse(std::string(word) + " row " + std::to_string(row) +
                              " holds a value that is not a finite number");
            }
            if (line.size() > kMeasurementFileMaxLine) {
                return Refuse(std::string(word) + " row " + std::to_string(row) +
                              " is too long to be read back");
            }
            text_->append(line).push_back('\n');
        }
        return true;
    }

    bool LabRevRow(int32_t row, int32_t n, std::string* line) const {
        const auto r = static_cast<size_t>(row);
        return AppendLab(line, work_.accurateTargetLab[r]) &&
               AppendLab(line, work_.accuratePrinterLab[r]) &&
               (n != 2 || AppendLab(line, work_.accurateAdjustedLab[r]));
    }

    static bool CmykInRange(const std::array<int32_t, 4>& cmyk) {
        return std::all_of(cmyk.begin(), cmyk.end(), [](int32_t v) { return v >= 0 && v <= 100; });
    }

    bool PointRevRow(int32_t row, int32_t n, std::string* line) const {
        const SpotEntry& entry = work_.spotEntries[static_cast<size_t>(row)];
        for (int32_t value : entry.cmyk) {
            Separate(line);
            line->append(std::to_string(value));
        }
        return AppendLab(line, entry.targetLab) && AppendLab(line, entry.printerLab) &&
               (n != 2 || AppendLab(line, entry.adjustedLab));
    }

    template <typename T>
    static bool AppendLab(std::string* line, const std::array<T, 3>& lab) {
        for (T value : lab) {
            Separate(line);
            if (!AppendFixed(line, static_cast<double>(value))) {
                return false;
            }
        }
        return true;
    }

    static void Separate(std::string* line) {
        if (!line->empty()) {
            line->push_back('\t');
        }
    }

    bool Refuse(std::string problem) {
        *problem_ = std::move(problem);
        return false;
    }

    const AdjustWork& work_;
    std::string* text_;
    std::string* problem_;
};

MeasurementFileSection RecordSection(int32_t count, int32_t adjustedCount) {
    MeasurementFileSection section;
    section.n = adjustedCount != 0 ? 2 : 1;
    const int32_t rows = std::clamp(count, 0, kMeasurementRows);
    for (int32_t row = 0; row < rows; ++row) {
        section.rows.push_back(row);
    }
    return section;
}

}  // namespace

int32_t ReadMeasurementFile(AdjustWork* work, const std::string& path,
                            MeasurementFileReport* report) {
    MeasurementFileReport local;
    MeasurementFileReport* out = report != nullptr ? report : &local;
    *out = MeasurementFileReport{};

    int32_t status = kDataFileCannotOpen;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        out->reason = "cannot open " + path;
    } else {
        auto fields = std::make_unique<MeasurementFields>();
        fields->TakeFrom(*work);
        status = FileReader(fields.get(), out).Read(file.get());
        if (status == 0) {
            fields->GiveTo(work);
        }
    }
    out->status = status;
    return status;
}

int32_t ReadMeasurementFileText(AdjustWork* work, std::string_view text,
                                MeasurementFileReport* report) {
    MeasurementFileReport local;
    MeasurementFileReport* out = report != nullptr ? report : &local;
    *out = MeasurementFileReport{};
    // The reader reads a stream; the text is one without a file behind it.
    static char empty = '\0';
    FilePtr file(
        ::fmemopen(text.empty() ? &empty : const_cast<char*>(text.data()), text.size(), "r"));
    int32_t status = kDataFileCannotOpen;
    if (!file) {
        out->reason = "cannot read the text";
    } else {
        auto fields = std::make_unique<MeasurementFields>();
        fields->TakeFrom(*work);
        status = FileReader(fields.get(), out).Read(file.get());
        if (status == 0) {
            fields->GiveTo(work);
        }
    }
    out->status = status;
    return status;
}

bool IsMeasurementFileText(std::string_view text) {
    const std::string_view header = kMeasurementFileHeader;
    return text.starts_with(header) && (text.size() == header.size() ||
                                        text[header.size()] == '\n' || text[header.size()] == '\r');
}

MeasurementFileSection RecordLabRevSection(const AdjustWork& work) {
    return RecordSection(work.accuratePatchCount, work.accurateAdjustedCount);
}

MeasurementFileSection RecordPointRevSection(const AdjustWork& work) {
    return RecordSection(work.spotCount, work.spotAdjustedCount);
}

int32_t WriteMeasurementFile(const AdjustWork& work, const std::string& path,
                             const MeasurementFileLayout& layout, Failure* failure,
                             OnExisting onExisting) {
    std::string text;
    std::string problem;
    if (!FileComposer(work, &text, &problem).Compose(layout) ||
        WriteFileAtomically(
            path,
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
            onExisting, &problem) != AtomicWriteResult::kOk) {
        return Fail(failure, kDataFileCannotOpen, std::move(problem));
    }
    return 0;
}

}  // namespace vellicor
