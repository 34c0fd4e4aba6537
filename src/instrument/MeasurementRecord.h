#pragma once
// The 128-byte record the instrument library fills on a measurement or a calibration.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace vellicor {

// 32 words; with the colorimetric data type words 1..3 carry X, Y, Z as float32, relative to
// a perfect white of Y = 1.0. The other words belong to the library.
struct MeasurementRecord {
    std::array<uint32_t, 32> words{};
};
static_assert(sizeof(MeasurementRecord) == 128);

inline constexpr size_t kRecordWordX = 1;
inline constexpr size_t kRecordWordY = 2;
inline constexpr size_t kRecordWordZ = 3;

inline float RecordFloat(const MeasurementRecord& record, size_t word) {
    return std::bit_cast<float>(record.words.at(word));
}

inline void SetRecordFloat(MeasurementRecord* record, size_t word, float value) {
    record->words.at(word) = std::bit_cast<uint32_t>(value);
}

}  // namespace vellicor
