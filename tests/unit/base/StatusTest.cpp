#include "base/Status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace vellicor {
namespace {

// Every status constant the header defines by number, read from the header itself: a constant
// added without its row, or a row naming another constant's number, shows here.
std::map<std::string, int32_t> DefinedByNumber() {
    std::ifstream in(std::string(VELLICOR_SOURCE_DIR) + "/base/Status.h");
    EXPECT_TRUE(in);
    static const std::regex definition(R"(^inline constexpr int32_t (k\w+) = (\d+);)");
    std::map<std::string, int32_t> defined;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, definition)) {
            defined[m[1]] = std::stoi(m[2]);
        }
    }
    return defined;
}

TEST(StatusTest, EveryConstantHasItsRowAndEveryRowItsConstant) {
    const std::map<std::string, int32_t> defined = DefinedByNumber();
    ASSERT_GT(defined.size(), 10u) << "the definitions were not recognised";
    EXPECT_EQ(defined.size(), kStatusTable.size());
    for (const StatusRow& row : kStatusTable) {
        SCOPED_TRACE(std::string(row.name));
        const auto found = defined.find(std::string(row.name));
        ASSERT_NE(found, defined.end()) << "a row names no constant of the header";
        EXPECT_EQ(found->second, row.status);
        EXPECT_FALSE(row.meaning.empty());
    }
}

TEST(StatusTest, NumbersTheirCallersRelyOn) {
    // The numbers the profile file, the corrections and the data files have always returned.
    const std::pair<int32_t, int32_t> cases[] = {
        {kOk, 0},
        {kIccFailed, 1},
        {kCorrectionRejected, 10},
        {kStrongSpot, 27},
        {kDataFileCannotOpen, 30},
        {kDataFileInvalid, 31},
        {kProfileCannotOpen, 100},
        {kProfileCannotCreate, 101},
        {kProfileCannotRead, 102},
        {kProfileCannotCopy, 103},
        {kProfileCannotWrite, 104},
    };
    for (const auto& [status, number] : cases) {
        EXPECT_EQ(status, number);
    }
}

TEST(StatusTest, MeaningOfANumber) {
    EXPECT_EQ(StatusMeaning(kProfileCannotWrite),
              "the adjusted profile cannot be assembled or written");
    EXPECT_EQ(StatusMeaning(kOk), "success");
    EXPECT_EQ(StatusMeaning(-7), "unknown status");
    EXPECT_EQ(StatusMeaning(105), "unknown status");
}

}  // namespace
}  // namespace vellicor
