// A profile from bytes through the whole road of one adjustment: the container's parse and
// serialisation, the table loader, a correction with smoothing, the adjusted profile's write
// into a scratch folder, and a second read of what was written. Every input must end in one of
// the system's own statuses, and a written profile must read back with the corrected tables
// and every other tag as it was.
//
// The mode is taken from the last byte of the header, which no part of the program reads
// (bytes 80-127 are not held): each input runs one mode, so that a run is a third as long,
// and the fuzzer reaches every mode by changing that byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TableBytes.h"
#include "icc/DescTag.h"
#include "icc/IccProfile.h"
#include "icc/LutTag.h"
#include "work/AdjustWork.h"
#include "work/ProfileTables.h"
#include "work/SheetState.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/QuickSettings.h"

namespace vellicor {
namespace {

// Says "Yes" and "No" in turn, so both answers of the warning are taken.
class AlternatingPrompt : public StrongAdjustPrompt {
  public:
    bool AskReduceStrength(const StrongSpotQuestion&) override {
        yes_ = !yes_;
        return yes_;
    }
    void Reset() { yes_ = false; }

  private:
    bool yes_ = false;
};

struct Road {
    fuzz::ScratchFolder folder;
    std::string input = folder.File("chosen.icc");
    std::string output = folder.File("adjusted.icm");
    std::string again = folder.File("adjusted again.icm");
    // The records are several megabytes: made once, as the application holds its one session.
    std::unique_ptr<AdjustSession> session = AdjustSession::Create();
    std::unique_ptr<AdjustWork> check = std::make_unique<AdjustWork>();
    AlternatingPrompt prompt;
};

Road& TheRoad() {
    static Road road;
    return road;
}

constexpr uint32_t kDesc = IccSignature("desc");

bool IsTable(uint32_t signature) {
    for (int table = 0; table < kTableCount; ++table) {
        if (signature == TableSignature(table)) {
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> TagData(const IccProfile& profile, uint32_t signature) {
    uint32_t size = 0;
    if (!IccFindTag(profile, signature, &size, nullptr)) {
        return {};
    }
    std::vector<uint8_t> out(size);
    FUZZ_CHECK(IccGetTagBytes(profile, signature, 0, size, out.data()) == kOk,
               "a parsed profile holds every tag it lists");
    return out;
}

bool WithinOne(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] > b[i] + 1 || b[i] > a[i] + 1) {
            return false;
        }
    }
    return true;
}

// The container alone: a parsed profile serialises, and what it serialises to parses into the
// same bytes again. Returns whether the bytes parse.
bool CheckContainer(std::span<const uint8_t> bytes, IccProfile* parsed) {
    Failure refused;
    if (IccParseProfile(bytes, parsed, &refused) != kOk) {
        FUZZ_CHECK(!refused.reason.empty() && refused.status == kIccFailed,
                   "a refused profile says why, with its status");
        FUZZ_CHECK(parsed->tags.empty() && parsed->data.empty(), "a refused profile is empty");
        return false;
    }
    const std::vector<uint8_t> once = IccSerializeProfile(*parsed);
    FUZZ_CHECK(!once.empty(), "a parsed profile serialises");
    IccProfile again;
    FUZZ_CHECK(IccParseProfile(once, &again) == kOk, "a serialised profile parses");
    FUZZ_CHECK(IccSerializeProfile(again) == once, "serialising is stable");
    ReadDescription(*parsed);
    for (int table = 0; table < kTableCount; ++table) {
        InspectTable(*parsed, table);
    }
    for (const uint32_t signature :
         {IccSignature("B2A0"), IccSignature("B2A1"), IccSignature("B2A2")}) {
        const std::span<const uint8_t> tag = IccTagData(*parsed, signature);
        LutTag layout;
        std::string why;
        if (ParseLutTag(tag, signature, &layout, &why)) {
            FUZZ_CHECK(layout.inputChannels == 3 && layout.outputChannels == 4,
                       "a B2A table reads as Lab to CMYK");
            FUZZ_CHECK(layout.clutOffset <= tag.size() &&
                           layout.clutBytes <= tag.size() - layout.clutOffset,
                       "a B2A colour table lies inside its tag");
        } else if (!tag.empty()) {
            FUZZ_CHECK(!why.empty(), "a refused B2A table says why");
        }
    }
    return true;
}

// The reader refuses a tag listed twice, and a header that is not a CMYK profile to Lab of
// version 2 to 4 with its 'acsp'.
void CheckHeaderRefusals(const IccProfile& source) {
    for (size_t i = 0; i < source.tags.size(); ++i) {
        for (size_t j = i + 1; j < source.tags.size(); ++j) {
            FUZZ_CHECK(source.tags[i].signature != source.tags[j].signature,
                       "a profile that lists a tag twice is refused");
        }
    }
    FUZZ_CHECK(source.magic == IccSignature("acsp"), "a profile without 'acsp' is refused");
    FUZZ_CHECK(source.colorSpace == IccSignature("CMYK"), "a profile not of CMYK is refused");
    FUZZ_CHECK(source.pcs == IccSignature("Lab "), "a profile not to Lab is refused");
    const uint32_t major = source.version >> 24;
    FUZZ_CHECK(major >= 2 && major <= 4, "a profile of an unknown version is refused");
}

// Writing a table changes its colour table alone: read again, its curves and matrix are what
// they were, so no part of it lay inside the colour table.
void CheckTablesKeepTheirParts(const IccProfile& source, const IccProfile& written) {
    for (int table = 0; table < kTableCount; ++table) {
        const uint32_t signature = TableSignature(table);
        LutTag before;
        LutTag after;
        std::string reason;
        if (!ParseLutTag(IccTagData(source, signature), signature, &before, &reason)) {
            continue;
        }
        FUZZ_CHECK(ParseLutTag(IccTagData(written, signature), signature, &after, &reason),
                   "a written table reads again");
        const auto same = [](const auto& a, const auto& b) {
            return std::equal(
                a.begin(), a.end(), b.begin(), b.end(),
                [](const ToneCurve& x, const ToneCurve& y) { return x.Samples() == y.Samples(); });
        };
        FUZZ_CHECK(same(before.inputCurves, after.inputCurves) &&
                       same(before.outputCurves, after.outputCurves) &&
                       same(before.mCurves, after.mCurves) && before.matrix == after.matrix,
                   "writing a table keeps its curves and matrix");
    }
}

// Each table's summary is what a reader of the written file finds, and a refused table is
// written as it was.
using Slots = decltype(AdjustWork::lutSlots);

void CheckSummaries(const Slots& original, const Slots& written,
                    const ChooseProfileResult& result) {
    for (size_t t = 0; t < kTableCount; ++t) {
        const TableChange& said = result.tables[t];
        if (!said.adjustable || said.sharedWith >= 0) {
            continue;
        }
        const TableChange found = CompareTables(original[t], written[t]);
        FUZZ_CHECK(found.nodesChanged == said.nodesChanged && found.maxDeltaE == said.maxDeltaE &&
                       found.maxDeltaL == said.maxDeltaL && found.maxDeltaA == said.maxDeltaA &&
                       found.maxDeltaB == said.maxDeltaB,
                   "a table's summary is what was written");
        FUZZ_CHECK(said.status == 0 || said.reason.empty() || found.nodesChanged == 0,
                   "a refused table is written unchanged");
    }
}

void SetQuickMode(Road* road) {
    AdjustWork* work = &road->session->work;
    InitQuickSettings(work);
    SetQuickArea(work, QuickArea::All);
    SetQuickHue(work, QuickHue::Red);
    SetQuickLevel(work, 3);
    SetQuickLightness(work, -2);
    work->keepPaperWhite = 1;
    work->keepLightness = 0;
    work->applySmoothing = 1;
}

void SetAccurateMode(Road* road) {
    AdjustWork* work = &road->session->work;
    InitAdjustWork(work);
    work->adjustMode = kModeAccurate;
    work->keepPaperWhite = 0;
    work->keepLightness = 0;
    work->applySmoothing = 1;
    constexpr int kPatches = 3;
    work->accuratePatchCount = work->accurateTargetCount = kPatches;
    work->accuratePrinterCount = work->accurateAdjustedCount = kPatches;
    for (size_t row = 0; row < kPatches; ++row) {
        const float l = 30.0f + 20.0f * static_cast<float>(row);
        work->accurateTargetLab[row] = {l, 6.0f, -4.0f};
        work->accuratePrinterLab[row] = {l - 3.0f, 2.0f, 1.0f};
        work->accurateAdjustedLab[row] = {l - 1.0f, 4.5f, -2.0f};
    }
    road->session->accurate = AccurateSheetState{};
    for (size_t row = 0; row < kPatches; ++row) {
        road->session->accurate.accurateTargetMeasured[row] = 1;
        road->session->accurate.accuratePrinterMeasured[row] = 1;
        road->session->accurate.accurateAdjustedMeasured[row] = 1;
    }
    road->session->accurate.accurateUseAdjusted = 1;
}

void SetSpotMode(Road* road) {
    AdjustWork* work = &road->session->work;
    InitAdjustWork(work);
    work->adjustMode = kModeSpot;
    work->keepPaperWhite = 1;
    work->keepLightness = 1;
    work->applySmoothing = 1;
    constexpr int kSpots = 3;
    work->spotCount = work->spotTargetCount = kSpots;
    work->spotPrinterCount = work->spotAdjustedCount = kSpots;
    std::fill(work->spotEntries.begin(), work->spotEntries.end(), SpotEntry{});
    road->session->spot = SpotSheetState{};
    for (size_t row = 0; row < kSpots; ++row) {
        SpotEntry& entry = work->spotEntries[row];
        const int32_t ink = 20 + 30 * static_cast<int32_t>(row);
        entry.cmyk = {ink, 100 - ink, 10, static_cast<int32_t>(row) * 15};
        entry.targetLab = {60.0 - 10.0 * static_cast<double>(row), 20.0, -30.0};
        entry.printerLab = {54.0 - 10.0 * static_cast<double>(row), 28.0, -22.0};
        entry.adjustedLab = {57.0 - 10.0 * static_cast<double>(row), 23.0, -27.0};
        road->session->spot.spotTargetMeasured[row] = 1;
        road->session->spot.spotPrinterMeasured[row] = 1;
        road->session->spot.spotAdjustedMeasured[row] = 1;
        road->session->spot.spotCmykEntered[row] = 1;
    }
    road->session->spot.spotUseAdjusted = 1;
    road->prompt.Reset();
}

// Writes what the last correction made and reads it back.
void CheckOutput(Road* road, const IccProfile& source, const ChooseProfileResult& result) {
    AdjustWork* work = &road->session->work;
    const fixtures::TableBytes corrected = fixtures::SlotTables(*work);
    std::error_code ignored;
    std::filesystem::remove(road->output, ignored);
    const int32_t status = GenerateProfile(work, road->output);
    FUZZ_CHECK(status == kOk || status == kProfileCannotCreate || status == kProfileCannotWrite,
               "a write ends in one of its statuses");
    if (status != kOk) {
        FUZZ_CHECK(!work->lastError.empty(), "a failed write says why");
        FUZZ_CHECK(!fuzz::Exists(road->output), "a failed write leaves no file");
        return;
    }
    const std::vector<uint8_t> written = fixtures::ReadFileBytes(road->output);
    IccProfile back;
    FUZZ_CHECK(IccParseProfile(written, &back) == kOk, "a written profile parses");
    FUZZ_CHECK(back.size == written.size(), "the size field is the file's length");
    for (const IccTagEntry& entry : back.tags) {
        FUZZ_CHECK(entry.offset % 4 == 0, "every written tag is aligned");
    }
    for (const IccTagEntry& entry : source.tags) {
        if (entry.signature == kDesc || IsTable(entry.signature)) {
            continue;
        }
        FUZZ_CHECK(TagData(back, entry.signature) == TagData(source, entry.signature),
                   "every other tag is carried over byte for byte");
    }
    CheckTablesKeepTheirParts(source, back);
    // The tables as they were, against what a reader of the written file finds.
    FUZZ_CHECK(SetPathField(&road->check->inputPath, road->input), "the input path fits");
    FUZZ_CHECK(LoadProfileTables(road->check.get()) == kOk, "what loaded loads again");
    const auto original = std::make_unique<Slots>(road->check->lutSlots);
    FUZZ_CHECK(SetPathField(&road->check->inputPath, road->output), "the output path fits");
    FUZZ_CHECK(LoadProfileTables(road->check.get()) == kOk, "a written profile loads");
    CheckSummaries(*original, road->check->lutSlots, result);
    const fixtures::TableBytes reloaded = fixtures::SlotTables(*road->check);
    for (int table = 0; table < kTableCount; ++table) {
        // An 8-bit table whose output curves are the identity (within a code) holds the node
        // values as its bytes, give or take the code its curve is off by. Other encodings round
        // a corrected value to the nearest code the table has.
        const TableInfo info = InspectTable(source, table);
        if (info.type == IccSignature("mft1") && !info.outputCurvesShaped) {
            FUZZ_CHECK(WithinOne(reloaded[static_cast<size_t>(table)],
                                 corrected[static_cast<size_t>(table)]),
                       "the written 8-bit tables are the corrected ones");
        }
    }
    // Whatever the encoding, writing what was read back changes nothing more.
    FUZZ_CHECK(GenerateProfile(road->check.get(), road->again, OnExisting::kReplace) == kOk,
               "a written profile can be written again");
    FUZZ_CHECK(SetPathField(&road->check->inputPath, road->again), "the output path fits");
    FUZZ_CHECK(LoadProfileTables(road->check.get()) == kOk, "a profile written twice loads");
    FUZZ_CHECK(fixtures::SlotTables(*road->check) == reloaded,
               "the tables read back are stable under a second write");

    // Both copies are released: a second write has nothing to write and keeps the file.
    FUZZ_CHECK(GenerateProfile(work, road->output) == kProfileCannotWrite,
               "a second write without a new load fails");
    FUZZ_CHECK(fixtures::ReadFileBytes(road->output) == written,
               "a failed second write keeps the first file");
}

void CheckMode(Road* road, void (*setMode)(Road*), const IccProfile& source, bool parsed) {
    setMode(road);
    road->session->strongPrompt = &road->prompt;
    // The written tables are checked against the values the correction asked for, which a
    // record lets go of once written unless asked to keep them.
    ChooseProfileOptions options;
    options.values = ChooseProfileOptions::TableValues::kKept;
    const ChooseProfileResult result = ChooseProfile(road->session.get(), road->input, options);
    AdjustWork* work = &road->session->work;
    if (!result.Loaded()) {
        FUZZ_CHECK(result.load.status == kProfileCannotRead, "a bad profile is a read error");
        FUZZ_CHECK(!result.load.reason.empty(), "a refused profile says why");
        FUZZ_CHECK(work->sourceProfile.tags.empty() && work->workProfile.tags.empty(),
                   "a refused profile is released");
        return;
    }
    FUZZ_CHECK(parsed, "what the container refuses, the loader refuses");
    CheckHeaderRefusals(source);
    CheckOutput(road, source, result);
}

}  // namespace
}  // namespace vellicor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellicor;
    Road& road = TheRoad();
    const std::span<const uint8_t> bytes(data, size);
    IccProfile source;
    const bool parsed = CheckContainer(bytes, &source);
    fuzz::WriteInput(road.input, bytes);
    static constexpr void (*kModes[])(Road*) = {SetQuickMode, SetAccurateMode, SetSpotMode};
    const size_t mode = size >= kIccHeaderSize ? data[kIccHeaderSize - 1] % std::size(kModes) : 0;
    CheckMode(&road, kModes[mode], source, parsed);
    return 0;
}
