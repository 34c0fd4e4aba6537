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
// Macintosh description (first 66 bytes), zero-padded to a multiple of 4. A name that is not
// plain ASCII is given whole, as UTF-16, in the Unicode description (otherwise empty), and
// as its ASCII rendering (NameToAscii) in the other two.
std::vector<uint8_t> BuildDescTag(std::string_view name);
// multiLocalizedUnicodeType data carrying `name` as one English (en-US) record: the
// description of a version 4 profile.
std::vector<uint8_t> BuildMlucDescTag(std::string_view name);
// A name given as UTF-8 in 7-bit ASCII: accented Latin letters without their accents, a few
// letters and signs spelt out ("ss", "AE", "EUR"), anything else as '?'.
std::string NameToAscii(std::string_view name);
// The UTF-16 units of a name given as UTF-8; bytes that are not UTF-8 stand for themselves
// (as in ISO 8859-1).
std::vector<uint16_t> NameToUtf16(std::string_view name);

// The profile's description as text: the ASCII part of a textDescriptionType, or the
// first record of a multiLocalizedUnicodeType (as UTF-8). Empty when there is none
// or the tag is malformed.
std::string ReadDescription(const IccProfile& profile);

// Writes the current local date and time into the header's dateTime.
void SetProfileDateTime(IccProfile* profile);
// The same from a given local time (full year, month 1-12).
void SetProfileDateTimeFrom(IccProfile* profile, const std::tm& local);

}  // namespace vellicor
