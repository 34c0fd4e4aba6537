#pragma once
// Conversions between the instrument's XYZ, the CIELAB the adjustment works in, the
// display RGB of the patches, and the polar form of the quick mode's a*/b* shift.
// Values are float32; the arithmetic between them is double.

#include <cstdint>

namespace vellicor {

// The white every caller passes: D50, with the instrument library's four-digit values.
inline constexpr float kWhiteX = 0.9643f;
inline constexpr float kWhiteY = 1.0f;
inline constexpr float kWhiteZ = 0.8251f;

void XyzToLab(float x, float y, float z, float* outL, float* outA, float* outB, float xn, float yn,
              float zn);
void LabToXyz(float l, float a, float b, float* outX, float* outY, float* outZ, float xn, float yn,
              float zn);
// Components in 0..1; negative linear values give 0, values above 1 give 1.
void XyzToDisplayRgb(float x, float y, float z, float* outR, float* outG, float* outB);
void PolarToAb(float radius, float angle, float* outA, float* outB);

// Nearest integer, halves away from zero, decided on the first decimal digit.
// Saturates at the int32 range; NaN gives 0.
int32_t RoundHalfAway(double x);
// (|trunc(1000 x)| + 1) / 1000, never below 0.001; computed in double precision.
double ThousandthsMagnitude(double x);

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
int32_t TruncToInt32(double x);

// One screen colour, 0..255 per channel.
struct Rgb8 {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
};
// Paints a stored L*a*b*: LabToXyz with the system's white, XyzToDisplayRgb, x 255, truncated.
Rgb8 LabToScreenColour(float l, float a, float b);
// Paints a fresh reading: XyzToDisplayRgb, x 255, truncated.
Rgb8 XyzToScreenColour(float x, float y, float z);

}  // namespace vellicor
