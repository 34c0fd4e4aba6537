#pragma once
// File-name helpers for the adjusted profile: its description and its proposed name.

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
inline constexpr size_t kProposedNameLimit = 255;

// The name "Generate Profile" proposes for an input path on a date: the input path
// without its extension, " " and the date as yymmdd. A stem longer than 24 bytes
// gives the generic name (with no folder) instead. Never longer than 255 bytes.
std::string ProposedOutputName(std::string_view inputPath, const std::tm& date);

}  // namespace vellicor
