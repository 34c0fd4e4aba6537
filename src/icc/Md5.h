#pragma once
// MD5 (RFC 1321), the digest a profile's identifier is made of.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vellicor {

class Md5 {
  public:
    Md5();
    // Adds bytes to the message; may be called any number of times.
    void Add(std::span<const uint8_t> bytes);
    // The digest of everything added. The object is spent afterwards.
    std::array<uint8_t, 16> Finish();

  private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 4> state_;
    std::array<uint8_t, 64> pending_{};
    size_t pendingBytes_ = 0;
    uint64_t length_ = 0;  // bytes added
};

}  // namespace vellicor
