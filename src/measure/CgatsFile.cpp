#include "measure/CgatsFile.h"

#include <lcms2.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include "icc/AtomicFile.h"
#include "measure/CgatsText.h"
#include "measure/CxfFile.h"
#include "measure/NumberText.h"

namespace vellicor {
namespace {

constexpr double kLightnessMin = kMeasuredLightnessMin;
constexpr double kLightnessMax = kMeasuredLightnessMax;
constexpr double kChromaticMax = kMeasuredChromaticMax;
// A table of XYZ whose lightest patch has Y at most this is on a scale of 1: the paper of a
// scale of 100 lies near 80 to 95, and never as low.
constexpr double kUnitScaleLargestY = 1.5;
constexpr double kUnitScaleLargestReflectance = 1.5;
// Fluorescent papers and inks reflect more than the white standard in a few bands; a value far
// beyond that, or well below 0, is not a measurement.
constexpr double kReflectanceMin = -0.1;
constexpr double kReflectanceMax = 3.0;

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct It8Free {
    void operator()(void* handle) const { cmsIT8Free(handle); }
};
using It8Ptr = std::unique_ptr<void, It8Free>;

// LittleCMS states why it refused a text only through the log handler of the context it
// parsed in; each read has its own context, so that the cause is that read's.
class ParserContext {
  public:
    // The context carries a pointer to this object as its user data, which is how the static
    // handler finds its way back. The handler is set in the body, when firstError_ has already
    // been constructed.
    ParserContext() : context_(cmsCreateContext(nullptr, this)) {
        if (context_ != nullptr) {
            cmsSetLogErrorHandlerTHR(context_, &ParserContext::Collect);
        }
    }
    ~ParserContext() {
        if (context_ != nullptr) {
            cmsDeleteContext(context_);
        }
    }
    // A copy would delete the same context twice, and the context's user data would still point at
    // the first object.
    ParserContext(const ParserContext&) = delete;
    ParserContext& operator=(const ParserContext&) = delete;

    cmsContext Get() const { return context_; }
    const std::string& FirstError() const { return firstError_; }

  private:
    // Only the first message is kept: later ones tend to follow from the first error and would
    // hide the cause.
    static void Collect(cmsContext context, cmsUInt32Number /*code*/, const char* text) {
        auto* self = static_cast<ParserContext*>(cmsGetContextUserData(context));
        if (self != nullptr && text != nullptr && self->firstError_.empty()) {
            self->firstError_ = text;
        }
    }

    cmsContext context_;
    std::string firstError_;
};

// The parser prints numbers back into text with the C library, which follows the process's
// locale (a window sets the user's): for the time of a parse this thread uses the C locale,
// whose decimal separator is '.'.
class ClassicNumbers {
  public:
    // uselocale changes the calling thread alone, so other threads keep the user's locale. If
    // newlocale fails, neither the constructor nor the destructor touches the thread's locale.
    ClassicNumbers()
        : classic_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))),
          previous_(classic_ != nullptr ? uselocale(classic_) : nullptr) {}
    ~ClassicNumbers() {
        if (classic_ != nullptr) {
            // The previous locale has to be put back before the free, as a locale still in use by
            // a thread must not be freed.
            uselocale(previous_);
            freelocale(classic_);
        }
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

  private:
    // classic_ must stay declared before previous_, whose initializer reads it.
    locale_t classic_;
    locale_t previous_;
};

int32_t ReadBounded(const std::string& path, size_t limit, std::string* bytes,
                    CgatsReport* report) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        report->reason = "cannot open " + path;
        return kDataFileCannotOpen;
    }
    bytes->clear();
    std::array<char, 65536> buffer{};
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (bytes->size() + got > limit) {
            report->reason = "larger than " + std::to_string(limit >> 20) +
                             " MiB, more than any measurement file";
            return kDataFileInvalid;
        }
        bytes->append(buffer.data(), got);
        if (got < buffer.size()) {
            break;
        }
    }
    if (std::ferror(file.get()) != 0) {
        report->reason = "cannot read " + path;
        return kDataFileCannotOpen;
    }
    return 0;
}

// The parser's message reads "<file>: Line <n>, <cause>"; the line becomes the report's.
void TakeParserMessage(const std::string& message, CgatsReport* report) {
    std::string_view text = message;
    const size_t at = text.find("Line ");
    if (at != std::string_view::npos) {
        size_t pos = at + 5;
        int32_t line = 0;
        const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), line);
        pos = static_cast<size_t>(end - text.data());
        if (ec == std::errc{} && pos + 1 < text.size() && text[pos] == ',') {
            report->line = line;
            text.remove_prefix(pos + 1);
        }
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == ':')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    report->reason = text.empty() ? std::string("the CGATS parser refused the file")
                                  : "the CGATS parser refused it: " + std::string(text);
}

// Takes the whole text as one finite number or refuses it, independent of any locale. "12.5"
// passes, while "12.5x" fails because from_chars stops before the end, and "inf" and "nan", which
// from_chars accepts, fail at isfinite. On false the value may already have been written, so
// callers must not use it.
bool ParseNumber(std::string_view text, double* value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // from_chars takes no leading '+', so one is removed here. "+-5" keeps its '+' and is refused
    // instead of being read as -5; a lone "+" is refused too.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), *value, std::chars_format::general);
    return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(*value);
}

// Serves only to choose the wording of a refusal, never to accept a table. The case is folded for
// ASCII letters alone, so the process's locale has no say: "spec_380" and "nm380" match, "NM" and
// "nm380x" do not.
bool IsSpectralField(std::string_view name) {
    const auto upper = [](std::string_view s) {
        std::string u(s);
        for (char& c : u) {
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return u;
    };
    const std::string u = upper(name);
    if (u.starts_with("SPEC")) {
        return true;
    }
    // "nm380" as some instruments' software names its bands
    return u.size() > 2 && u.starts_with("NM") &&
           std::all_of(u.begin() + 2, u.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The wavelength a spectral field names: SPECTRAL_NM_380, SPECTRAL_NM380, SPECTRAL_380,
// SPEC_380, NM_380 or nm380, in any case, the number whole or with decimals.
bool SpectralFieldNm(std::string_view name, double* nm) {
    std::string u(name);
    for (char& c : u) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    constexpr std::array<std::string_view, 6> kPrefixes{"SPECTRAL_NM_", "SPECTRAL_NM", "SPECTRAL_",
                                                        "SPEC_",        "NM_",         "NM"};
    for (std::string_view prefix : kPrefixes) {
        if (!std::string_view(u).starts_with(prefix)) {
            continue;
        }
        const std::string_view digits = std::string_view(u).substr(prefix.size());
        if (digits.empty() || digits.size() > 8 || digits.front() < '0' || digits.front() > '9') {
            return false;
        }
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *nm,
                                               std::chars_format::fixed);
        return ec == std::errc{} && end == digits.data() + digits.size();
    }
    return false;
}

struct SpectralPlace {
    double nm = 0;
    int field = -1;
};

// Where a table's fields stand, -1 for a missing one.
struct FieldPlaces {
    int id = -1;
    int name = -1;
    std::array<int, 4> cmyk{-1, -1, -1, -1};
    std::array<int, 3> lab{-1, -1, -1};
    std::array<int, 3> xyz{-1, -1, -1};
    std::vector<SpectralPlace> spectral;  // by wavelength

    // A colour can be read only when all its places are found. Any tells a partly present colour
    // from an absent one, which the refusal's wording depends on.
    static bool All(std::span<const int> places) {
        return std::all_of(places.begin(), places.end(), [](int p) { return p >= 0; });
    }
    static bool Any(std::span<const int> places) {
        return std::any_of(places.begin(), places.end(), [](int p) { return p >= 0; });
    }
};

constexpr std::array<const char*, 4> kCmykFields{"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
constexpr std::array<const char*, 3> kLabFields{"LAB_L", "LAB_A", "LAB_B"};
constexpr std::array<const char*, 3> kXyzFields{"XYZ_X", "XYZ_Y", "XYZ_Z"};

// A missing field reads as 0 from the parser's value functions: every field is looked up
// first, and a table is taken only with all it needs.
FieldPlaces LocateFields(cmsHANDLE it8) {
    FieldPlaces places;
    places.id = cmsIT8FindDataFormat(it8, "SAMPLE_ID");
    if (places.id < 0) {
        places.id = cmsIT8FindDataFormat(it8, "SampleID");
    }
    places.name = cmsIT8FindDataFormat(it8, "SAMPLE_NAME");
    for (size_t i = 0; i < 4; ++i) {
        places.cmyk[i] = cmsIT8FindDataFormat(it8, kCmykFields[i]);
    }
    for (size_t i = 0; i < 3; ++i) {
        places.lab[i] = cmsIT8FindDataFormat(it8, kLabFields[i]);
        places.xyz[i] = cmsIT8FindDataFormat(it8, kXyzFields[i]);
    }
    char** names = nullptr;
    const int count = cmsIT8EnumDataFormat(it8, &names);
    for (int i = 0; names != nullptr && i < count; ++i) {
        double nm = 0;
        if (names[i] != nullptr && SpectralFieldNm(names[i], &nm)) {
            places.spectral.push_back({nm, i});
        }
    }
    std::sort(places.spectral.begin(), places.spectral.end(),
              [](const SpectralPlace& a, const SpectralPlace& b) { return a.nm < b.nm; });
    return places;
}

// The bands of a table's spectral fields, which must stand at one even interval.
bool SpectralLayout(const std::vector<SpectralPlace>& spectral, SpectralBands* bands,
                    std::string* reason) {
    if (spectral.size() < 2) {
        *reason = "a single spectral field is no spectrum";
        return false;
    }
    const double step = spectral[1].nm - spectral[0].nm;
    for (size_t i = 1; i < spectral.size(); ++i) {
        const double expected = spectral[0].nm + step * static_cast<double>(i);
        if (!(step > 0) || std::fabs(spectral[i].nm - expected) > 1e-6 * std::max(1.0, step)) {
            *reason = "the spectral fields are not at one even interval (" +
                      ShortText(spectral[i - 1].nm) + " nm, then " + ShortText(spectral[i].nm) +
                      " nm)";
            return false;
        }
    }
    bands->startNm = spectral[0].nm;
    bands->stepNm = step;
    bands->count = static_cast<int32_t>(spectral.size());
    return true;
}

// The ISO 13655 condition a file names in MEASUREMENT_CONDITION, empty for none or another word.
std::string MeasurementCondition(cmsHANDLE it8) {
    const char* value = cmsIT8GetProperty(it8, "MEASUREMENT_CONDITION");
    if (value == nullptr) {
        return {};
    }
    std::string_view text = value;
    while (!text.empty() && (text.front() == ' ' || text.front() == '"')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '"')) {
        text.remove_suffix(1);
    }
    if (text.size() == 2 && (text[0] == 'M' || text[0] == 'm') && text[1] >= '0' &&
        text[1] <= '3') {
        return std::string("M") + text[1];
    }
    return {};
}

// Copies the names out, since the array belongs to the parser and goes with its handle. A null
// name becomes an empty string, so that an index in the list remains the column's index.
std::vector<std::string> TableFields(cmsHANDLE it8) {
    char** names = nullptr;
    const int count = cmsIT8EnumDataFormat(it8, &names);
    std::vector<std::string> fields;
    for (int i = 0; names != nullptr && i < count; ++i) {
        fields.emplace_back(names[i] != nullptr ? names[i] : "");
    }
    return fields;
}

// Keeps a message short: of 12 fields the first 8 are shown, followed by " ...".
std::string Listed(const std::vector<std::string>& fields) {
    constexpr size_t kShown = 8;
    std::string text;
    for (size_t i = 0; i < fields.size() && i < kShown; ++i) {
        text += (i == 0 ? "" : " ") + fields[i];
    }
    if (fields.size() > kShown) {
        text += " ...";
    }
    return text.empty() ? "none" : text;
}

// The cause when no table has what a pair of patches needs, from the first table that comes
// closest.
std::string MissingFieldsReason(cmsHANDLE it8, cmsUInt32Number tables) {
    std::string firstFields;
    for (cmsUInt32Number t = 0; t < tables; ++t) {
        if (cmsIT8SetTable(it8, t) < 0) {
            break;
        }
        const FieldPlaces places = LocateFields(it8);
        const std::vector<std::string> fields = TableFields(it8);
        if (t == 0) {
            firstFields = Listed(fields);
        }
        if (!FieldPlaces::All(places.cmyk)) {
            continue;
        }
        const bool spectral = std::any_of(fields.begin(), fields.end(),
                                          [](const std::string& f) { return IsSpectralField(f); });
        if (spectral && !FieldPlaces::Any(places.lab) && !FieldPlaces::Any(places.xyz)) {
            return "the table with CMYK holds spectral fields whose wavelengths cannot be read "
                   "(its fields: " +
                   Listed(fields) + ")";
        }
        const bool towardsLab = FieldPlaces::Any(places.lab) || !FieldPlaces::Any(places.xyz);
        const auto& names = towardsLab ? kLabFields : kXyzFields;
        const auto& found = towardsLab ? places.lab : places.xyz;
        std::string missing;
        for (size_t i = 0; i < 3; ++i) {
            if (found[i] < 0) {
                missing += (missing.empty() ? "" : ", ") + std::string(names[i]);
            }
        }
        return "the table with CMYK has no " + missing + " (its fields: " + Listed(fields) + ")";
    }
    return "no table holds CMYK_C, CMYK_M, CMYK_Y and CMYK_K (fields: " + firstFields + ")";
}

// A table of ids and colours with no device values at all, as the accurate rows are
// exported: a chart of other device values (RGB, or CMYK in part) is not one.
bool ColoursOnly(cmsHANDLE it8, const FieldPlaces& places) {
    if (places.id < 0) {
        return false;
    }
    const std::vector<std::string> fields = TableFields(it8);
    return std::none_of(fields.begin(), fields.end(), [](const std::string& field) {
        return field.rfind("RGB_", 0) == 0 || field.rfind("CMY", 0) == 0;
    });
}

enum class XyzScaleSaid { kNothing, kOne, kHundred };

// What a file says of its XYZ scale: ArgyllCMS's .ti3 files are on a scale of 100, and a
// NORMALIZED_TO_Y_100 keyword says it in so many words.
XyzScaleSaid ScaleSaid(cmsHANDLE it8, const std::string& sheetType) {
    if (const char* normalised = cmsIT8GetProperty(it8, "NORMALIZED_TO_Y_100");
        normalised != nullptr) {
        const std::string value = normalised;
        if (value == "YES" || value == "yes" || value == "Yes") {
            return XyzScaleSaid::kHundred;
        }
        if (value == "NO" || value == "no" || value == "No") {
            return XyzScaleSaid::kOne;
        }
    }
    return sheetType.starts_with("CTI3") ? XyzScaleSaid::kHundred : XyzScaleSaid::kNothing;
}

std::string FieldNamedTwice(const std::vector<std::string>& fields) {
    const auto upper = [](std::string text) {
        for (char& c : text) {
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return text;
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        for (size_t j = i + 1; j < fields.size(); ++j) {
            if (!fields[i].empty() && upper(fields[i]) == upper(fields[j])) {
                return fields[j];
            }
        }
    }
    return {};
}

class TableReader {
  public:
    TableReader(cmsHANDLE it8, const CgatsDataSection* section, CgatsReport* report)
        : it8_(it8), section_(section), report_(report) {}

    int32_t Read(const FieldPlaces& places, int32_t sets, XyzScaleSaid said, CgatsData* data) {
        const bool lab = FieldPlaces::All(places.lab);
        const bool spectral = !lab && !FieldPlaces::All(places.xyz);
        data->colour = lab        ? CgatsColour::kLab
                       : spectral ? CgatsColour::kSpectral
                                  : CgatsColour::kXyz;
        SpectralWeights weights;
        if (spectral) {
            std::string why;
            if (!SpectralLayout(places.spectral, &weights.bands, &why) ||
                !MakeD50Weights(weights.bands, &weights, &why)) {
                report_->field = FieldName(places.spectral.front().field);
                report_->reason = "the spectra cannot be converted: " + why;
                return kDataFileInvalid;
            }
            data->spectralBands = weights.bands;
        }
        const size_t bandCount = places.spectral.size();
        std::vector<double> spectra;
        double largestReflectance = 0;
        data->hasSampleId = places.id >= 0;
        data->hasSampleName = places.name >= 0;
        data->hasCmyk = FieldPlaces::All(places.cmyk);
        data->patches.resize(static_cast<size_t>(sets));
        std::vector<std::array<double, 3>> xyz;
        double largestY = 0;
        double paperY = -1;  // the paper patch's (CMYK 0 0 0 0), when the table has one
        for (int32_t row = 0; row < sets; ++row) {
            CgatsPatch& patch = data->patches[static_cast<size_t>(row)];
            patch.line = Line(row);
            if (places.id >= 0 && !Text(row, places.id, &patch.id)) {
                return kDataFileInvalid;
            }
            if (places.name >= 0 && !Text(row, places.name, &patch.name)) {
                return kDataFileInvalid;
            }
            for (size_t i = 0; i < 4 && data->hasCmyk; ++i) {
                if (!Number(row, places.cmyk[i], &patch.cmyk[i])) {
                    return kDataFileInvalid;
                }
                if (patch.cmyk[i] < 0.0 || patch.cmyk[i] > 100.0) {
                    return Fail(row, places.cmyk[i],
                                ShortText(patch.cmyk[i]) + " outside 0..100 percent");
                }
            }
            if (lab) {
                for (size_t i = 0; i < 3; ++i) {
                    if (!Number(row, places.lab[i], &patch.lab[i])) {
                        return kDataFileInvalid;
                    }
                }
                if (!LabInRange(row, patch.lab, places.lab)) {
                    return kDataFileInvalid;
                }
            } else if (spectral) {
                for (const SpectralPlace& band : places.spectral) {
                    double value = 0;
                    if (!Number(row, band.field, &value)) {
                        return kDataFileInvalid;
                    }
                    largestReflectance = std::max(largestReflectance, value);
                    spectra.push_back(value);
                }
            } else {
                std::array<double, 3> value{};
                for (size_t i = 0; i < 3; ++i) {
                    if (!Number(row, places.xyz[i], &value[i])) {
                        return kDataFileInvalid;
                    }
                }
                largestY = std::max(largestY, value[1]);
                if (std::all_of(patch.cmyk.begin(), patch.cmyk.end(),
                                [](double ink) { return ink == 0.0; })) {
                    paperY = value[1];
                }
                xyz.push_back(value);
            }
        }
        if (spectral) {
            double scale = 0;
            if (!SpectralScale(largestReflectance, &scale, &data->spectralUnitScale)) {
                return kDataFileInvalid;
            }
            for (int32_t row = 0; row < sets; ++row) {
                std::span<double> values(spectra.data() + static_cast<size_t>(row) * bandCount,
                                         bandCount);
                for (size_t i = 0; i < bandCount; ++i) {
                    values[i] /= scale;
                    if (!(values[i] >= kReflectanceMin && values[i] <= kReflectanceMax)) {
                        return Fail(row, places.spectral[i].field,
                                    ShortText(values[i] * scale) + " is not a reflectance");
                    }
                }
                CgatsPatch& patch = data->patches[static_cast<size_t>(row)];
                patch.lab = SpectrumToLab(weights, values);
                const int first = places.spectral.front().field;
                if (!LabInRange(row, patch.lab, {first, first, first})) {
                    return kDataFileInvalid;
                }
            }
        }
        if (!lab && !spectral) {
            if (!DecideScale(said, largestY, paperY, &data->xyzUnitScale)) {
                return kDataFileInvalid;
            }
            const double scale = data->xyzUnitScale ? 1.0 : 100.0;
            for (int32_t row = 0; row < sets; ++row) {
                const auto& value = xyz[static_cast<size_t>(row)];
                const cmsCIEXYZ given{value[0] / scale, value[1] / scale, value[2] / scale};
                cmsCIELab converted{};
                cmsXYZ2Lab(cmsD50_XYZ(), &converted, &given);
                CgatsPatch& patch = data->patches[static_cast<size_t>(row)];
                patch.lab = {converted.L, converted.a, converted.b};
                if (!LabInRange(row, patch.lab, places.xyz)) {
                    return kDataFileInvalid;
                }
            }
        }
        return 0;
    }

  private:
    // Reflectances are fractions of 1 or percent: SPECTRAL_NORM says which when the file has
    // it; otherwise a table whose most reflective band stays below 1.5 holds fractions, as no
    // chart's paper reflects only 1.5 %.
    bool SpectralScale(double largest, double* scale, bool* unitScale) {
        const char* norm = cmsIT8GetProperty(it8_, "SPECTRAL_NORM");
        if (norm != nullptr) {
            double value = 0;
            if (!ParseNumber(norm, &value) || !(value > 0.0 && value <= 1000.0)) {
                report_->field = "SPECTRAL_NORM";
                report_->reason = "SPECTRAL_NORM '" + std::string(norm).substr(0, 40) +
                                  "' is not a scale of reflectance";
                return false;
            }
            *scale = value;
        } else {
            *scale = largest <= kUnitScaleLargestReflectance ? 1.0 : 100.0;
        }
        *unitScale = *scale == 1.0;
        return true;
    }

    // On a scale of 1 no colour's Y exceeds the paper's, about 0.9; on a scale of 100 a chart
    // of dark colours alone stays below 1.5 as well. What the file says decides, then the
    // paper patch (paper is never as dark as Y 1.5 on a scale of 100), then a Y beyond 1.5;
    // a file that tells none of these is refused rather than guessed.
    bool DecideScale(XyzScaleSaid said, double largestY, double paperY, bool* unitScale) {
        const std::string largest = ShortText(largestY);
        if (said == XyzScaleSaid::kOne && largestY > kUnitScaleLargestY) {
            report_->reason =
                "the file says its XYZ is on a scale of 1, but XYZ_Y reaches " + largest;
            return false;
        }
        if (said != XyzScaleSaid::kNothing) {
            *unitScale = said == XyzScaleSaid::kOne;
            return true;
        }
        if (largestY > kUnitScaleLargestY) {
            *unitScale = false;
            return true;
        }
        if (paperY >= 0) {
            *unitScale = true;
            return true;
        }
        report_->reason =
            "no patch's XYZ_Y exceeds " + largest +
            ", which fits XYZ on a scale of 1 as well as dark colours on a scale of 100, and "
            "neither a paper patch (CMYK 0 0 0 0) nor the keyword NORMALIZED_TO_Y_100 says "
            "which; add one of them, or give LAB_L, LAB_A, LAB_B";
        return false;
    }

    // Gives 0, the report's value for an unknown line, when the section has no line for the row.
    int32_t Line(int32_t row) const {
        if (section_ == nullptr || row < 0 ||
            static_cast<size_t>(row) >= section_->setLines.size()) {
            return 0;
        }
        return section_->setLines[static_cast<size_t>(row)];
    }

    // Asks the parser again on each call, which happens only on the way to a refusal. An empty
    // result makes Fail leave the field out of its message.
    std::string FieldName(int field) const {
        char** names = nullptr;
        const int count = cmsIT8EnumDataFormat(it8_, &names);
        if (names == nullptr || field < 0 || field >= count || names[field] == nullptr) {
            return {};
        }
        return names[field];
    }

    // On false the report is already filled, so callers only have to return kCgatsInvalid. Number
    // and LabInRange follow the same rule.
    bool Text(int32_t row, int field, std::string* value) {
        const char* text = cmsIT8GetDataRowCol(it8_, row, field);
        if (text == nullptr) {
            Fail(row, field, "no value");
            return false;
        }
        *value = text;
        return true;
    }

    bool Number(int32_t row, int field, double* value) {
        std::string text;
        if (!Text(row, field, &text)) {
            return false;
        }
        if (!ParseNumber(text, value)) {
            // Cut to 40 characters, so that a long cell does not swamp the message.
            std::string shown = text.substr(0, 40);
            Fail(row, field, "'" + shown + "' is not a number");
            return false;
        }
        return true;
    }

    bool LabInRange(int32_t row, const std::array<double, 3>& lab,
                    const std::array<int, 3>& fields) {
        // The tests are written as the negation of being in range, so that a NaN, which fails
        // every comparison, is refused as well.
        if (!(lab[0] >= kLightnessMin && lab[0] <= kLightnessMax)) {
            Fail(row, fields[0], "L* " + ShortText(lab[0]) + " is not a lightness");
            return false;
        }
        for (size_t i = 1; i < 3; ++i) {
            if (!(std::fabs(lab[i]) <= kChromaticMax)) {
                Fail(row, fields[i],
                     std::string(i == 1 ? "a* " : "b* ") + ShortText(lab[i]) + " is out of range");
                return false;
            }
        }
        return true;
    }

    int32_t Fail(int32_t row, int field, std::string reason) {
        report_->line = Line(row);
        report_->field = FieldName(field);
        report_->reason = "patch " + std::to_string(row + 1) +
                          (report_->field.empty() ? "" : ", " + report_->field) + ": " + reason;
        return kDataFileInvalid;
    }

    cmsHANDLE it8_;
    const CgatsDataSection* section_;
    CgatsReport* report_;
};

int32_t ParseCgats(const PreparedCgatsText& prepared, CgatsData* data, CgatsReport* report) {
    ClassicNumbers classic;
    ParserContext context;
    if (context.Get() == nullptr) {
        report->reason = "the CGATS parser could not be started";
        return kDataFileInvalid;
    }
    It8Ptr it8(cmsIT8LoadFromMem(context.Get(), prepared.text.data(),
                                 static_cast<cmsUInt32Number>(prepared.text.size())));
    if (!it8) {
        TakeParserMessage(context.FirstError(), report);
        return kDataFileInvalid;
    }
    cmsHANDLE handle = it8.get();
    const cmsUInt32Number tables = cmsIT8TableCount(handle);
    // A table with CMYK first; a table of ids and colours only when no table has CMYK.
    for (const bool withCmyk : {true, false}) {
        for (cmsUInt32Number t = 0; t < tables; ++t) {
            if (cmsIT8SetTable(handle, t) < 0) {
                break;
            }
            const FieldPlaces places = LocateFields(handle);
            if ((withCmyk ? !FieldPlaces::All(places.cmyk) : !ColoursOnly(handle, places)) ||
                (!FieldPlaces::All(places.lab) && !FieldPlaces::All(places.xyz) &&
                 places.spectral.empty())) {
                continue;
            }
            const CgatsDataSection* section =
                t < prepared.sections.size() ? &prepared.sections[t] : nullptr;
            const double declared = cmsIT8GetPropertyDbl(handle, "NUMBER_OF_SETS");
            if (section == nullptr || declared != static_cast<double>(section->sets)) {
                report->reason = "the size of table " + std::to_string(t + 1) + " is unclear";
                return kDataFileInvalid;
            }
            data->sheetType = prepared.sheetType;
            data->tableCount = static_cast<int32_t>(tables);
            data->table = static_cast<int32_t>(t);
            data->fields = TableFields(handle);
            data->decimalComma = prepared.decimalComma;
            data->measurementCondition = MeasurementCondition(handle);
            // The parser finds the first of two columns of one name: the other would be dropped
            // without a word, whichever of them was meant.
            if (const std::string twice = FieldNamedTwice(data->fields); !twice.empty()) {
                report->field = twice;
                report->reason = "the DATA_FORMAT of table " + std::to_string(t + 1) + " names " +
                                 twice + " twice";
                return kDataFileInvalid;
            }
            return TableReader(handle, section, report)
                .Read(places, section->sets, ScaleSaid(handle, prepared.sheetType), data);
        }
    }
    report->reason = MissingFieldsReason(handle, tables);
    return kDataFileInvalid;
}

// Ids are written without quotes, so a blank would split one into two columns and an empty one
// would shift the row to the left.
bool IsWritableId(std::string_view id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

constexpr size_t kLongestText = 200;

bool IsWritableCharacter(char c) {
    return static_cast<unsigned char>(c) >= 32 && c != '"' && c != 127;
}

// Why a keyword's text cannot be written, or empty.
std::string TextProblem(const char* what, std::string_view text) {
    if (text.size() > kLongestText) {
        return std::string(what) + " is longer than " + std::to_string(kLongestText) +
               " characters";
    }
    if (!std::all_of(text.begin(), text.end(), IsWritableCharacter)) {
        return std::string(what) + " holds a quotation mark or a control character";
    }
    return {};
}

bool ComposeCgats(const CgatsExport& content, std::string* text, std::string* problem) {
    for (const auto& [what, value] : {std::pair{"the descriptor", &content.descriptor},
                                      std::pair{"the date", &content.created}}) {
        if (std::string why = TextProblem(what, *value); !why.empty()) {
            *problem = std::move(why);
            return false;
        }
    }
    if (content.patches.empty()) {
        *problem = "no patches to write";
        return false;
    }
    const bool names = std::any_of(content.patches.begin(), content.patches.end(),
                                   [](const CgatsPatch& p) { return !p.name.empty(); });
    std::string fields = "SAMPLE_ID";
    int count = 1;
    if (names) {
        fields += " SAMPLE_NAME";
        ++count;
    }
    if (content.withCmyk) {
        fields += " CMYK_C CMYK_M CMYK_Y CMYK_K";
        count += 4;
    }
    fields += " LAB_L LAB_A LAB_B";
    count += 3;

    std::string& out = *text;
    out = "CTI3\n\n";
    out += "DESCRIPTOR \"" + content.descriptor + "\"\n";
    out += "ORIGINATOR \"Vellicor\"\n";
    if (!content.created.empty()) {
        out += "CREATED \"" + content.created + "\"\n";
    }
    out += "DEVICE_CLASS \"OUTPUT\"\n";
    out += std::string("COLOR_REP \"") + (content.withCmyk ? "CMYK_LAB" : "LAB") + "\"\n\n";
    out += "NUMBER_OF_FIELDS " + std::to_string(count) + "\n";
    out += "BEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\n\n";
    out += "NUMBER_OF_SETS " + std::to_string(content.patches.size()) + "\n";
    out += "BEGIN_DATA\n";
    for (size_t i = 0; i < content.patches.size(); ++i) {
        const CgatsPatch& patch = content.patches[i];
        const std::string which = "patch " + std::to_string(i + 1);
        if (!IsWritableId(patch.id)) {
            *problem = which + ": the id '" + patch.id.substr(0, 40) +
                       "' is not a name of letters, digits, '_', '-' and '.'";
            return false;
        }
        out += patch.id;
        if (names) {
            if (std::string why = TextProblem("the name", patch.name); !why.empty()) {
                *problem = which + ": " + why;
                return false;
            }
            out += " \"" + patch.name + "\"";
        }
        if (content.withCmyk) {
            for (double v : patch.cmyk) {
                if (!(v >= 0.0 && v <= 100.0)) {
                    *problem = which + ": a CMYK value outside 0..100";
                    return false;
                }
                out += ' ';
                out += FixedText(v, 4);
            }
        }
        if (!(patch.lab[0] >= kLightnessMin && patch.lab[0] <= kLightnessMax) ||
            !(std::fabs(patch.lab[1]) <= kChromaticMax) ||
            !(std::fabs(patch.lab[2]) <= kChromaticMax)) {
            *problem = which + ": an L*a*b* value that is not a colour";
            return false;
        }
        for (double v : patch.lab) {
            out += ' ';
            out += FixedText(v, 4);
        }
        out += '\n';
    }
    out += "END_DATA\n";
    return true;
}

template <typename T>
std::array<double, 3> AsDoubles(const std::array<T, 3>& lab) {
    return {static_cast<double>(lab[0]), static_cast<double>(lab[1]), static_cast<double>(lab[2])};
}

// Run before any row is used, since the exports index the record with [], which checks nothing. An
// empty list passes.
bool RowsInRecord(std::span<const int32_t> rows, std::string* reason) {
    for (int32_t row : rows) {
        if (row < 0 || row >= kMeasurementRows) {
            if (reason != nullptr) {
                *reason = "row " + std::to_string(row) + " outside the record";
            }
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ReadingProblem(double x, double y, double z) {
    // Below zero only by an instrument's noise on black.
    constexpr double kNoise = -0.001;
    const std::array<double, 3> xyz = {x, y, z};
    const auto shown = [](double v) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%.5g", v);
        return std::string(text.data());
    };
    const std::string given = "XYZ " + shown(100 * x) + " " + shown(100 * y) + " " + shown(100 * z);
    if (!std::all_of(xyz.begin(), xyz.end(), [](double v) { return std::isfinite(v); })) {
        return "the reading is not a number";
    }
    if (!std::all_of(xyz.begin(), xyz.end(), [&](double v) { return v >= kNoise; })) {
        return "the reading " + given + " is below zero, which no colour is";
    }
    const cmsCIEXYZ given01{x, y, z};
    cmsCIELab lab{};
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &given01);
    if (!(lab.L <= kLightnessMax) || !(std::fabs(lab.a) <= kChromaticMax) ||
        !(std::fabs(lab.b) <= kChromaticMax)) {
        return "the reading " + given + " (L*a*b* " + shown(lab.L) + " " + shown(lab.a) + " " +
               shown(lab.b) + ") is beyond any colour a print can have";
    }
    return {};
}

namespace {

int32_t ReadText(std::string bytes, CgatsData* data, CgatsReport* out) {
    if (LooksLikeXml(bytes)) {
        return ReadCxfText(bytes, data, out);
    }
    if (bytes.size() > kCgatsMaxFileBytes) {
        out->reason = "larger than " + std::to_string(kCgatsMaxFileBytes >> 20) +
                      " MiB, more than any measurement file";
        return kDataFileInvalid;
    }
    PreparedCgatsText prepared;
    Failure problem;
    if (!PrepareCgatsText(bytes, &prepared, &problem)) {
        out->line = problem.line;
        out->reason = std::move(problem.reason);
        return problem.status;
    }
    bytes = std::string();
    CgatsData read;
    const int32_t parsed = ParseCgats(prepared, &read, out);
    if (parsed != 0) {
        return parsed;
    }
    if (read.patches.empty()) {
        out->reason = "the table holds no patches";
        return kDataFileInvalid;
    }
    *data = std::move(read);
    return 0;
}

}  // namespace

int32_t ReadCgatsFile(const std::string& path, CgatsData* data, CgatsReport* report) {
    CgatsReport local;
    CgatsReport* out = report != nullptr ? report : &local;
    *out = CgatsReport{};
    std::string bytes;
    out->status = ReadBounded(path, kCxfMaxFileBytes, &bytes, out);
    if (out->status != kOk) {
        return out->status;
    }
    return ReadCgatsText(std::move(bytes), data, out);
}

int32_t ReadMeasurementText(const std::string& path, std::string* text, CgatsReport* report) {
    CgatsReport local;
    CgatsReport* out = report != nullptr ? report : &local;
    *out = CgatsReport{};
    out->status = ReadBounded(path, kCxfMaxFileBytes, text, out);
    return out->status;
}

int32_t ReadCgatsText(std::string bytes, CgatsData* data, CgatsReport* report) {
    CgatsReport local;
    CgatsReport* out = report != nullptr ? report : &local;
    *out = CgatsReport{};
    out->status = ReadText(std::move(bytes), data, out);
    return out->status;
}

int32_t WriteCgatsFile(const std::string& path, const CgatsExport& content, Failure* failure,
                       OnExisting onExisting) {
    std::string text;
    std::string problem;
    if (!ComposeCgats(content, &text, &problem) ||
        WriteFileAtomically(
            path,
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
            onExisting, &problem) != AtomicWriteResult::kOk) {
        return Fail(failure, kDataFileCannotOpen, std::move(problem));
    }
    return 0;
}

bool CgatsExportFromLabRev(const AdjustWork& work, std::span<const int32_t> rows,
                           MeasurementColumn column, CgatsExport* content, std::string* reason) {
    if (!RowsInRecord(rows, reason)) {
        return false;
    }
    const LabRows& source = column == MeasurementColumn::kTarget    ? work.accurateTargetLab
                            : column == MeasurementColumn::kPrinter ? work.accuratePrinterLab
                                                                    : work.accurateAdjustedLab;
    // Built apart and moved over at the end, so a refused row leaves the caller's content alone.
    // The move replaces all of it, so a descriptor or date has to be set after the call.
    CgatsExport out;
    out.withCmyk = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        CgatsPatch patch;
        // The id is the place in the list, not the record's row: rows 5 and 2 become patches "1"
        // and "2". A row listed twice is written twice, under two ids.
        patch.id = std::to_string(i + 1);
        patch.lab = AsDoubles(source[static_cast<size_t>(rows[i])]);
        out.patches.push_back(std::move(patch));
    }
    *content = std::move(out);
    return true;
}

// Works as the export above does, but takes ink and colour from the same spot entry, so the two
// cannot come from different rows. The CMYK range is left for ComposeCgats to check.
bool CgatsExportFromPointRev(const AdjustWork& work, std::span<const int32_t> rows,
                             MeasurementColumn column, CgatsExport* content, std::string* reason) {
    if (!RowsInRecord(rows, reason)) {
        return false;
    }
    CgatsExport out;
    out.withCmyk = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SpotEntry& entry = work.spotEntries[static_cast<size_t>(rows[i])];
        CgatsPatch patch;
        patch.id = std::to_string(i + 1);
        for (size_t c = 0; c < 4; ++c) {
            patch.cmyk[c] = static_cast<double>(entry.cmyk[c]);
        }
        patch.lab = column == MeasurementColumn::kTarget    ? entry.targetLab
                    : column == MeasurementColumn::kPrinter ? entry.printerLab
                                                            : entry.adjustedLab;
        out.patches.push_back(std::move(patch));
    }
    *content = std::move(out);
    return true;
}

}  // namespace vellicor
