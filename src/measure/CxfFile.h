#pragma once
// CxF3 measurement and characterisation files (the XML of commercial profilers and spot-colour
// libraries), read through expat into the same patches a CGATS file gives, so that pairing,
// summaries and imports treat the two alike.
//
// A patch is an Object of the ObjectCollection. Its CMYK comes from DeviceColorValues /
// ColorCMYK, its colour from ColorValues: ColorCIELab when its colour specification is D50 and
// 2° (or names none), otherwise its ReflectanceSpectrum, converted as a CGATS file's spectra
// are, otherwise ColorCIEXYZ. An object may hold both; where the device values and the
// measurements stand in objects of their own, they are joined by the object's Name (the
// sample id), every measurement object giving one patch with its target's CMYK.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "measure/CgatsFile.h"

namespace vellicor {

// Several measurement sets of a large chart with spectra fit well within this.
inline constexpr size_t kCxfMaxFileBytes = size_t{32} << 20;
inline constexpr int32_t kCxfMaxDepth = 64;
inline constexpr size_t kCxfMaxTextBytes = size_t{64} << 10;  // one element's character data
inline constexpr int64_t kCxfMaxElements = 4000000;

// Whether `bytes` begin as an XML document does (after a byte-order mark and blanks).
bool LooksLikeXml(std::string_view bytes);

// Reads a CxF3 document. Returns 0, or 31 with the cause (and its line) in `report`; `data` is
// changed only on success. Document type declarations and entities are refused, so that a file
// can name no other file and expand to nothing larger than itself.
int32_t ReadCxfText(std::string_view bytes, CgatsData* data, CgatsReport* report);

}  // namespace vellicor
