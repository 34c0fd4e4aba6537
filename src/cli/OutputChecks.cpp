#include "cli/OutputChecks.h"

#include "work/AdjustWork.h"

namespace vellicor::cli {

int CheckOutputs(const Console& io, const std::vector<OutputPathUse>& outputs,
                 const std::vector<std::string>& inputs, OnExisting onExisting,
                 const std::vector<const char*>& messages) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string& path = outputs[i].path;
        if (path.size() > static_cast<size_t>(kPathCapacity - 1)) {
            return Fail(
                io, messages[i],
                path + ": the path is longer than " + std::to_string(kPathCapacity - 1) + " bytes");
        }
    }
    std::string cause;
    size_t refused = 0;
    const AtomicWriteResult checked =
        CheckOutputPaths(outputs, inputs, onExisting, &cause, &refused);
    if (checked == AtomicWriteResult::kOk) {
        return 0;
    }
    return Fail(io, messages[refused],
                checked == AtomicWriteResult::kExists ? cause + kForceHint : cause);
}

int CheckOutput(const Console& io, const std::string& output,
                const std::vector<std::string>& inputs, OnExisting onExisting,
                const char* message) {
    return CheckOutputs(io, {{output, "the output"}}, inputs, onExisting, {message});
}

int DerivedName(const Console& io, const std::string& input, const std::string& name,
                std::string* output, const char* message) {
    std::string cause;
    if (!MayNameOutputBeside(input, &cause)) {
        return Fail(io, message, cause + "; name the output with -o");
    }
    *output = name;
    return 0;
}

}  // namespace vellicor::cli
