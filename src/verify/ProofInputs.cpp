#include "verify/ProofInputs.h"

#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "colour/LcmsHandles.h"
#include "measure/CgatsText.h"
#include "measure/MeasurementImport.h"
#include "measure/PatchPairing.h"

namespace vellicor {
namespace {

LabColour LabOf(const std::array<double, 3>& v) {
    return LabColour{v[0], v[1], v[2]};
}

bool SameCmyk(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(a[i] - b[i]) > kWedgeCmykTolerance) {
            return false;
        }
    }
    return true;
}

std::string CmykText(const std::array<double, 4>& v) {
    char text[80];
    std::snprintf(text, sizeof text, "C %g M %g Y %g K %g", v[0], v[1], v[2], v[3]);
    return text;
}

// ArgyllCMS's own charts count SAMPLE_LOC in NUMBER_OF_FIELDS without listing it
// (FograStrip3.ti1 says 9 and lists 8), which LittleCMS refuses. The count is put right from
// the list in a private copy that is read instead.
int32_t ReadChartWithListedFieldCount(const std::string& path, CgatsData* data,
                                      CgatsReport* report) {
    std::ifstream in(path, std::ios::binary);
    std::string text(kCgatsMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    const size_t begin = text.find("BEGIN_DATA_FORMAT");
    const size_t end = text.find("END_DATA_FORMAT");
    const size_t count = text.find("NUMBER_OF_FIELDS");
    if (!in.eof() || begin == std::string::npos || end == std::string::npos || end < begin ||
        count == std::string::npos) {
        return kDataFileInvalid;
    }
    std::istringstream names(text.substr(begin + 17, end - begin - 17));
    int32_t listed = 0;
    for (std::string name; names >> name;) {
        ++listed;
    }
    const size_t lineEnd = std::min(text.find('\n', count), text.size());
    text.replace(count, lineEnd - count, "NUMBER_OF_FIELDS " + std::to_string(listed));
    std::string copy = (std::filesystem::temp_directory_path() / "vellicor-wedge-XXXXXX").string();
    const int fd = ::mkstemp(copy.data());
    if (fd < 0) {
        return kDataFileCannotOpen;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    const int32_t status = written ? ReadCgatsFile(copy, data, report) : kDataFileCannotOpen;
    ::unlink(copy.c_str());
    return status;
}

// The file, the line when there is one, and the cause: "chart.txt:12: a letter in a number".
std::string PlacedReason(const std::string& path, const CgatsReport& report) {
    return path + (report.line > 0 ? ":" + std::to_string(report.line) : "") + ": " + report.reason;
}

}  // namespace

int32_t ProofPatchesFromFiles(const std::string& targetPath, const std::string& proofPath,
                              bool mixedConditions, std::vector<ProofPatch>* patches,
                              std::string* conditionsNote, Failure* failure) {
    MeasurementImport request;
    request.targetPath = targetPath;
    request.printerPath = proofPath;
    request.mixedConditions = mixedConditions;
    MeasurementImportReport read;
    const int32_t status = ReadMeasurementPairs(request, &read);
    if (conditionsNote != nullptr) {
        *conditionsNote = read.mixedConditions;
    }
    if (status != 0) {
        return Fail(failure, status, read.reason);
    }
    patches->clear();
    for (const MeasurementPair& pair : read.paired) {
        ProofPatch p;
        p.id = pair.id;
        p.name = pair.name;
        p.cmyk = pair.cmyk;
        p.aim = LabOf(pair.target);
        p.proof = LabOf(pair.printer);
        patches->push_back(std::move(p));
    }
    return 0;
}

int32_t AimsFromMeasurements(const std::string& targetPath, std::span<ProofPatch> patches,
                             Failure* failure) {
    CgatsData data;
    CgatsReport report;
    if (const int32_t status = ReadCgatsFile(targetPath, &data, &report); status != 0) {
        return Fail(failure, status, PlacedReason(targetPath, report));
    }
    for (ProofPatch& p : patches) {
        const auto found =
            std::find_if(data.patches.begin(), data.patches.end(),
                         [&](const CgatsPatch& t) { return SameCmyk(t.cmyk, p.cmyk); });
        if (found == data.patches.end()) {
            return Fail(failure, kPatchPairingRefused,
                        targetPath + ": no patch of " + CmykText(p.cmyk) + " to aim at");
        }
        p.aim = LabOf(found->lab);
    }
    return 0;
}

int32_t ProofPatchesFromFile(const std::string& proofPath, std::vector<ProofPatch>* patches,
                             Failure* failure) {
    CgatsData data;
    CgatsReport report;
    if (const int32_t status = ReadCgatsFile(proofPath, &data, &report); status != 0) {
        return Fail(failure, status, PlacedReason(proofPath, report));
    }
    patches->clear();
    for (const CgatsPatch& cp : data.patches) {
        ProofPatch p;
        p.id = cp.id;
        p.name = cp.name;
        p.cmyk = cp.cmyk;
        p.proof = LabOf(cp.lab);
        patches->push_back(std::move(p));
    }
    return 0;
}

int32_t AimsFromProfile(const std::string& profilePath, AimIntent intent,
                        std::span<ProofPatch> patches, std::string* description, Failure* failure) {
    if (!std::filesystem::is_regular_file(profilePath)) {
        return Fail(failure, kDataFileCannotOpen, profilePath + ": not a file that can be read");
    }
    const ProfileHandle profile(cmsOpenProfileFromFile(profilePath.c_str(), "r"));
    if (!profile) {
        return Fail(failure, kDataFileInvalid,
                    profilePath + ": not an ICC profile LittleCMS can read");
    }
    if (cmsGetColorSpace(profile.get()) != cmsSigCmykData) {
        return Fail(failure, kDataFileInvalid, profilePath + ": not a CMYK profile");
    }
    char text[256] = {};
    if (cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", text, sizeof text) >
        0) {
        *description = text;
    }
    if (description->empty()) {
        *description = std::filesystem::path(profilePath).filename().string();
    }
    const ProfileHandle lab(cmsCreateLab4Profile(nullptr));
    const cmsUInt32Number cmsIntent = intent == AimIntent::kAbsolute ? INTENT_ABSOLUTE_COLORIMETRIC
                                                                     : INTENT_RELATIVE_COLORIMETRIC;
    const TransformHandle transform(cmsCreateTransform(profile.get(), TYPE_CMYK_DBL, lab.get(),
                                                       TYPE_Lab_DBL, cmsIntent, cmsFLAGS_NOCACHE));
    if (!transform) {
        return Fail(failure, kDataFileInvalid,
                    profilePath + ": gives no colorimetric Lab for CMYK");
    }
    for (ProofPatch& p : patches) {
        const double cmyk[4] = {p.cmyk[0], p.cmyk[1], p.cmyk[2], p.cmyk[3]};
        cmsCIELab out{};
        cmsDoTransform(transform.get(), cmyk, &out, 1);
        p.aim = LabColour{out.L, out.a, out.b};
    }
    return 0;
}

int32_t ReadProofWedge(const std::string& nameOrPath, ProofWedge* wedge, Failure* failure) {
    const bool known = nameOrPath == kFograMediaWedgeV3Id;
    const std::string path = known ? kFograMediaWedgeV3Path : nameOrPath;
    CgatsData data;
    CgatsReport report;
    int32_t status = ReadCgatsFile(path, &data, &report);
    if (status == kDataFileInvalid && report.reason.find("NUMBER_OF_FIELDS") != std::string::npos) {
        CgatsReport again;
        if (ReadChartWithListedFieldCount(path, &data, &again) == 0) {
            status = 0;
        }
    }
    if (status != 0) {
        return Fail(failure, status,
                    PlacedReason(path, report) +
                        (known ? " (ArgyllCMS's charts: Debian package argyll-ref)" : ""));
    }
    wedge->name = known ? kFograMediaWedgeV3Name : std::filesystem::path(path).stem().string();
    wedge->patches = std::move(data.patches);
    return 0;
}

int32_t SelectWedgePatches(const ProofWedge& wedge, std::vector<ProofPatch>* patches,
                           Failure* failure) {
    std::vector<ProofPatch> kept;
    std::string missing;
    int32_t missed = 0;
    for (const CgatsPatch& w : wedge.patches) {
        const auto found = std::find_if(patches->begin(), patches->end(), [&](const ProofPatch& p) {
            return SameCmyk(p.cmyk, w.cmyk);
        });
        if (found == patches->end()) {
            if (++missed <= 3) {
                missing += (missing.empty() ? "" : "; ") + CmykText(w.cmyk);
            }
            continue;
        }
        kept.push_back(*found);
    }
    if (missed > 0) {
        return Fail(failure, kPatchPairingRefused,
                    std::to_string(missed) + " patch" + (missed == 1 ? "" : "es") + " of " +
                        wedge.name + " not in the proof's measurements: " + missing +
                        (missed > 3 ? " ..." : ""));
    }
    *patches = std::move(kept);
    return 0;
}

std::string WedgeNameOf(std::span<const ProofPatch> patches) {
    ProofWedge wedge;
    if (ReadProofWedge(kFograMediaWedgeV3Id, &wedge, nullptr) == 0 &&
        wedge.patches.size() == patches.size()) {
        std::vector<ProofPatch> copy(patches.begin(), patches.end());
        if (SelectWedgePatches(wedge, &copy, nullptr) == 0) {
            return wedge.name;
        }
    }
    return std::to_string(patches.size()) + " patches";
}

}  // namespace vellicor
