#pragma once
// A table's line in the summary of an adjustment or a comparison: what changed in it, or why
// nothing did.

#include "cli/CommandOutput.h"
#include "workflow/ProfileWorkflow.h"

namespace vellicor::cli {

void PrintChange(const Console& io, const char* name, const TableChange& change);

}  // namespace vellicor::cli
