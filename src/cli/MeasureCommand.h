#pragma once
// vellicor-cli measure: patches read from the chosen instrument driver at the terminal.

#include "cli/CommandLine.h"

namespace vellicor::cli {

// Reads the patches, prints each as L*a*b* and, with -o, writes them as CGATS. Returns the
// program's exit status.
int RunMeasure(const Options& o);

}  // namespace vellicor::cli
