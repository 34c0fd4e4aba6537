/*
 * Loads and stores 16- and 32-bit numbers at a byte offset, keeping no state between calls. A call
 * whose bytes do not all fit returns false and leaves the output or the range as it was, so the
 * result must be checked unless the length is already known.
 */
#pragma once
// Big-endian access inside byte ranges. Every read is checked against the range;
// a read outside it fails instead of touching memory beyond it.

#include <cstdint>
#include <span>

namespace vellicor {

inline bool LoadBe16(std::span<const uint8_t> bytes, uint64_t offset, uint16_t* out) {
    // Testing the offset first keeps the subtraction from wrapping, and offset + 2 is not formed,
    // so it cannot overflow. In 4 bytes, offset 2 passes; offset 3 leaves 1 byte and fails.
    if (offset > bytes.size() || bytes.size() - offset < 2) {
        return false;
    }
    *out = static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
    return true;
}

inline bool LoadBe32(std::span<const uint8_t> bytes, uint64_t offset, uint32_t* out) {
    if (offset > bytes.size() || bytes.size() - offset < 4) {
        return false;
    }
    *out = (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) |
           (uint32_t(bytes[offset + 2]) << 8) | uint32_t(bytes[offset + 3]);
    return true;
}

inline bool StoreBe16(std::span<uint8_t> bytes, uint64_t offset, uint16_t value) {
    if (offset > bytes.size() || bytes.size() - offset < 2) {
        return false;
    }
    bytes[offset] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<uint8_t>(value);
    return true;
}

inline bool StoreBe32(std::span<uint8_t> bytes, uint64_t offset, uint32_t value) {
    if (offset > bytes.size() || bytes.size() - offset < 4) {
        return false;
    }
    bytes[offset] = static_cast<uint8_t>(value >> 24);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 16);
    bytes[offset + 2] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 3] = static_cast<uint8_t>(value);
    return true;
}

}  // namespace vellicor
