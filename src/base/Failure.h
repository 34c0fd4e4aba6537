#pragma once
// Why something failed, beside its status: a short human reason (which tag, which field, which
// value) and, for a text input, the line of the cause. The window keeps its own message and
// shows the reason as detail; the command line prints it on a line of its own.

#include <cstdint>
#include <string>
#include <utility>

#include "base/Status.h"

namespace vellicor {

struct Failure {
    int32_t status = kOk;  // base/Status.h
    std::string reason;    // empty when the status says all there is
    int32_t line = 0;      // 1-based line of the cause in a text input; 0: the input as a whole
};

// Leaves the cause where the caller asked for it (`failure` may be null) and returns `status`,
// so that a failing function ends with `return Fail(failure, kDataFileInvalid, why, line);`.
inline int32_t Fail(Failure* failure, int32_t status, std::string reason, int32_t line = 0) {
    if (failure != nullptr) {
        *failure = Failure{status, std::move(reason), line};
    }
    return status;
}

}  // namespace vellicor
