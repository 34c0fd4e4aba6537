#include "icc/Md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vellicor {
namespace {

std::string Hex(const std::array<uint8_t, 16>& digest) {
    std::string text;
    for (const uint8_t b : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

std::span<const uint8_t> Bytes(const std::string& text) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// RFC 1321's own examples, and lengths on either side of where the padding needs a second
// block; each is also fed in uneven pieces.
TEST(Md5Test, DigestsOfKnownMessagesWholeAndInPieces) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {std::string(80, '0').replace(0, 80,
                                      "1234567890123456789012345678901234567890"
                                      "1234567890123456789012345678901234567890"),
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
        // Many blocks, as a profile's: every step's constant and shift is used over and over.
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.size());
        Md5 whole;
        whole.Add(Bytes(c.message));
        EXPECT_EQ(Hex(whole.Finish()), c.digest);
        Md5 pieces;
        const std::span<const uint8_t> all = Bytes(c.message);
        for (size_t at = 0, step = 1; at < all.size(); at += step, step = step * 2 + 1) {
            pieces.Add(all.subspan(at, std::min(step, all.size() - at)));
        }
        EXPECT_EQ(Hex(pieces.Finish()), c.digest);
    }
}

}  // namespace
}  // namespace vellicor
