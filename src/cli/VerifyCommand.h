#pragma once
// vellicor-cli verify: does a proof pass a print standard's tolerances, and the history of
// such checks.

#include "cli/CommandLine.h"

namespace vellicor::cli {

// Prints one line per criterion, the verdict and the worst patches (and with --label the
// proof label), appends the check to the history, and with --report writes the page. Returns
// 0 when every criterion passes, 3 when one fails, 1 when the check could not be made; with
// --history lists the checks made so far.
int RunVerify(const Options& o);

}  // namespace vellicor::cli
