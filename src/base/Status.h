#pragma once
// Every status the program's functions return, with its meaning: one table, so that no number
// means two things. 0 is success everywhere; what failed and why travels beside the status in
// a Failure (base/Failure.h).

#include <array>
#include <cstdint>
#include <string_view>

namespace vellicor {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kIccFailed = 1;
inline constexpr int32_t kCorrectionRejected = 10;
inline constexpr int32_t kStrongSpot = 27;
inline constexpr int32_t kDataFileCannotOpen = 30;
inline constexpr int32_t kDataFileInvalid = 31;
inline constexpr int32_t kPatchPairingRefused = 32;
inline constexpr int32_t kRowSelectionRefused = 33;
inline constexpr int32_t kChartAimMissing = 34;
inline constexpr int32_t kChartReadingFailed = 35;
inline constexpr int32_t kChartTargetFailed = 36;
inline constexpr int32_t kHelperCannotStart = 37;
inline constexpr int32_t kProoferUnusable = 38;
inline constexpr int32_t kProfileCannotOpen = 100;
inline constexpr int32_t kProfileCannotCreate = 101;
inline constexpr int32_t kProfileCannotRead = 102;
inline constexpr int32_t kProfileCannotCopy = 103;
inline constexpr int32_t kProfileCannotWrite = 104;
inline constexpr int32_t kReportCannotEvaluate = 110;
inline constexpr int32_t kReportTablesDiffer = 111;

struct StatusRow {
    int32_t status;
    std::string_view name;
    std::string_view meaning;
};

inline constexpr std::array<StatusRow, 20> kStatusTable = {{
    {kOk, "kOk", "success"},
    {kIccFailed, "kIccFailed", "the profile container failed, whatever the cause"},
    {kCorrectionRejected, "kCorrectionRejected",
     "no usable measurement or a parameter out of range: the table keeps its colours"},
    {kStrongSpot, "kStrongSpot",
     "a spot's second pass is strong enough to flatten the gradation around it"},
    {kDataFileCannotOpen, "kDataFileCannotOpen",
     "a data file (measurements, criteria, the history of checks) cannot be opened"},
    {kDataFileInvalid, "kDataFileInvalid", "a data file's content is not what it should be"},
    {kPatchPairingRefused, "kPatchPairingRefused",
     "the measurement files do not pair: one id names two CMYK values, or nothing pairs"},
    {kRowSelectionRefused, "kRowSelectionRefused",
     "the rows asked for cannot be taken from the pairs"},
    {kChartAimMissing, "kChartAimMissing", "a chart whose papers differ was given no aim"},
    {kChartReadingFailed, "kChartReadingFailed",
     "the chart could not be read: chartread missing, failing, silent or writing nothing"},
    {kChartTargetFailed, "kChartTargetFailed",
     "the chart could not be made: a request that cannot be met or a helper that failed"},
    {kHelperCannotStart, "kHelperCannotStart",
     "a helper program cannot be started: no pipe to it or no process for it"},
    {kProoferUnusable, "kProoferUnusable",
     "the proofer's profile is no output profile with tables LittleCMS can use both ways"},
    {kProfileCannotOpen, "kProfileCannotOpen", "the chosen profile cannot be opened for reading"},
    {kProfileCannotCreate, "kProfileCannotCreate", "the output file cannot be created"},
    {kProfileCannotRead, "kProfileCannotRead",
     "the profile cannot be read, or a table tag is missing or cannot be read"},
    {kProfileCannotCopy, "kProfileCannotCopy", "the working copy of the profile cannot be made"},
    {kProfileCannotWrite, "kProfileCannotWrite",
     "the adjusted profile cannot be assembled or written"},
    {kReportCannotEvaluate, "kReportCannotEvaluate",
     "LittleCMS cannot open the profile or make its CMYK to Lab transform for the intent"},
    {kReportTablesDiffer, "kReportTablesDiffer",
     "the adjusted profile does not have the tables of its original"},
}};

// What a status means; "unknown status" for a number the table does not hold.
constexpr std::string_view StatusMeaning(int32_t status) {
    for (const StatusRow& row : kStatusTable) {
        if (row.status == status) {
            return row.meaning;
        }
    }
    return "unknown status";
}

namespace status_table {
constexpr bool NumbersAreDistinct() {
    for (size_t i = 0; i < kStatusTable.size(); ++i) {
        for (size_t j = i + 1; j < kStatusTable.size(); ++j) {
            if (kStatusTable[i].status == kStatusTable[j].status) {
                return false;
            }
        }
    }
    return true;
}
}  // namespace status_table
static_assert(status_table::NumbersAreDistinct(), "two statuses share a number");

}  // namespace vellicor
