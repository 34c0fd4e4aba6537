#pragma once
// Measurement files other programs read and write: CGATS, IT8 and ArgyllCMS .ti3, read through
// LittleCMS's IT8 parser and written as .ti3 (CTI3) text that ArgyllCMS and LittleCMS read.
//
// Colours are kept as L*a*b* for D50, as the file or an instrument states them: a table of
// XYZ is converted with the D50 white of the ICC connection space, never with the paper's,
// so that a file's XYZ and LAB fields, and a file and the instrument, agree with one another.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "colour/Reflectance.h"
#include "icc/AtomicFile.h"
#include "measure/MeasurementFile.h"
#include "work/AdjustWork.h"

namespace vellicor {

// A CGATS file that cannot be opened, read or written gives kDataFileCannotOpen; one whose
// content is refused, kDataFileInvalid.

// Where a file's colours came from: its L*a*b*, its XYZ, or its reflectance spectra, converted
// for D50 and the 2° observer.
// A measured L*a*b* lies within these: a black's L* a little below 0 is a reading's noise,
// values far outside are not colours and would overflow the record's floats.
inline constexpr double kMeasuredLightnessMin = -0.5;
inline constexpr double kMeasuredLightnessMax = 120.0;
inline constexpr double kMeasuredChromaticMax = 200.0;

enum class CgatsColour { kLab, kXyz, kSpectral };

struct CgatsPatch {
    std::string id;                // SAMPLE_ID (or SampleID); empty when the table has none
    std::string name;              // SAMPLE_NAME; empty when the table has none
    std::array<double, 4> cmyk{};  // C, M, Y, K in percent
    std::array<double, 3> lab{};   // L*a*b* for D50
    int32_t line = 0;              // the line the patch's row starts on, 0 when unknown
};

struct CgatsData {
    std::string sheetType;  // the file's first word (CGATS.17, CTI3 ...), trailing blanks cut;
                            // CxF3 for a CxF document
    int32_t tableCount = 0;
    int32_t table = 0;                // 0-based: the first table holding CMYK and a colour
    std::vector<std::string> fields;  // that table's fields, in order
    bool hasSampleId = false;
    bool hasSampleName = false;
    // False for a table of ids and colours only (the accurate rows' export): its patches pair by
    // SAMPLE_ID alone and their CMYK reads as 0.
    bool hasCmyk = true;
    CgatsColour colour = CgatsColour::kLab;  // the fields the colours were read from
    bool decimalComma = false;               // the data's decimals were written with ','
    // XYZ was given on a scale of 1, not 100: as the file says (the keyword
    // NORMALIZED_TO_Y_100, a .ti3 file), else by its paper patch, else by a Y beyond 1.5; a
    // file that tells none of these is refused.
    bool xyzUnitScale = false;
    SpectralBands spectralBands;     // the bands the colours were computed from, with kSpectral
    bool spectralUnitScale = false;  // reflectances were given as fractions of 1, not percent
    // The ISO 13655 measurement condition the file names (M0, M1, M2 or M3); empty when none.
    std::string measurementCondition;
    std::vector<CgatsPatch> patches;
};

// Why a file was refused, and the field of the cause when there is one.
struct CgatsReport : Failure {
    std::string field;
};

// Reads a CxF3 document as ReadCxfText does; a CGATS text: the first table holding CMYK_C..CMYK_K
// and LAB_L..LAB_B, XYZ_X..XYZ_Z or reflectance spectra (SPECTRAL_NM_380, SPECTRAL_380, SPEC_380,
// nm380 ... at any even interval); LAB is taken before XYZ, and XYZ before the spectra, as the
// file's own statement of its colours. With no such table, the first holding SAMPLE_ID and a
// colour and no device values (RGB, part of CMYK), without CMYK. Returns 0, 30 when the file
// cannot be opened or read, 31 when its content is refused, with the cause in `report`; `data`
// is changed only on success.
int32_t ReadCgatsFile(const std::string& path, CgatsData* data, CgatsReport* report = nullptr);
// The same in two steps, for a caller that looks at a file before it knows what it is: a
// stream can be read only once. The text of any measurement file, read once and no further
// than kCgatsMaxFileBytes (0, 30 or 31) ...
int32_t ReadMeasurementText(const std::string& path, std::string* text,
                            CgatsReport* report = nullptr);
// ... and that text read as ReadCgatsFile reads a file.
int32_t ReadCgatsText(std::string text, CgatsData* data, CgatsReport* report = nullptr);

// Why a reading of an instrument (XYZ for a white of Y 1) is no colour, or empty: a value that
// is not a number or is below zero, or an L*a*b* beyond what the files hold. Such a reading is
// refused when it comes, and its patch is measured again.
std::string ReadingProblem(double x, double y, double z);

// What a written file holds: with `withCmyk` false only SAMPLE_ID (and SAMPLE_NAME when any
// patch has a name) and LAB_L..LAB_B. Ids are written as they stand and must be names of
// letters, digits, '_', '-' and '.'.
struct CgatsExport {
    std::string descriptor;  // DESCRIPTOR, may be empty
    std::string created;     // CREATED, written only when not empty
    bool withCmyk = true;
    std::vector<CgatsPatch> patches;
};

// Writes a CTI3 file through a temporary file published at `path` once complete; an existing
// file is replaced only when `onExisting` says so. Returns 0, or 30 with the cause in `failure`
// (a value that is not finite or out of range, an id that cannot be written, or the write
// itself).
int32_t WriteCgatsFile(const std::string& path, const CgatsExport& content,
                       Failure* failure = nullptr, OnExisting onExisting = OnExisting::kRefuse);

enum class MeasurementColumn { kTarget, kPrinter, kAdjusted };

// The patches of one column of the record's rows, numbered 1.. in the order of `rows` (as a
// data file's section or a dialog lists them). The accurate rows carry no CMYK, so their
// export has none; the spot rows carry theirs. False, with the cause in `reason`, for a row
// outside the record.
bool CgatsExportFromLabRev(const AdjustWork& work, std::span<const int32_t> rows,
                           MeasurementColumn column, CgatsExport* content,
                           std::string* reason = nullptr);
bool CgatsExportFromPointRev(const AdjustWork& work, std::span<const int32_t> rows,
                             MeasurementColumn column, CgatsExport* content,
                             std::string* reason = nullptr);

}  // namespace vellicor
