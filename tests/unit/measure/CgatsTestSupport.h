/*
 * Supplies the measure tests with CGATS texts, checked file reads and a filled record. A test can
 * build a file's text from field names and rows, write it to disk, have it read by ReadCgatsOk and
 * compare the colours with ExpectLabNear. MeasuredRecord needs no file and fills an AdjustWork
 * directly. The checks here are non-fatal, so the calling test goes on after a failure.
 */
#pragma once
// Small CGATS texts for the tests, and the checks they share.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "measure/CgatsFile.h"
#include "work/AdjustWork.h"

namespace vellicor {

// The build has to define VELLICOR_TEST_DATA_DIR as a string, without a trailing slash.
inline std::string TestDataFile(const std::string& name) {
    return std::string(VELLICOR_TEST_DATA_DIR) + "/" + name;
}

// A one-table CGATS.17 text: `fields` space-separated, one string per row.
inline std::string CgatsText(const std::string& fields, const std::vector<std::string>& rows,
                             const std::string& header = "") {
    int count = 0;
    bool inWord = false;
    for (char c : fields) {
        // Counts the starts of words, so repeated spaces add nothing: "A  B" gives 2.
        if (c != ' ' && !inWord) {
            ++count;
        }
        inWord = c != ' ';
    }
    // The header goes in as it stands, so each line in it must bring its own line feed.
    std::string text = "CGATS.17\nORIGINATOR \"test\"\n" + header;
    text += "NUMBER_OF_FIELDS " + std::to_string(count) + "\n";
    text += "BEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\n";
    text += "NUMBER_OF_SETS " + std::to_string(rows.size()) + "\nBEGIN_DATA\n";
    for (const std::string& row : rows) {
        text += row + "\n";
    }
    return text + "END_DATA\n";
}

// Reads a file that must be accepted.
inline CgatsData ReadCgatsOk(const std::string& path) {
    CgatsData data;
    CgatsReport report;
    // EXPECT rather than ASSERT, because a fatal check can't be used in a function that returns a
    // value. After a failure the caller gets whatever the read left in data.
    EXPECT_EQ(ReadCgatsFile(path, &data, &report), 0)
        << path << ", line " << report.line << ": " << report.reason;
    return data;
}

// A record whose ten spot rows (CMYK, target, printer and adjusted colours) and three
// accurate rows (target and printer) hold distinct colours.
inline std::unique_ptr<AdjustWork> MeasuredRecord() {
    auto work = std::make_unique<AdjustWork>();
    for (size_t i = 0; i < 10; ++i) {
        const double f = static_cast<double>(i);
        SpotEntry& entry = work->spotEntries[i];
        // Cyan climbs from 0 to 90 while magenta falls from 100 to 37, so no two rows share a CMYK
        // value.
        entry.cmyk = {static_cast<int32_t>(i * 10), 100 - static_cast<int32_t>(i * 7),
                      static_cast<int32_t>(i), 5};
        entry.targetLab = {30.0 + 5.5 * f, -40.0 + 8.25 * f, 35.0 - 6.125 * f};
        entry.printerLab = {31.2 + 5.5 * f, -38.5 + 8.0 * f, 33.0 - 6.0 * f};
        entry.adjustedLab = {30.4 + 5.5 * f, -39.6 + 8.2 * f, 34.5 - 6.1 * f};
    }
    // The counts are set by hand to match the rows filled above.
    work->spotCount = work->spotTargetCount = work->spotPrinterCount = 10;
    work->spotAdjustedCount = 10;
    for (size_t i = 0; i < 3; ++i) {
        const float f = static_cast<float>(i);
        work->accurateTargetLab[i] = {40.0f + 20.0f * f, 10.0f - 5.0f * f, -12.0f + 9.0f * f};
        work->accuratePrinterLab[i] = {41.5f + 20.0f * f, 8.0f - 5.0f * f, -10.0f + 9.0f * f};
    }
    work->accuratePatchCount = work->accurateTargetCount = work->accuratePrinterCount = 3;
    return work;
}

inline const char* kCmykLabFields = "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B";

inline void ExpectLabNear(const std::array<double, 3>& actual,
                          const std::array<double, 3>& expected, double tolerance) {
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

}  // namespace vellicor
