#pragma once
// Text from outside (file names, profile descriptions, causes that quote either) on its way to
// a terminal: a description holding an escape sequence must not recolour the user's terminal,
// move the cursor or fake a line of our own output.

#include <string>
#include <string_view>
#include <vector>

namespace vellicor::cli {

// `text` with every control character escaped: C0 controls and DEL as \n, \t, \r or \xNN, C1
// controls and the bidirectional overrides as \uNNNN, bytes that are not UTF-8 as \xNN.
// Printable UTF-8, Japanese names included, passes unchanged.
std::string Printable(std::string_view text);

// A helper program's output as it comes: its line ends and carriage returns (progress
// counters) pass, every other control character is escaped as Printable does.
std::string PrintableLines(std::string_view text);

// `head` and the items after it, blank-separated, in lines of at most `columns`; an item that
// does not fit starts a new line `indent` columns in.
std::string Wrapped(std::string head, const std::vector<std::string>& items, size_t indent,
                    size_t columns);

}  // namespace vellicor::cli
