#include "icc/ProfileNames.h"

#include <array>

namespace vellicor {
namespace {

// Cuts the extension of the file name only: a dot in a folder name is not an extension,
// and cutting there would propose a file in another folder.
std::string CutFileExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::string(path);
    }
    return std::string(path.substr(0, dot));
}

// Shortens to at most `limit` bytes without splitting a UTF-8 character.
std::string CutToBytes(std::string text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

}  // namespace

std::string FileNamePart(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(path.substr(slash + 1));
}

std::string CutExtension(std::string_view text) {
    const size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        return std::string(text);
    }
    return std::string(text.substr(0, dot));
}

std::string ProposedOutputName(std::string_view inputPath, const std::tm& date) {
    std::array<char, 16> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%y%m%d", &date);
    std::string name = CutFileExtension(inputPath);
    if (CutExtension(FileNamePart(inputPath)).size() > kProposedStemLimit) {
        name = std::string(kGenericProfileName);
    }
    name += ' ';
    name += stamp.data();
    return CutToBytes(std::move(name), kProposedNameLimit);
}

}  // namespace vellicor
