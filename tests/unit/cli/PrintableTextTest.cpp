// What reaches the terminal from outside: control characters escaped, names intact.

#include <gtest/gtest.h>

#include "cli/PrintableText.h"

namespace vellicor::cli {
namespace {

TEST(PrintableTextTest, ControlsAreEscapedAndNamesKept) {
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "Press 2024 (ISO 12647-2).icc", "Press 2024 (ISO 12647-2).icc"},
        {"Japanese", "修正プロファイル", "修正プロファイル"},
        {"escape sequence", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"fake line", "name\nA2B0: 0 of 9 nodes changed", "name\\nA2B0: 0 of 9 nodes changed"},
        {"tab, return, bell, DEL", "a\tb\rc\ad\x7f", "a\\tb\\rc\\x07d\\x7f"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"C1 CSI",
         "\xc2\x9b"
         "31m",
         "\\u009b31m"},
        {"right-to-left override", "txt\xe2\x80\xaegpj.icc", "txt\\u202egpj.icc"},
        {"stray byte", "caf\xe9", "caf\\xe9"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"cut sequence", "\xe4\xbf", "\\xe4\\xbf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Printable(c.text), c.shown);
    }
}

// A helper's progress keeps its line ends and carriage returns; an escape sequence inside a
// line is still shown, not obeyed.
TEST(PrintableTextTest, HelperOutputKeepsItsLineEnds) {
    EXPECT_EQ(PrintableLines("10%\r20%\r\nred \x1b[31mtext\n"), "10%\r20%\r\nred \\x1b[31mtext\n");
    EXPECT_EQ(PrintableLines(""), "");
}

}  // namespace
}  // namespace vellicor::cli
