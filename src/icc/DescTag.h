#pragma once
// The description tag of an adjusted profile, and its date stamp.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "icc/IccProfile.h"

namespace vellicor {

// textDescriptionType data carrying `name` as its ASCII description and its
// Macintosh description (first 66 bytes), zero-padded to a multiple of 4.
std::vector<uint8_t> BuildDescTag(std::string_view name);

// The profile's description as text: the ASCII part of a textDescriptionType, or the
// first record of a multiLocalizedUnicodeType (as UTF-8). Empty when there is none
// or the tag is malformed.
std::string ReadDescription(const IccProfile& profile);

// Writes the current local date and time into the header's dateTime.
void SetProfileDateTime(IccProfile* profile);
// The same from a given local time (full year, month 1-12).
void SetProfileDateTimeFrom(IccProfile* profile, const std::tm& local);

}  // namespace vellicor
