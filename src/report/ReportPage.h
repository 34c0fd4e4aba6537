#pragma once
// The report as one self-contained HTML page: the pictures inline as SVG, no script, nothing
// fetched, laid out in one column that prints on A4.

#include <string>

#include "icc/AtomicFile.h"
#include "report/ProfileReport.h"

namespace vellicor {

// The page's column, in CSS pixels: kPageWidth wide, kPageMargin from the page's left and top
// edges on screen; the swatches picture starts kSwatchesTop below the page's top edge.
inline constexpr int kPageMargin = 24;
inline constexpr int kPageWidth = 700;
inline constexpr int kSwatchesTop = kPageMargin + 150 + 30;

std::string ReportHtml(const ProfileReport& report);

// Writes the page atomically (see WriteFileAtomically).
AtomicWriteResult WriteReportHtml(const std::string& path, const ProfileReport& report,
                                  OnExisting onExisting, std::string* reason = nullptr);

}  // namespace vellicor
