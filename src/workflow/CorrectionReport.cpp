#include "workflow/CorrectionReport.h"

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "work/ProfileTables.h"
#include "work/SourceTable.h"
#include "workflow/ModeTable.h"

namespace vellicor {
namespace {

LabColour LabOf(const std::array<float, 3>& lab) {
    return LabColour{lab[0], lab[1], lab[2]};
}

LabColour LabOf(const std::array<double, 3>& lab) {
    return LabColour{lab[0], lab[1], lab[2]};
}

std::string PathText(const std::array<char, kPathCapacity>& field) {
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A profile file's bytes, read once and no further than its header's size.
int32_t ReadProfile(const std::string& path, std::vector<uint8_t>* bytes, Failure* failure) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        return Fail(failure, kProfileCannotOpen,
                    "cannot open " + path + ": " + std::strerror(errno));
    }
    if (Failure read; IccReadProfileBytes(file.get(), bytes, &read) != kOk) {
        return Fail(failure, kProfileCannotRead, path + ": " + read.reason);
    }
    return kOk;
}

// The tables of a profile as they are stored, from its bytes read once.
int32_t LoadStored(std::span<const uint8_t> bytes, const std::string& name, AdjustWork* work,
                   Failure* failure) {
    if (const int32_t status = LoadProfileTablesFromBytes(work, bytes); status != kOk) {
        return Fail(failure, status, name + ": " + work->lastError);
    }
    return kOk;
}

}  // namespace

MeasuredPatch AccuratePatch(const AdjustWork& work, size_t row) {
    MeasuredPatch p;
    p.name = "Patch " + std::to_string(row + 1);
    p.target = LabOf(work.accurateTargetLab[row]);
    p.printer = LabOf(work.accuratePrinterLab[row]);
    return p;
}

MeasuredPatch SpotPatch(const AdjustWork& work, size_t row) {
    const SpotEntry& e = work.spotEntries[row];
    MeasuredPatch p;
    p.name = "Spot " + std::to_string(row + 1);
    p.hasCmyk = true;
    for (size_t ink = 0; ink < 4; ++ink) {
        p.cmyk[ink] = e.cmyk[ink];
    }
    p.target = LabOf(e.targetLab);
    p.printer = LabOf(e.printerLab);
    return p;
}

std::string B2ADisagreementNote(const ProfileReport& report, bool b2aFollows) {
    if (b2aFollows) {
        return {};
    }
    const auto table = static_cast<size_t>(TableOfIntent(report.intent));
    const PairRoundTrip& before = report.roundTripsBefore[table];
    const PairRoundTrip& after = report.roundTripsAfter[table];
    if (!before.measured || !after.measured ||
        (after.deltaE.mean - before.deltaE.mean < kRoundTripGrowthMean &&
         after.deltaE.max - before.deltaE.max < kRoundTripGrowthMax)) {
        return {};
    }
    return "The B2A tables were kept as they were and no longer agree with the corrected A2B: "
           "round trip mean " +
           FixedText(after.deltaE.mean, 1) + ", max " + FixedText(after.deltaE.max, 1) +
           " delta E00 (the original's: mean " + FixedText(before.deltaE.mean, 1) + ", max " +
           FixedText(before.deltaE.max, 1) + "). Preference > B2A Follows A2B makes them follow.";
}

std::vector<MeasuredPatch> SessionPatches(const AdjustSession& session) {
    const ModeRow* mode = ModeRowOf(session.work.adjustMode);
    if (mode == nullptr || mode->reportPatches == nullptr) {
        return {};
    }
    return mode->reportPatches(session);
}

int32_t AdjustedProfileBytes(AdjustWork* work, std::vector<uint8_t>* bytes, Failure* failure) {
    try {
        // The tables go into a copy; the working profile stays as Generate Profile expects it.
        IccProfile kept;
        if (IccCopyProfile(&kept, work->workProfile) != kOk) {
            return Fail(failure, kProfileCannotWrite,
                        "not enough memory for a copy of the profile");
        }
        int32_t status = StoreProfileTables(work);
        if (status != kOk) {
            Fail(failure, status, work->lastError);
        } else if (IccAlignTags(&work->workProfile) != kOk) {
            status = Fail(failure, kProfileCannotWrite, "out of memory while aligning the tags");
        } else {
            *bytes = IccSerializeProfile(work->workProfile);
            if (bytes->empty()) {
                status = Fail(failure, kProfileCannotWrite, "the profile cannot be assembled");
            }
        }
        std::swap(work->workProfile, kept);
        return status;
    } catch (const std::bad_alloc&) {
        return Fail(failure, kProfileCannotWrite, "not enough memory for the adjusted profile");
    }
}

int32_t ReportOfWork(AdjustWork* work, const std::array<TableChange, kTableCount>& tables,
                     const std::vector<MeasuredPatch>& patches, ProfileReport* report,
                     Failure* failure, int intent) {
    const std::string input = PathText(work->inputPath);
    // The profile as it was read for the correction: its file may be a stream that cannot be
    // read again, or may have changed since.
    const std::vector<uint8_t> original = IccSerializeProfile(work->sourceProfile);
    if (original.empty()) {
        return Fail(failure, kProfileCannotRead,
                    input + ": the original profile cannot be assembled");
    }
    std::vector<uint8_t> adjusted;
    if (const int32_t status = AdjustedProfileBytes(work, &adjusted, failure); status != kOk) {
        return status;
    }
    ReportRequest request;
    request.original = original;
    request.adjusted = adjusted;
    request.originalName = FileName(input);
    request.adjustedName = "adjusted " + FileName(input);
    request.tables = tables;
    request.patches = patches;
    request.intent = intent;
    return BuildProfileReport(request, report, failure);
}

int32_t ReportChosenProfile(AdjustSession* session, const ChooseProfileResult& chosen,
                            ProfileReport* report, Failure* failure, int intent) {
    return ReportOfWork(&session->work, chosen.tables, SessionPatches(*session), report, failure,
                        intent);
}

namespace {

// Lets a file's bytes go once a record's profile holds them: they are assembled again from the
// record for LittleCMS.
void LetGo(std::vector<uint8_t>* bytes) {
    std::vector<uint8_t>().swap(*bytes);
}

// The report of two profiles whose original is `originalBytes`; when `ownedOriginal` holds
// those bytes, they go once the original is loaded, as the adjusted file's do.
int32_t ReportOfFiles(std::span<const uint8_t> originalBytes, std::vector<uint8_t>* ownedOriginal,
                      const std::string& originalName, const std::string& adjustedPath,
                      const std::vector<MeasuredPatch>& patches, ProfileReport* report,
                      Failure* failure, int intent) {
    std::vector<uint8_t> adjustedBytes;
    if (const int32_t status = ReadProfile(adjustedPath, &adjustedBytes, failure); status != kOk) {
        return status;
    }
    ReportRequest request;
    std::vector<uint8_t> originalAgain;
    // The records serve the tables' comparison alone and go before LittleCMS reads the files.
    // Each file is held once: a record's profile holds its bytes, which are assembled from it
    // again for LittleCMS once its record is done with. The original's tables are read where
    // its profile holds them, so its slots' values go as soon as it is loaded: the two
    // profiles' tables are held as values once, the adjusted's.
    {
        const auto original = std::make_unique<AdjustWork>();
        if (const int32_t status = LoadStored(originalBytes, originalName, original.get(), failure);
            status != 0) {
            return status;
        }
        for (int table = 0; table < kTableCount; ++table) {
            std::vector<uint8_t>().swap(original->lutSlots[static_cast<size_t>(table)].clut);
        }
        if (ownedOriginal != nullptr) {
            LetGo(ownedOriginal);
        }
        const auto adjusted = std::make_unique<AdjustWork>();
        if (const int32_t status = LoadStored(adjustedBytes, adjustedPath, adjusted.get(), failure);
            status != 0) {
            return status;
        }
        LetGo(&adjustedBytes);
        for (int table = 0; table < kTableCount; ++table) {
            const size_t t = static_cast<size_t>(table);
            const LutSlot& before = original->lutSlots[t];
            const LutSlot& after = adjusted->lutSlots[t];
            if (before.sharedWith != after.sharedWith || before.gridPoints != after.gridPoints) {
                return Fail(
                    failure, kReportTablesDiffer,
                    std::string(TableName(table)) + " is not the same table in both profiles");
            }
            if (before.sharedWith >= 0) {
                request.tables[t] = request.tables[static_cast<size_t>(before.sharedWith)];
                request.tables[t].sharedWith = before.sharedWith;
                continue;
            }
            request.tables[t] = CompareTables(SourceTable(*original, table), after);
            request.tables[t].reason = original->keptTables[t];
        }
        for (int table = 0; table < kTableCount; ++table) {
            std::vector<uint8_t>().swap(adjusted->lutSlots[static_cast<size_t>(table)].clut);
        }
        adjustedBytes = IccSerializeProfile(adjusted->sourceProfile);
        if (adjustedBytes.empty()) {
            return Fail(failure, kProfileCannotRead,
                        adjustedPath + ": the profile cannot be assembled again");
        }
        IccFreeProfile(&adjusted->sourceProfile);
        IccFreeProfile(&adjusted->workProfile);
        if (ownedOriginal != nullptr) {
            originalAgain = IccSerializeProfile(original->sourceProfile);
            if (originalAgain.empty()) {
                return Fail(failure, kProfileCannotRead,
                            originalName + ": the profile cannot be assembled again");
            }
            originalBytes = originalAgain;
        }
    }
    // Freed blocks this large are the heap's, not mapped ones of their own (the allocator
    // raises its mapping threshold as they are freed): they are given back to the system here,
    // or they would stay resident beside LittleCMS's copies of the files.
    malloc_trim(0);
    request.original = originalBytes;
    request.adjusted = adjustedBytes;
    request.originalName = FileName(originalName);
    request.adjustedName = FileName(adjustedPath);
    request.patches = patches;
    request.intent = intent;
    return BuildProfileReport(request, report, failure);
}

}  // namespace

int32_t ReportProfileFiles(std::span<const uint8_t> originalBytes, const std::string& originalName,
                           const std::string& adjustedPath,
                           const std::vector<MeasuredPatch>& patches, ProfileReport* report,
                           Failure* failure, int intent) {
    return ReportOfFiles(originalBytes, nullptr, originalName, adjustedPath, patches, report,
                         failure, intent);
}

int32_t ReportProfileFiles(const std::string& originalPath, const std::string& adjustedPath,
                           const std::vector<MeasuredPatch>& patches, ProfileReport* report,
                           Failure* failure, int intent) {
    std::vector<uint8_t> originalBytes;
    if (const int32_t status = ReadProfile(originalPath, &originalBytes, failure); status != kOk) {
        return status;
    }
    return ReportOfFiles(originalBytes, &originalBytes, originalPath, adjustedPath, patches, report,
                         failure, intent);
}

}  // namespace vellicor
