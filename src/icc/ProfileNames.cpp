#include "icc/ProfileNames.h"

#include <array>

namespace vellicor {
namespace {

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
    std::strftime(stamp.data(), stamp.size(), " %y%m%d", &date);
    const std::string_view dated(stamp.data());
    const std::string generic = std::string(kGenericProfileName) + std::string(dated);
    // The extension is cut from the file name only: a dot in a folder name is not an
    // extension, and cutting there would propose a file in another folder.
    const std::string name = FileNamePart(inputPath);
    const std::string_view folder = inputPath.substr(0, inputPath.size() - name.size());
    const std::string stem = CutExtension(name);
    if (stem.size() > kProposedStemLimit) {
        return generic;
    }
    const size_t room = kProposedNameLimit - kProfileExtension.size() - dated.size();
    if (folder.size() + stem.size() <= room) {
        return std::string(folder) + stem + std::string(dated);
    }
    const std::string shortened =
        folder.size() < room ? CutToBytes(stem, room - folder.size()) : std::string();
    if (shortened.empty()) {
        return generic;
    }
    return std::string(folder) + shortened + std::string(dated);
}

}  // namespace vellicor
