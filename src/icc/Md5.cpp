#include "icc/Md5.h"

#include <cmath>
#include <cstring>

namespace vellicor {
namespace {

// The sine-derived constants: floor(|sin(i + 1)| x 2^32).
std::array<uint32_t, 64> MakeConstants() {
    std::array<uint32_t, 64> k{};
    for (size_t i = 0; i < k.size(); ++i) {
        k[i] = static_cast<uint32_t>(
            std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
    return k;
}

const std::array<uint32_t, 64>& Constants() {
    static const std::array<uint32_t, 64> k = MakeConstants();
    return k;
}

constexpr std::array<uint32_t, 16> kShifts = {7, 12, 17, 22, 5, 9,  14, 20,
                                              4, 11, 16, 23, 6, 10, 15, 21};

uint32_t RotateLeft(uint32_t x, uint32_t n) {
    return (x << n) | (x >> (32 - n));
}

}  // namespace

Md5::Md5() : state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u} {}

void Md5::Block(const uint8_t* block) {
    const std::array<uint32_t, 64>& k = Constants();
    std::array<uint32_t, 16> m{};
    for (size_t i = 0; i < m.size(); ++i) {
        m[i] = uint32_t{block[4 * i]} | (uint32_t{block[4 * i + 1]} << 8) |
               (uint32_t{block[4 * i + 2]} << 16) | (uint32_t{block[4 * i + 3]} << 24);
    }
    uint32_t a = state_[0];
    uint32_t b = state_[1];
    uint32_t c = state_[2];
    uint32_t d = state_[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f = 0;
        uint32_t g = 0;
        const uint32_t round = i / 16;
        if (round == 0) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (round == 1) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (round == 2) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + k[i] + m[g], kShifts[round * 4 + i % 4]);
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::Add(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return;  // an empty span may hold no pointer to copy from
    }
    length_ += bytes.size();
    size_t at = 0;
    if (pendingBytes_ > 0) {
        const size_t take = std::min(bytes.size(), pending_.size() - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, bytes.data(), take);
        pendingBytes_ += take;
        at = take;
        if (pendingBytes_ < pending_.size()) {
            return;
        }
        Block(pending_.data());
        pendingBytes_ = 0;
    }
    for (; at + 64 <= bytes.size(); at += 64) {
        Block(bytes.data() + at);
    }
    if (at < bytes.size()) {
        std::memcpy(pending_.data(), bytes.data() + at, bytes.size() - at);
        pendingBytes_ = bytes.size() - at;
    }
}

std::array<uint8_t, 16> Md5::Finish() {
    const uint64_t bits = length_ * 8;
    // A one bit, zeros up to 56 bytes modulo 64, then the length in bits, little-endian.
    std::array<uint8_t, 72> padding{};
    padding[0] = 0x80;
    const size_t zeros = (pendingBytes_ < 56 ? 56 : 120) - pendingBytes_;
    for (size_t i = 0; i < 8; ++i) {
        padding[zeros + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    Add(std::span<const uint8_t>(padding.data(), zeros + 8));
    std::array<uint8_t, 16> digest{};
    for (size_t i = 0; i < 16; ++i) {
        digest[i] = static_cast<uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    }
    return digest;
}

}  // namespace vellicor
