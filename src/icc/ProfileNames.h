#pragma once
// File-name helpers for the adjusted profile: its description and its proposed name.

#include <climits>
#include <ctime>
#include <string>
#include <string_view>

namespace vellicor {

// The part of a path after its last '/'; a path without one is its own name.
std::string FileNamePart(std::string_view path);
// Cuts a string at its last '.', searched over the whole string; without '.', unchanged.
std::string CutExtension(std::string_view text);

// Stems longer than this many bytes give the generic name below.
inline constexpr size_t kProposedStemLimit = 24;
inline constexpr std::string_view kGenericProfileName = "修正プロファイル";
// The longest path the work record holds: PATH_MAX with its terminating zero.
inline constexpr size_t kProposedNameLimit = PATH_MAX - 1;
// What the save dialog and the command line add to a proposed name.
inline constexpr std::string_view kProfileExtension = ".icm";

// The name "Generate Profile" proposes for an input path on a date: the input path
// without its extension, " " and the date as yymmdd. A stem longer than 24 bytes
// gives the generic name (with no folder) instead. With the extension added it is never
// longer than kProposedNameLimit: a long path gives up the end of its stem, never the date,
// and a folder that leaves no room for any of the stem gives the generic name.
std::string ProposedOutputName(std::string_view inputPath, const std::tm& date);

}  // namespace vellicor
