#include "cli/PrintableText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace vellicor::cli {
namespace {

void AppendHex(std::string* out, const char* form, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, form, value);
    out->append(buffer);
}

// Length of the well-formed UTF-8 sequence at the start of `text` and its code point, or 0
// when it is not one (stray continuation, overlong form, surrogate, cut short).
size_t DecodeUtf8(std::string_view text, uint32_t* codePoint) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *codePoint = value;
    return length;
}

bool IsHiddenControl(uint32_t c) {
    return (c >= 0x80 && c <= 0x9F) ||      // C1 controls, CSI among them
           (c >= 0x202A && c <= 0x202E) ||  // bidirectional embeddings and overrides
           (c >= 0x2066 && c <= 0x2069);    // bidirectional isolates
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (c == '\n') {
            out.append("\\n"), ++i;
        } else if (c == '\t') {
            out.append("\\t"), ++i;
        } else if (c == '\r') {
            out.append("\\r"), ++i;
        } else if (c < 0x80) {
            AppendHex(&out, "\\x%02x", c), ++i;
        } else {
            uint32_t codePoint = 0;
            const size_t length = DecodeUtf8(text.substr(i), &codePoint);
            if (length == 0) {
                AppendHex(&out, "\\x%02x", c), ++i;
            } else if (IsHiddenControl(codePoint)) {
                AppendHex(&out, "\\u%04x", codePoint), i += length;
            } else {
                out.append(text.substr(i, length)), i += length;
            }
        }
    }
    return out;
}

std::string PrintableLines(std::string_view text) {
    std::string shown;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        shown += Printable(text.substr(start, end - start));
        if (end < text.size()) {
            shown += text[end];
        }
        start = end + 1;
    }
    return shown;
}

std::string Wrapped(std::string head, const std::vector<std::string>& items, size_t indent,
                    size_t columns) {
    std::string text;
    std::string line = std::move(head);
    for (const std::string& item : items) {
        if (line.size() + 1 + item.size() > columns) {
            text += line + "\n";
            line = std::string(indent, ' ') + item;
        } else {
            line += " " + item;
        }
    }
    return text + line + "\n";
}

}  // namespace vellicor::cli
