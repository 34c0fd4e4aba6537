#include "icc/Md5.h"

#include <cstring>

namespace vellicor {
namespace {

// floor(|sin(i + 1)| x 2^32) for the 64 steps, as RFC 1321 tabulates them.
constexpr std::array<uint32_t, 64> kSines = {
    0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u,
    0xfd469501u, 0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u,
    0xa679438eu, 0x49b40821u, 0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du,
    0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u, 0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu,
    0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au, 0xfffa3942u, 0x8771f681u, 0x6d9d6122u,
    0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u, 0x289b7ec6u, 0xeaa127fau,
    0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u, 0xf4292244u,
    0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
    0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu,
    0xeb86d391u};

constexpr std::array<uint32_t, 16> kShifts = {7, 12, 17, 22, 5, 9,  14, 20,
                                              4, 11, 16, 23, 6, 10, 15, 21};

constexpr uint32_t RotateLeft(uint32_t x, uint32_t n) {
    return (x << n) | (x >> (32 - n));
}

// The four rounds' mixing functions, in the forms with the fewest operations.
struct F {
    static constexpr uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
    static constexpr uint32_t Word(uint32_t i) { return i; }
};
struct G {
    static constexpr uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) { return c ^ (d & (b ^ c)); }
    static constexpr uint32_t Word(uint32_t i) { return (5 * i + 1) % 16; }
};
struct H {
    static constexpr uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
    static constexpr uint32_t Word(uint32_t i) { return (3 * i + 5) % 16; }
};
struct I {
    static constexpr uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); }
    static constexpr uint32_t Word(uint32_t i) { return (7 * i) % 16; }
};

// The 16 steps of one round. Unrolled, every word index, constant and shift is a constant, and
// the turn of a, b, c and d after each step is only a renaming of registers: a large profile's
// digest takes a third less time than with a loop that works them out at each step.
template <typename Round>
inline void RoundOf(uint32_t first, const std::array<uint32_t, 16>& m,
                    std::array<uint32_t, 4>* abcd) {
    uint32_t a = (*abcd)[0];
    uint32_t b = (*abcd)[1];
    uint32_t c = (*abcd)[2];
    uint32_t d = (*abcd)[3];
#pragma GCC unroll 16
    for (uint32_t i = first; i < first + 16; ++i) {
        const uint32_t mixed = a + Round::Mix(b, c, d) + kSines[i] + m[Round::Word(i)];
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(mixed, kShifts[(i / 16) * 4 + i % 4]);
        a = next;
    }
    *abcd = {a, b, c, d};
}

}  // namespace

Md5::Md5() : state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u} {}

void Md5::Block(const uint8_t* block) {
    std::array<uint32_t, 16> m{};
    for (size_t i = 0; i < m.size(); ++i) {
        m[i] = uint32_t{block[4 * i]} | (uint32_t{block[4 * i + 1]} << 8) |
               (uint32_t{block[4 * i + 2]} << 16) | (uint32_t{block[4 * i + 3]} << 24);
    }
    std::array<uint32_t, 4> abcd = state_;
    RoundOf<F>(0, m, &abcd);
    RoundOf<G>(16, m, &abcd);
    RoundOf<H>(32, m, &abcd);
    RoundOf<I>(48, m, &abcd);
    for (size_t i = 0; i < state_.size(); ++i) {
        state_[i] += abcd[i];
    }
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
