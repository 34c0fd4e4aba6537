#pragma once
// One adjustment session: the work record, what the measuring dialogs keep beside it, and who
// answers the question the correction may ask on the way. The application owns one and passes
// it to whatever needs it; tests make their own. The record is tens of kilobytes before a
// profile is loaded and megabytes after, so a session is only ever made on the heap.

#include <memory>

#include "engine/StrongAdjustPrompt.h"
#include "work/AdjustWork.h"
#include "work/SheetState.h"

namespace vellicor {

class AdjustSession {
    struct Key {
        explicit Key() = default;
    };

  public:
    // A session as constructed; InitAdjustWork is the form's to call.
    static std::unique_ptr<AdjustSession> Create() {
        return std::make_unique<AdjustSession>(Key{});
    }
    explicit AdjustSession(Key) {}
    AdjustSession(const AdjustSession&) = delete;
    AdjustSession& operator=(const AdjustSession&) = delete;

    AdjustWork work{};
    AccurateSheetState accurate{};
    SpotSheetState spot{};
    // Answers the strong-adjustment warning during Choose Profile; null answers "No". Not
    // owned: whoever sets it keeps it alive while it is set.
    StrongAdjustPrompt* strongPrompt = nullptr;
};

}  // namespace vellicor
