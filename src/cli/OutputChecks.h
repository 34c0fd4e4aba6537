#pragma once
// Outputs refused before any work is done for them, and the names outputs get when none is
// given.

#include <string>
#include <vector>

#include "cli/CommandOutput.h"
#include "icc/AtomicFile.h"

namespace vellicor::cli {

// What a refusal of an existing file adds: how to replace it.
inline constexpr const char* kForceHint = " (use --force to replace it)";

// Refuses the outputs of a run before anything is loaded or corrected for them, each with the
// message of what it would have held; the writes themselves decide for good. 0, or the exit
// status.
int CheckOutputs(const Console& io, const std::vector<OutputPathUse>& outputs,
                 const std::vector<std::string>& inputs, OnExisting onExisting,
                 const std::vector<const char*>& messages);
int CheckOutput(const Console& io, const std::string& output,
                const std::vector<std::string>& inputs, OnExisting onExisting, const char* message);

// The name an output gets when none is given: beside `input`, unless it came from a stream or
// a device. 0, or the exit status.
int DerivedName(const Console& io, const std::string& input, const std::string& name,
                std::string* output, const char* message);

}  // namespace vellicor::cli
