// A CxF3 document from bytes through expat and the object resolution. A refused document must
// say why and leave what the caller held as it was; an accepted one must hold only colours and
// CMYK in range, on lines of the document, and pair with itself without difference.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "measure/CxfFile.h"
#include "measure/MeasurementSummary.h"
#include "measure/PatchPairing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellicor;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CgatsData read;
    read.sheetType = "MARK";
    CgatsReport report;
    const int32_t status = ReadCxfText(bytes, &read, &report);
    if (status != 0) {
        FUZZ_CHECK(status == kDataFileInvalid, "bad content is status 31");
        FUZZ_CHECK(!report.reason.empty(), "a refusal says why");
        FUZZ_CHECK(read.sheetType == "MARK" && read.patches.empty(),
                   "a refused document leaves the data as it was");
        return 0;
    }
    FUZZ_CHECK(read.sheetType == "CxF3" && !read.patches.empty(), "an accepted file has patches");
    for (const CgatsPatch& patch : read.patches) {
        for (double v : patch.cmyk) {
            FUZZ_CHECK(v >= 0.0 && v <= 100.0, "CMYK in range");
        }
        FUZZ_CHECK(patch.lab[0] >= kMeasuredLightnessMin && patch.lab[0] <= kMeasuredLightnessMax &&
                       std::fabs(patch.lab[1]) <= kMeasuredChromaticMax &&
                       std::fabs(patch.lab[2]) <= kMeasuredChromaticMax,
                   "L*a*b* in range");
        FUZZ_CHECK(patch.line >= 1 && static_cast<size_t>(patch.line) <= size + 1,
                   "a patch's line lies in the document");
    }
    std::vector<MeasurementPair> pairs;
    PairingReport pairing;
    FUZZ_CHECK(PairPatches(read, read, nullptr, PairingKey::kAuto, &pairs, &pairing) == 0,
               "a file pairs with itself");
    FUZZ_CHECK(TargetPrinterDeltaE(pairs).max == 0.0,
               "a file paired with itself has no difference");
    return 0;
}
