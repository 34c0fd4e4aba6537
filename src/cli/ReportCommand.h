#pragma once
// What an adjusted profile does against its original, as an HTML page: the report command's,
// and an adjusting command's with --report.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/CommandOutput.h"
#include "icc/AtomicFile.h"
#include "report/ReportPage.h"

namespace vellicor::cli {

// The page at `page`, and its summary printed. The original is read once: from its file, or
// (`originalBytes` not empty) as already read. 0, or the exit status.
int WriteReport(const Console& io, const std::string& original,
                std::span<const uint8_t> originalBytes, const std::string& adjusted,
                const std::vector<MeasuredPatch>& patches, const std::string& page,
                OnExisting onExisting, int intent);

}  // namespace vellicor::cli
