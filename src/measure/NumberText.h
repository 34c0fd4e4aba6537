#pragma once
// Numbers written into files and messages with '.' whatever the locale: a window runs in the
// user's locale, and the C library's formatting follows it.

#include <array>
#include <charconv>
#include <string>
#include <system_error>

namespace vellicor {

// `decimals` places after the point; empty for a value that is not finite.
inline std::string FixedText(double value, int decimals) {
    std::array<char, 400> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    return ec == std::errc{} ? std::string(buffer.data(), end) : std::string();
}

// The shortest text that reads back as the same value.
inline std::string ShortText(double value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc{} ? std::string(buffer.data(), end) : std::string();
}

}  // namespace vellicor
