#include "measure/CxfFile.h"

#include <expat.h>
#include <lcms2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "colour/Reflectance.h"
#include "measure/CgatsText.h"
#include "measure/NumberText.h"

namespace vellicor {
namespace {

constexpr double kUnitScaleLargest = 1.5;  // as for a CGATS file's XYZ and spectra
constexpr double kDefaultIncrementNm = 10.0;
constexpr size_t kMaxBands = static_cast<size_t>(kSpectralMaxBands);

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

struct ColourSpecification {
    std::string illuminant;
    std::string observer;
    double startNm = NAN;
    double incrementNm = NAN;
};

struct CxfObject {
    std::string type;
    std::string name;
    std::string id;
    int32_t line = 0;
    std::optional<std::array<double, 4>> cmyk;
    std::optional<std::array<double, 3>> lab;
    std::string labSpecification;
    std::optional<std::array<double, 3>> xyz;
    std::string xyzSpecification;
    std::vector<double> spectrum;
    double spectrumStartNm = NAN;
    std::string spectrumSpecification;

    bool HasColour() const { return lab || xyz || !spectrum.empty(); }
};

// The name without its namespace prefix: CxF files are written with "cc:" and without.
std::string_view LocalName(const XML_Char* name) {
    std::string_view text = name;
    const size_t colon = text.rfind(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// "Color..." and "Colour..." both occur.
bool Is(std::string_view name, std::string_view american) {
    if (name == american) {
        return true;
    }
    const size_t at = american.find("Color");
    if (at == std::string_view::npos) {
        return false;
    }
    std::string british(american);
    british.insert(at + 4, "u");
    return name == british;
}

std::string Attribute(const XML_Char** attributes, std::string_view wanted) {
    for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        if (LocalName(attributes[i]) == wanted) {
            return attributes[i + 1];
        }
    }
    return {};
}

bool ParseNumber(std::string_view text, double* value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    if (text.size() > 1 && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), *value, std::chars_format::general);
    return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(*value);
}

class CxfReader {
  public:
    explicit CxfReader(XML_Parser parser) : parser_(parser) {}

    static void XMLCALL Start(void* user, const XML_Char* name, const XML_Char** attributes) {
        static_cast<CxfReader*>(user)->OnStart(LocalName(name), attributes);
    }
    static void XMLCALL End(void* user, const XML_Char* name) {
        static_cast<CxfReader*>(user)->OnEnd(LocalName(name));
    }
    static void XMLCALL Text(void* user, const XML_Char* text, int length) {
        static_cast<CxfReader*>(user)->OnText(std::string_view(text, static_cast<size_t>(length)));
    }
    static void XMLCALL Doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
        static_cast<CxfReader*>(user)->Stop(
            "it holds a document type declaration, which CxF files have not");
    }
    static void XMLCALL Entity(void* user, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<CxfReader*>(user)->Stop("it declares entities, which CxF files do not");
    }

    const std::string& Failure() const { return failure_; }
    int32_t FailureLine() const { return failureLine_; }
    bool SawCxf() const { return sawCxf_; }
    std::vector<CxfObject>& Objects() { return objects_; }
    const std::map<std::string, ColourSpecification>& Specifications() const {
        return specifications_;
    }

  private:
    void Stop(std::string reason) {
        if (failure_.empty()) {
            failure_ = std::move(reason);
            failureLine_ = static_cast<int32_t>(XML_GetCurrentLineNumber(parser_));
        }
        XML_StopParser(parser_, XML_FALSE);
    }

    std::string_view Parent(size_t up = 1) const {
        return path_.size() > up ? std::string_view(path_[path_.size() - 1 - up])
                                 : std::string_view();
    }

    void OnStart(std::string_view name, const XML_Char** attributes) {
        if (!failure_.empty()) {
            return;
        }
        if (path_.size() >= static_cast<size_t>(kCxfMaxDepth) || ++elements_ > kCxfMaxElements) {
            Stop("nested deeper or holding more elements than any CxF file");
            return;
        }
        if (path_.empty()) {
            sawCxf_ = name == "CxF";
        }
        path_.emplace_back(name);
        text_.clear();
        if (name == "Object" && Parent() == "ObjectCollection") {
            if (objects_.size() >= static_cast<size_t>(kCgatsMaxSets)) {
                Stop("more objects than any chart has patches");
                return;
            }
            CxfObject object;
            object.type = Attribute(attributes, "ObjectType");
            object.name = Attribute(attributes, "Name");
            object.id = Attribute(attributes, "Id");
            object.line = static_cast<int32_t>(XML_GetCurrentLineNumber(parser_));
            objects_.push_back(std::move(object));
            inObject_ = true;
        } else if (inObject_ && Is(name, "ColorCIELab")) {
            Current().labSpecification = Attribute(attributes, "ColorSpecification");
            triple_ = {NAN, NAN, NAN};
        } else if (inObject_ && Is(name, "ColorCIEXYZ")) {
            Current().xyzSpecification = Attribute(attributes, "ColorSpecification");
            triple_ = {NAN, NAN, NAN};
        } else if (inObject_ && Is(name, "ColorCMYK")) {
            quad_ = {NAN, NAN, NAN, NAN};
        } else if (inObject_ && name == "ReflectanceSpectrum") {
            Current().spectrumSpecification = Attribute(attributes, "ColorSpecification");
            const std::string start = Attribute(attributes, "StartWL");
            if (!start.empty() && !ParseNumber(start, &Current().spectrumStartNm)) {
                Stop("StartWL '" + start.substr(0, 40) + "' is not a wavelength");
            }
        } else if (Is(name, "ColorSpecification") && Is(Parent(), "ColorSpecificationCollection")) {
            specification_ = Attribute(attributes, "Id");
            specifications_[specification_];
        } else if (name == "WavelengthRange" && !specification_.empty()) {
            ColourSpecification& entry = specifications_[specification_];
            const std::string start = Attribute(attributes, "StartWL");
            const std::string increment = Attribute(attributes, "Increment");
            if ((!start.empty() && !ParseNumber(start, &entry.startNm)) ||
                (!increment.empty() && !ParseNumber(increment, &entry.incrementNm))) {
                Stop("a WavelengthRange whose StartWL or Increment is not a number");
            }
        }
    }

    void OnText(std::string_view text) {
        if (!failure_.empty()) {
            return;
        }
        if (text_.size() + text.size() > kCxfMaxTextBytes) {
            Stop("an element's text is longer than any value of a CxF file");
            return;
        }
        text_.append(text);
    }

    void OnEnd(std::string_view name) {
        if (!failure_.empty()) {
            return;
        }
        const std::string_view parent = Parent();
        if (inObject_) {
            EndInObject(name, parent);
        } else if (!specification_.empty()) {
            if (name == "Illuminant" && parent == "TristimulusSpec") {
                specifications_[specification_].illuminant = Trimmed();
            } else if (name == "Observer" && parent == "TristimulusSpec") {
                specifications_[specification_].observer = Trimmed();
            } else if (Is(name, "ColorSpecification")) {
                specification_.clear();
            }
        }
        path_.pop_back();
        text_.clear();
    }

    void EndInObject(std::string_view name, std::string_view parent) {
        static constexpr std::array<std::string_view, 3> kLab{"L", "A", "B"};
        static constexpr std::array<std::string_view, 3> kXyz{"X", "Y", "Z"};
        static constexpr std::array<std::string_view, 4> kInks{"Cyan", "Magenta", "Yellow",
                                                               "Black"};
        if (Is(parent, "ColorCIELab") || Is(parent, "ColorCIEXYZ")) {
            const auto& names = Is(parent, "ColorCIELab") ? kLab : kXyz;
            for (size_t i = 0; i < names.size(); ++i) {
                if (name == names[i] && !Number(&triple_[i])) {
                    return;
                }
            }
        } else if (Is(parent, "ColorCMYK")) {
            for (size_t i = 0; i < kInks.size(); ++i) {
                if (name == kInks[i] && !Number(&quad_[i])) {
                    return;
                }
            }
        } else if (Is(name, "ColorCIELab") || Is(name, "ColorCIEXYZ")) {
            if (!std::all_of(triple_.begin(), triple_.end(),
                             [](double v) { return std::isfinite(v); })) {
                Stop(std::string(name) + " without all three of its values");
                return;
            }
            (Is(name, "ColorCIELab") ? Current().lab : Current().xyz) = triple_;
        } else if (Is(name, "ColorCMYK")) {
            if (!std::all_of(quad_.begin(), quad_.end(),
                             [](double v) { return std::isfinite(v); })) {
                Stop("ColorCMYK without all four of Cyan, Magenta, Yellow and Black");
                return;
            }
            Current().cmyk = quad_;
        } else if (name == "ReflectanceSpectrum") {
            SpectrumValues();
        } else if (name == "Object") {
            inObject_ = false;
        }
    }

    void SpectrumValues() {
        std::vector<double>& values = Current().spectrum;
        values.clear();
        std::string_view text = text_;
        while (!text.empty()) {
            const size_t start = text.find_first_not_of(" \t\r\n");
            if (start == std::string_view::npos) {
                break;
            }
            text.remove_prefix(start);
            const size_t end = std::min(text.find_first_of(" \t\r\n"), text.size());
            double value = 0;
            if (!ParseNumber(text.substr(0, end), &value)) {
                Stop("'" + std::string(text.substr(0, std::min<size_t>(end, 40))) +
                     "' in a ReflectanceSpectrum is not a number");
                return;
            }
            if (values.size() >= kMaxBands) {
                Stop("a ReflectanceSpectrum with more bands than any instrument measures");
                return;
            }
            values.push_back(value);
            text.remove_prefix(end);
        }
    }

    bool Number(double* value) {
        if (!ParseNumber(text_, value)) {
            Stop("'" + text_.substr(0, 40) + "' in " + path_.back() + " is not a number");
            return false;
        }
        return true;
    }

    std::string Trimmed() const {
        const size_t start = text_.find_first_not_of(" \t\r\n");
        if (start == std::string::npos) {
            return {};
        }
        return text_.substr(start, text_.find_last_not_of(" \t\r\n") - start + 1);
    }

    CxfObject& Current() { return objects_.back(); }

    XML_Parser parser_;
    std::vector<std::string> path_;
    std::string text_;
    int64_t elements_ = 0;
    bool sawCxf_ = false;
    bool inObject_ = false;
    std::array<double, 3> triple_{};
    std::array<double, 4> quad_{};
    std::string specification_;
    std::vector<CxfObject> objects_;
    std::map<std::string, ColourSpecification> specifications_;
    std::string failure_;
    int32_t failureLine_ = 0;
};

// A colour specification names D50 and the 2° observer, or names nothing (taken as the ICC
// connection space's, which every CxF writer of print measurements uses).
bool IsD50TwoDegrees(const std::map<std::string, ColourSpecification>& specifications,
                     const std::string& id) {
    const auto found = specifications.find(id);
    if (found == specifications.end()) {
        return true;
    }
    const ColourSpecification& entry = found->second;
    const bool d50 = entry.illuminant.empty() || entry.illuminant.find("D50") != std::string::npos;
    const bool twoDegrees =
        entry.observer.empty() || (entry.observer.find('2') != std::string::npos &&
                                   entry.observer.find("10") == std::string::npos);
    return d50 && twoDegrees;
}

std::string SpecificationText(const std::map<std::string, ColourSpecification>& specifications,
                              const std::string& id) {
    const auto found = specifications.find(id);
    return found == specifications.end()
               ? std::string()
               : found->second.illuminant + " and " + found->second.observer;
}

struct Resolved {
    CgatsData data;
    std::string reason;
    int32_t line = 0;
};

class PatchMaker {
  public:
    PatchMaker(const std::map<std::string, ColourSpecification>& specifications,
               double spectralScale, double xyzScale)
        : specifications_(specifications), spectralScale_(spectralScale), xyzScale_(xyzScale) {}

    // The colour of a measurement object; false with the cause in `reason`.
    bool Colour(const CxfObject& object, std::array<double, 3>* lab, CgatsColour* from,
                SpectralBands* bands, std::string* reason) {
        if (object.lab && IsD50TwoDegrees(specifications_, object.labSpecification)) {
            *lab = *object.lab;
            *from = CgatsColour::kLab;
            return true;
        }
        if (!object.spectrum.empty()) {
            const SpectralWeights* weights = Weights(object, reason);
            if (weights == nullptr) {
                return false;
            }
            std::vector<double> values = object.spectrum;
            for (double& v : values) {
                v /= spectralScale_;
                if (!(v >= -0.1 && v <= 3.0)) {
                    *reason = ShortText(v * spectralScale_) +
                              " in its ReflectanceSpectrum is "
                              "not a reflectance";
                    return false;
                }
            }
            *lab = SpectrumToLab(*weights, values);
            *from = CgatsColour::kSpectral;
            *bands = weights->bands;
            return true;
        }
        if (object.xyz && IsD50TwoDegrees(specifications_, object.xyzSpecification)) {
            const cmsCIEXYZ given{(*object.xyz)[0] / xyzScale_, (*object.xyz)[1] / xyzScale_,
                                  (*object.xyz)[2] / xyzScale_};
            cmsCIELab converted{};
            cmsXYZ2Lab(cmsD50_XYZ(), &converted, &given);
            *lab = {converted.L, converted.a, converted.b};
            *from = CgatsColour::kXyz;
            return true;
        }
        *reason = "its colour is for " +
                  SpecificationText(specifications_, object.lab ? object.labSpecification
                                                                : object.xyzSpecification) +
                  ", not D50 and 2\u00b0, and it has no spectrum to convert";
        return false;
    }

  private:
    const SpectralWeights* Weights(const CxfObject& object, std::string* reason) {
        const auto found = specifications_.find(object.spectrumSpecification);
        SpectralBands bands;
        bands.startNm = object.spectrumStartNm;
        bands.stepNm = kDefaultIncrementNm;
        if (found != specifications_.end()) {
            if (!std::isfinite(bands.startNm)) {
                bands.startNm = found->second.startNm;
            }
            if (std::isfinite(found->second.incrementNm)) {
                bands.stepNm = found->second.incrementNm;
            }
        }
        bands.count = static_cast<int32_t>(object.spectrum.size());
        if (!std::isfinite(bands.startNm)) {
            *reason = "its ReflectanceSpectrum has no StartWL";
            return nullptr;
        }
        for (const SpectralWeights& known : weights_) {
            if (known.bands.startNm == bands.startNm && known.bands.stepNm == bands.stepNm &&
                known.bands.count == bands.count) {
                return &known;
            }
        }
        SpectralWeights made;
        std::string why;
        if (!MakeD50Weights(bands, &made, &why)) {
            *reason = "its ReflectanceSpectrum cannot be converted: " + why;
            return nullptr;
        }
        weights_.push_back(std::move(made));
        return &weights_.back();
    }

    const std::map<std::string, ColourSpecification>& specifications_;
    double spectralScale_;
    double xyzScale_;
    std::vector<SpectralWeights> weights_;
};

bool LabInRange(const std::array<double, 3>& lab) {
    return lab[0] >= kMeasuredLightnessMin && lab[0] <= kMeasuredLightnessMax &&
           std::fabs(lab[1]) <= kMeasuredChromaticMax && std::fabs(lab[2]) <= kMeasuredChromaticMax;
}

Resolved Resolve(std::vector<CxfObject>& objects,
                 const std::map<std::string, ColourSpecification>& specifications) {
    Resolved out;
    double largestReflectance = 0;
    double largestY = 0;
    std::map<std::string, const CxfObject*> targets;
    for (const CxfObject& object : objects) {
        for (double v : object.spectrum) {
            largestReflectance = std::max(largestReflectance, v);
        }
        if (object.xyz) {
            largestY = std::max(largestY, (*object.xyz)[1]);
        }
        if (object.cmyk && !object.HasColour() && !object.name.empty()) {
            targets.emplace(object.name, &object);
        }
    }
    const double spectralScale = largestReflectance <= kUnitScaleLargest ? 1.0 : 100.0;
    const double xyzScale = largestY <= kUnitScaleLargest ? 1.0 : 100.0;
    PatchMaker maker(specifications, spectralScale, xyzScale);
    CgatsData& data = out.data;
    data.sheetType = "CxF3";
    data.tableCount = 1;
    data.hasSampleId = true;
    bool first = true;
    for (const CxfObject& object : objects) {
        if (!object.HasColour()) {
            continue;
        }
        const CxfObject* target = &object;
        if (!object.cmyk) {
            const auto found = targets.find(object.name);
            if (found == targets.end()) {
                continue;  // a measurement of no patch of the chart, such as the paper alone
            }
            target = found->second;
        }
        const std::string which = "object '" + object.name.substr(0, 40) + "'";
        CgatsPatch patch;
        patch.id = !object.name.empty() ? object.name : object.id;
        patch.line = object.line;
        patch.cmyk = *target->cmyk;
        for (double v : patch.cmyk) {
            if (!(v >= 0.0 && v <= 100.0)) {
                out.reason = which + ": CMYK " + ShortText(v) + " outside 0..100 percent";
                out.line = target->line;
                return out;
            }
        }
        CgatsColour from = CgatsColour::kLab;
        SpectralBands bands;
        std::string why;
        if (!maker.Colour(object, &patch.lab, &from, &bands, &why)) {
            out.reason = which + ": " + why;
            out.line = object.line;
            return out;
        }
        if (!LabInRange(patch.lab)) {
            out.reason = which + ": L*a*b* " + ShortText(patch.lab[0]) + ", " +
                         ShortText(patch.lab[1]) + ", " + ShortText(patch.lab[2]) +
                         " is not a colour";
            out.line = object.line;
            return out;
        }
        if (first) {
            data.colour = from;
            data.spectralBands = bands;
            data.spectralUnitScale = from == CgatsColour::kSpectral && spectralScale == 1.0;
            data.xyzUnitScale = from == CgatsColour::kXyz && xyzScale == 1.0;
            data.fields = {"Name", "ColorCMYK",
                           from == CgatsColour::kLab        ? "ColorCIELab"
                           : from == CgatsColour::kSpectral ? "ReflectanceSpectrum"
                                                            : "ColorCIEXYZ"};
            first = false;
        }
        data.patches.push_back(std::move(patch));
    }
    if (data.patches.empty()) {
        out.reason =
            "no object holds CMYK with a colour, nor are measurements joined to CMYK by "
            "their Name (" +
            std::to_string(objects.size()) + " objects)";
    }
    return out;
}

}  // namespace

bool LooksLikeXml(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && bytes[start] == '<';
}

namespace {

int32_t ReadCxf(std::string_view bytes, CgatsData* data, CgatsReport* out) {
    if (bytes.size() > kCxfMaxFileBytes) {
        out->reason = "larger than " + std::to_string(kCxfMaxFileBytes >> 20) +
                      " MiB, more than any CxF file";
        return kDataFileInvalid;
    }
    ParserPtr parser(XML_ParserCreate("UTF-8"));
    if (!parser) {
        out->reason = "the XML parser could not be started";
        return kDataFileInvalid;
    }
    CxfReader reader(parser.get());
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &CxfReader::Start, &CxfReader::End);
    XML_SetCharacterDataHandler(parser.get(), &CxfReader::Text);
    XML_SetStartDoctypeDeclHandler(parser.get(), &CxfReader::Doctype);
    XML_SetEntityDeclHandler(parser.get(), &CxfReader::Entity);
    const XML_Status status =
        XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    if (!reader.Failure().empty()) {
        out->line = reader.FailureLine();
        out->reason = "the CxF file is refused: " + reader.Failure();
        return kDataFileInvalid;
    }
    if (status != XML_STATUS_OK) {
        out->line = static_cast<int32_t>(XML_GetCurrentLineNumber(parser.get()));
        out->reason = std::string("the XML is not well formed: ") +
                      XML_ErrorString(XML_GetErrorCode(parser.get()));
        return kDataFileInvalid;
    }
    if (!reader.SawCxf()) {
        out->reason = "an XML document, but not a CxF file (its root is not CxF)";
        return kDataFileInvalid;
    }
    Resolved resolved = Resolve(reader.Objects(), reader.Specifications());
    if (!resolved.reason.empty()) {
        out->line = resolved.line;
        out->reason = std::move(resolved.reason);
        return kDataFileInvalid;
    }
    *data = std::move(resolved.data);
    return 0;
}

}  // namespace

int32_t ReadCxfText(std::string_view bytes, CgatsData* data, CgatsReport* report) {
    CgatsReport local;
    CgatsReport* out = report != nullptr ? report : &local;
    *out = CgatsReport{};
    out->status = ReadCxf(bytes, data, out);
    return out->status;
}

}  // namespace vellicor
