#pragma once
// Where a verification's patches come from: the proof's measurements, and for each patch its
// aim, either measured too (a press sheet, a characterisation data set) or looked up in the
// target profile.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "measure/CgatsFile.h"
#include "verify/ProofVerdict.h"

namespace vellicor {

// The target profile is read as the proof simulates it: with the paper (absolute
// colorimetric) or relative to the proof's own paper. The same choice as a chart correction's.
enum class AimIntent { kRelative, kAbsolute };

// Aims from a measured target: the two files' patches paired as a chart correction pairs
// them. Returns 0, 30 or 31 for a file that cannot be read or is refused, 32 when they do not
// pair; the cause in `failure`. Each cause names its file (and line) in its reason. Files
// measured under different conditions (M0, M1 ...) are refused (32) unless `mixedConditions`;
// then they pair. `conditionsNote` (may be null) says how they differ, refused or not.
int32_t ProofPatchesFromFiles(const std::string& targetPath, const std::string& proofPath,
                              bool mixedConditions, std::vector<ProofPatch>* patches,
                              std::string* conditionsNote, Failure* failure);

// Aims from a measured target for patches measured here: each patch takes the target's patch of
// the same CMYK. Returns 0, 30 or 31 for the file, 32 when a patch has none (the cause names
// it).
int32_t AimsFromMeasurements(const std::string& targetPath, std::span<ProofPatch> patches,
                             Failure* failure);

// The proof's patches from its measurement file, aims not set.
int32_t ProofPatchesFromFile(const std::string& proofPath, std::vector<ProofPatch>* patches,
                             Failure* failure);

// Sets each patch's aim to its CMYK through the profile's colorimetric table (A2B1, as
// LittleCMS reads it). Returns 0, 30 when the profile cannot be opened, 31 when it is no CMYK
// profile or cannot give Lab; `description` receives the profile's description.
int32_t AimsFromProfile(const std::string& profilePath, AimIntent intent,
                        std::span<ProofPatch> patches, std::string* description, Failure* failure);

// The Fogra Media Wedge CMYK V3's layout as ArgyllCMS ships it.
inline constexpr char kFograMediaWedgeV3Path[] = "/usr/share/color/argyll/ref/FograStrip3.ti1";
inline constexpr char kFograMediaWedgeV3Name[] = "Fogra Media Wedge CMYK V3";
inline constexpr char kFograMediaWedgeV3Id[] = "fogra-mw3";

struct ProofWedge {
    std::string name;
    std::vector<CgatsPatch> patches;  // their CMYK is what counts
};

// "fogra-mw3", or any chart or measurement file with CMYK. Returns 0, 30 or 31.
int32_t ReadProofWedge(const std::string& nameOrPath, ProofWedge* wedge, Failure* failure);

// Keeps the proof's patches that are the wedge's, in the wedge's order. Returns 0, or 32 when
// a patch of the wedge is missing from the proof (the cause names the first few).
int32_t SelectWedgePatches(const ProofWedge& wedge, std::vector<ProofPatch>* patches,
                           Failure* failure);

// The name of the known wedge whose patches are exactly the proof's, else "N patches".
std::string WedgeNameOf(std::span<const ProofPatch> patches);

}  // namespace vellicor
