#pragma once
// The measurement data file: the measurements of both measuring modes in one text file, a
// labRev section (accurate mode) and a pointRev section (spot colours), numbers separated by
// tabs. Numbers are written and read with '.' as the decimal separator whatever the locale.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "icc/AtomicFile.h"
#include "work/AdjustWork.h"

namespace vellicor {

inline constexpr char kMeasurementFileHeader[] = "% VARNO Vellicor Ver 1.0";
// Longest line the reader accepts, line end not counted; the writer never exceeds it.
inline constexpr size_t kMeasurementFileMaxLine = 254;

// What the command line needs to explain a refusal: the cause (its line the first of invalid
// content), and how far the sections were read.
struct MeasurementFileReport : Failure {
    int32_t labRevN = 0, labRevK = 0, labRevRows = 0;  // last labRev section line's n, k; rows
                                                       // stored for it
    int32_t pointRevN = 0, pointRevK = 0, pointRevRows = 0;
};

// Reads both sections into the work record. Returns 0, 30 when the file cannot be opened or
// read, 31 when its content is not a measurement file. On failure the record is left exactly
// as it was.
int32_t ReadMeasurementFile(AdjustWork* work, const std::string& path,
                            MeasurementFileReport* report = nullptr);

// The same for a file's text already read (a stream cannot be read a second time); the cause
// names no file.
int32_t ReadMeasurementFileText(AdjustWork* work, std::string_view text,
                                MeasurementFileReport* report = nullptr);
// Whether a text starts as a measurement data file does: its header on a line of its own.
bool IsMeasurementFileText(std::string_view text);

// One section as written: with n = 1 a row carries Target and Printer, with n = 2 also
// Printer(Adjusted). `rows` are the record rows to write, in order; k is their number.
struct MeasurementFileSection {
    int32_t n = 1;
    std::vector<int32_t> rows;
};

struct MeasurementFileLayout {
    MeasurementFileSection labRev;
    MeasurementFileSection pointRev;
};

// A section as the record holds it: rows 0 .. count - 1, n = 2 while the adjusted count is
// not 0.
MeasurementFileSection RecordLabRevSection(const AdjustWork& work);
MeasurementFileSection RecordPointRevSection(const AdjustWork& work);

// Writes the file through a temporary file in the same folder, renamed over `path` once every
// byte is written: a failure leaves an existing file as it was, and an existing file is
// replaced only with kReplace. Returns 0, or 30 when the file cannot be written, with the
// cause in `failure`. A value the reader would refuse (not finite, or a line too long to read
// back) is a failure too.
int32_t WriteMeasurementFile(const AdjustWork& work, const std::string& path,
                             const MeasurementFileLayout& layout, Failure* failure = nullptr,
                             OnExisting onExisting = OnExisting::kRefuse);

}  // namespace vellicor
