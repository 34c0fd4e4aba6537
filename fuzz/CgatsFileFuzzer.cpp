// A CGATS text from bytes through the checks and LittleCMS's parser. A refused text must say
// why and leave what the caller held as it was; an accepted one must hold only colours and
// CMYK in range, write back as .ti3 into a file that reads into the same values (to the four
// decimals written), pair with itself into pairs without difference, and give rows the record
// takes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "measure/CgatsFile.h"
#include "measure/MeasurementSummary.h"
#include "measure/PatchPairing.h"
#include "measure/PatchSelection.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

// One set of files and one work record serve every input of the process. The folder has to stay
// the first member: members are built in this order, and both paths come from it.
struct Files {
    fuzz::ScratchFolder folder;
    std::string input = folder.File("input.txt");
    std::string output = folder.File("written.ti3");
    std::unique_ptr<AdjustWork> work = std::make_unique<AdjustWork>();
};

// Built on the first call and kept until the process ends, so later inputs reuse the same two
// paths.
Files& TheFiles() {
    static Files files;
    return files;
}

// A recognisable value to hand to the reader: if it refuses a text, exactly this must still be
// there afterwards.
CgatsData Marked() {
    CgatsData data;
    data.sheetType = "MARK";
    data.patches.resize(1);
    data.patches[0].id = "kept";
    return data;
}

// Each test is written so that a NaN fails it, because every comparison with NaN is false. Turning
// the first one into v < 0 || v > 100 would let NaN through.
bool InRange(const CgatsPatch& patch) {
    for (double v : patch.cmyk) {
        if (!(v >= 0.0 && v <= 100.0)) {
            return false;
        }
    }
    return patch.lab[0] >= -0.5 && patch.lab[0] <= 120.0 && std::fabs(patch.lab[1]) <= 200.0 &&
           std::fabs(patch.lab[2]) <= 200.0;
}

void CheckWrittenFile(Files* files, const CgatsData& data) {
    CgatsExport content;
    content.descriptor = "fuzz";
    content.patches = data.patches;
    // Ids as read may hold what a written id cannot: they are numbered afresh, names dropped.
    for (size_t i = 0; i < content.patches.size(); ++i) {
        content.patches[i].id = std::to_string(i + 1);
        content.patches[i].name.clear();
    }
    FUZZ_CHECK(WriteCgatsFile(files->output, content, nullptr, OnExisting::kReplace) == 0,
               "read patches write back");
    CgatsData back = Marked();
    CgatsReport report;
    FUZZ_CHECK(ReadCgatsFile(files->output, &back, &report) == 0, "a written file reads back");
    FUZZ_CHECK(back.patches.size() == data.patches.size(), "every patch reads back");
    for (size_t i = 0; i < data.patches.size(); ++i) {
        for (size_t c = 0; c < 4; ++c) {
            FUZZ_CHECK(std::fabs(back.patches[i].cmyk[c] - data.patches[i].cmyk[c]) <= 5.1e-5,
                       "CMYK reads back");
        }
        for (size_t c = 0; c < 3; ++c) {
            FUZZ_CHECK(std::fabs(back.patches[i].lab[c] - data.patches[i].lab[c]) <= 5.1e-5,
                       "L*a*b* reads back");
        }
    }
}

// Whether two patches of a file name one SAMPLE_ID: without CMYK the patches pair by their
// ids alone, and such a file cannot be paired, not even with itself.
bool RepeatsAnId(const CgatsData& data) {
    std::set<std::string> ids;
    for (const CgatsPatch& patch : data.patches) {
        if (!ids.insert(patch.id).second) {
            return true;
        }
    }
    return false;
}

void CheckPairing(Files* files, const CgatsData& data) {
    std::vector<MeasurementPair> pairs;
    PairingReport report;
    const int32_t status = PairPatches(data, data, nullptr, PairingKey::kAuto, &pairs, &report);
    if (!data.hasCmyk && RepeatsAnId(data)) {
        FUZZ_CHECK(status != 0 && !report.reason.empty(),
                   "ids repeated without CMYK are refused with the cause");
        return;
    }
    FUZZ_CHECK(status == 0, "a file pairs with itself");
    FUZZ_CHECK(report.unmatched[0].empty() && report.unmatched[1].empty(),
               "a file paired with itself leaves nothing over");
    FUZZ_CHECK(TargetPrinterDeltaE(pairs).max == 0.0,
               "a file paired with itself has no difference");
    for (int32_t mode : {kModeAccurate, kModeSpot}) {
        std::vector<int32_t> rows;
        FUZZ_CHECK(SelectRows(pairs, mode, RowRequest{}, &rows, nullptr) == 0, "rows are chosen");
        FUZZ_CHECK(!rows.empty() && rows.size() <= static_cast<size_t>(kMeasurementRows),
                   "the rows fit the record");
        MeasurementFileReport stored;
        FUZZ_CHECK(StorePairsInRecord(files->work.get(), mode, pairs, rows, false, &stored) == 0,
                   "the chosen rows are stored");
    }
}

}  // namespace
}  // namespace vellicor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellicor;
    Files& files = TheFiles();
    fuzz::WriteInput(files.input, std::span<const uint8_t>(data, size));
    CgatsData read = Marked();
    CgatsReport report;
    const int32_t status = ReadCgatsFile(files.input, &read, &report);
    if (status != 0) {
        FUZZ_CHECK(status == kDataFileInvalid, "bad content is status 31");
        FUZZ_CHECK(!report.reason.empty(), "a refusal says why");
        FUZZ_CHECK(
            read.sheetType == "MARK" && read.patches.size() == 1 && read.patches[0].id == "kept",
            "a refused file leaves the data as it was");
        return 0;
    }
    FUZZ_CHECK(!read.patches.empty(), "an accepted file has patches");
    FUZZ_CHECK(read.table >= 0 && read.table < read.tableCount, "the table read exists");
    for (const CgatsPatch& patch : read.patches) {
        FUZZ_CHECK(InRange(patch), "values in range");
        FUZZ_CHECK(patch.line >= 0 && static_cast<size_t>(patch.line) <= size + 1,
                   "a patch's line lies in the file");
    }
    CheckWrittenFile(&files, read);
    CheckPairing(&files, read);
    return 0;
}
