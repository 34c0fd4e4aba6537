#pragma once
// The report of a correction, from the road both faces drive: after Choose Profile (the
// adjusted profile as Generate Profile would write it) and from two profile files.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "report/ProfileReport.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"

namespace vellicor {

// One row of the record's accurate measurements (without CMYK) or of its spot colours (with
// it), as a patch of the report.
MeasuredPatch AccuratePatch(const AdjustWork& work, size_t row);
MeasuredPatch SpotPatch(const AdjustWork& work, size_t row);

// The patches the session's mode measured, as its row lists them: the complete rows of the
// accurate sheet (without CMYK), of the spot sheet (with it), a chart's pairs; none in quick mode.
std::vector<MeasuredPatch> SessionPatches(const AdjustSession& session);

// The adjusted profile's bytes as Generate Profile would write them now, without writing
// anything: the record's tables are stored into a copy of the working profile. Returns 0, or
// 104 with the cause in `failure` (which may be null).
int32_t AdjustedProfileBytes(AdjustWork* work, std::vector<uint8_t>* bytes,
                             Failure* failure = nullptr);

// The report of the corrected tables `work` holds (the record of a ChooseProfile, or a copy of
// it), against the profile file it was loaded from, with the tables' changes as ChooseProfile
// told them. Returns as ReportChosenProfile.
int32_t ReportOfWork(AdjustWork* work, const std::array<TableChange, kTableCount>& tables,
                     const std::vector<MeasuredPatch>& patches, ProfileReport* report,
                     Failure* failure, int intent = 1);

// The report of what ChooseProfile just did, with the session's measured patches. Returns 0;
// 102 when the profile read cannot be assembled again; 104 (AdjustedProfileBytes); 110
// (BuildProfileReport). `failure` says why.
int32_t ReportChosenProfile(AdjustSession* session, const ChooseProfileResult& chosen,
                            ProfileReport* report, Failure* failure, int intent = 1);

// The round trip of the report's table grew by at least this much (mean, or max) over the
// original's: the carried-over B2A no longer agrees with the corrected A2B.
inline constexpr double kRoundTripGrowthMean = 0.5;
inline constexpr double kRoundTripGrowthMax = 2.0;

// When the B2A tables were carried over (`b2aFollows` false) and now disagree with the corrected
// A2B, a note saying by how much and how to make them follow; empty otherwise.
std::string B2ADisagreementNote(const ProfileReport& report, bool b2aFollows);

// The report of an adjusted profile file against its original, with the changes of their
// tables read from both files. Returns 0; 100 or 102 when a file cannot be read (as
// LoadProfileTables); 111 when the two do not have the same tables; 110 (BuildProfileReport).
// Each file is read once, no further than its header's size, and held once: its bytes are loaded
// for the tables and let go, and LittleCMS reads the profile as its record assembles it again
// (the same header, tag table and tag data).
int32_t ReportProfileFiles(const std::string& originalPath, const std::string& adjustedPath,
                           const std::vector<MeasuredPatch>& patches, ProfileReport* report,
                           Failure* failure, int intent = 1);
// The same with the original's bytes already read (its file may have been a stream).
int32_t ReportProfileFiles(std::span<const uint8_t> originalBytes, const std::string& originalName,
                           const std::string& adjustedPath,
                           const std::vector<MeasuredPatch>& patches, ProfileReport* report,
                           Failure* failure, int intent = 1);

}  // namespace vellicor
