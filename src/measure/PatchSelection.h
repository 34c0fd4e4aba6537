#pragma once
// Which paired patches become the record's measurement rows, and putting them there. The record
// holds kMeasurementRows rows; a chart holds more, so the rows are chosen for what each mode
// does with them: accurate mode takes a mean over its rows and wants them spread over the
// chart's colours, spot mode corrects around each row and wants the rows that differ most,
// each with its own neighbourhood.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "measure/MeasurementFile.h"
#include "measure/PatchPairing.h"
#include "work/AdjustWork.h"

namespace vellicor {

// Spot rows chosen from a chart lie at least this far apart (CIE76, the printer colours): the
// colour distance within which the spot correction changes the table.
inline constexpr double kSpotRowSeparation = 12.0;

struct RowRequest {
    enum class Kind {
        kDefault,  // every pair when they fit the record, else kMeasurementRows chosen
        kAll,      // every pair; refused when they do not fit
        kCount,    // `count` chosen (every pair when there are no more)
    };
    Kind kind = Kind::kDefault;
    int32_t count = 0;
};

// Reads "all" or a whole number 1..kMeasurementRows. False, with the cause, for anything else.
bool ParseRowRequest(std::string_view text, RowRequest* request, std::string* reason);

// Chooses rows for `mode` (kModeAccurate or kModeSpot) and returns their indexes into `pairs`,
// ascending. Accurate mode: farthest-point sampling of the target colours, starting from the
// one farthest from their mean. Spot mode: the largest CIEDE2000 differences between target
// and printer whose printer colours lie kSpotRowSeparation apart; fewer rows than asked when
// no more lie that far apart. Returns 0, or 33 with the cause in `failure`.
int32_t SelectRows(std::span<const MeasurementPair> pairs, int32_t mode, const RowRequest& request,
                   std::vector<int32_t>* rows, Failure* failure);

// Puts the chosen pairs into the record's rows the way a data file's section does: accurate
// mode fills the labRev fields (accuratePatchCount ... accurateAdjustedLab), spot mode the
// pointRev fields (spotCount ... spotEntries, CMYK rounded to whole percent). With
// `withAdjusted` the adjusted colours fill the third column and its count. The report carries
// the section's n, k and rows as ReadMeasurementFile leaves them, so that the rows can be
// marked in the same way. Returns 0, or 33 with the cause in the report's reason; the record
// is changed only on success, and only the mode's own fields.
int32_t StorePairsInRecord(AdjustWork* work, int32_t mode, std::span<const MeasurementPair> pairs,
                           std::span<const int32_t> rows, bool withAdjusted,
                           MeasurementFileReport* report);

}  // namespace vellicor
