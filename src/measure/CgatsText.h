#pragma once
// What a CGATS text goes through before LittleCMS parses it. LittleCMS's IT8 parser trusts the
// counts a file declares, returns nothing and says nothing for a few kinds of first line, opens
// files a text names, takes "12,5" for 12 and splits "1.5x" into two values; each of these is
// settled here, with the line that caused it, so that the parser only ever sees a text it
// reads fully, as meant and cheaply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"

namespace vellicor {

// A chart of many thousands of patches with spectral values fits well within these; a text
// beyond them is refused before the parser allocates anything for it.
inline constexpr size_t kCgatsMaxFileBytes = size_t{8} << 20;
inline constexpr size_t kCgatsMaxTokenBytes = 1000;  // the parser's own buffers hold 1024
inline constexpr int32_t kCgatsMaxTables = 64;
inline constexpr int32_t kCgatsMaxFields = 1000;
// The IT8 parser of LittleCMS allocates no table of more sets than this ("AllocateDataSet: too
// much data"): a larger table is refused here, with the limit in the cause.
inline constexpr int32_t kCgatsMaxSets = 32766;
inline constexpr int64_t kCgatsMaxCells = 1000000;  // fields x sets of one table
// Keywords and their values outside the data: every new keyword is looked up in a list of all
// the earlier ones, so their number is what keeps the parser's time linear.
inline constexpr int32_t kCgatsMaxHeaderTokens = 5000;

// One BEGIN_DATA ... END_DATA section, the parser's table of the same number.
struct CgatsDataSection {
    int32_t fields = 0;             // NUMBER_OF_FIELDS in force for it
    int32_t sets = 0;               // NUMBER_OF_SETS in force for it
    std::vector<int32_t> setLines;  // the line on which each set's first value stands
};

struct PreparedCgatsText {
    std::string text;           // what the parser reads
    std::string sheetType;      // the first line's type word, or empty when the first line is none
    bool decimalComma = false;  // numbers in the data were written with ',' and now read with '.'
    std::vector<CgatsDataSection> sections;
};

// Checks `bytes` and prepares the text the parser reads: without a UTF-8 byte-order mark, cut
// at an old end-of-file mark (0x1A), decimal commas in the data turned into points, and every
// other value of the data that is not a plain number put in quotes. Returns
// false, with the line and the cause in `problem`, for a text the parser would misread, could
// not read at all without saying why, or would spend unbounded memory or time on (its status
// kDataFileInvalid).
bool PrepareCgatsText(std::string_view bytes, PreparedCgatsText* prepared, Failure* problem);

}  // namespace vellicor
