#pragma once
// vellicor-cli chart-target: a chart to print through the workflow being checked and read
// with a strip or scanning instrument, made by ArgyllCMS targen and printtarg.

#include "cli/CommandLine.h"

namespace vellicor::cli {

// Makes the chart's patch set, its pages and its .ti2, printing what the helpers print and,
// at the end, how the pages must be printed. Returns the program's exit status.
int RunChartTarget(const Options& o);

}  // namespace vellicor::cli
