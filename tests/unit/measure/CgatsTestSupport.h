#pragma once
// Small CGATS texts for the tests, and the checks they share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/CgatsFile.h"

namespace vellicor {

inline std::string TestDataFile(const std::string& name) {
    return std::string(VELLICOR_TEST_DATA_DIR) + "/" + name;
}

// A one-table CGATS.17 text: `fields` space-separated, one string per row.
inline std::string CgatsText(const std::string& fields, const std::vector<std::string>& rows,
                             const std::string& header = "") {
    int count = 0;
    bool inWord = false;
    for (char c : fields) {
        if (c != ' ' && !inWord) {
            ++count;
        }
        inWord = c != ' ';
    }
    std::string text = "CGATS.17\nORIGINATOR \"test\"\n" + header;
    text += "NUMBER_OF_FIELDS " + std::to_string(count) + "\n";
    text += "BEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\n";
    text += "NUMBER_OF_SETS " + std::to_string(rows.size()) + "\nBEGIN_DATA\n";
    for (const std::string& row : rows) {
        text += row + "\n";
    }
    return text + "END_DATA\n";
}

inline const char* kCmykLabFields = "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B";

inline void ExpectLabNear(const std::array<double, 3>& actual,
                          const std::array<double, 3>& expected, double tolerance) {
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

}  // namespace vellicor
