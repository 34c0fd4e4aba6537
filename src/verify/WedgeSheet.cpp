#include "verify/WedgeSheet.h"

#include <algorithm>
#include <array>
#include <utility>

#include "instrument/InstrumentControl.h"
#include "work/AdjustWork.h"

namespace vellicor {

WedgeSheet::WedgeSheet(ProofWedge wedge)
    : wedge_(std::move(wedge)), readings_(wedge_.patches.size()) {
    next_ = FirstUnmeasuredFrom(0);
}

WedgeSheet::~WedgeSheet() {
    if (open_) {
        InstrumentClose();
    }
}

WedgeAction WedgeSheet::Open() {
    WedgeAction action;
    if (InstrumentOpenForMeasuring() == 0) {
        action.message = kDeviceErrorMessage;
        action.detail = InstrumentLastFailure().reason;
        return action;
    }
    open_ = true;
    return action;
}

WedgeAction WedgeSheet::Tick() {
    WedgeAction action;
    if (!open_ || calibration_) {
        return action;
    }
    // Asked once each time the instrument asks: a user who cancels is not asked at every poll.
    if (InstrumentNeedsCalibration() == 1) {
        if (!calibrationOffered_) {
            calibrationOffered_ = true;
            calibration_.emplace(&record_);
            calibration_->Init();
            action.runCalibration = true;
        }
        return action;
    }
    calibrationOffered_ = false;
    if (next_ < 0 || InstrumentButtonPressed(1) != 1) {
        return action;
    }
    const std::optional<std::array<float, 3>> lab = InstrumentMeasureLab(&record_);
    if (!lab) {
        action.message = kDeviceErrorMessage;
        action.detail = InstrumentLastFailure().reason;
        return action;
    }
    action.measured = Store({(*lab)[0], (*lab)[1], (*lab)[2]});
    return action;
}

void WedgeSheet::EndCalibration() {
    calibration_.reset();
    // Presses made during the calibration are no measurements.
    InstrumentDiscardPresses();
}

int32_t WedgeSheet::MeasuredCount() const {
    return static_cast<int32_t>(std::count_if(readings_.begin(), readings_.end(),
                                              [](const auto& r) { return r.has_value(); }));
}

const std::optional<LabColour>& WedgeSheet::Reading(int32_t patch) const {
    static const std::optional<LabColour> kNone;
    return patch >= 0 && patch < Count() ? readings_[static_cast<size_t>(patch)] : kNone;
}

int32_t WedgeSheet::FirstUnmeasuredFrom(int32_t start) const {
    for (int32_t step = 0; step < Count(); ++step) {
        const int32_t patch = (start + step) % Count();
        if (!readings_[static_cast<size_t>(patch)]) {
            return patch;
        }
    }
    return -1;
}

bool WedgeSheet::Store(const LabColour& lab) {
    if (next_ < 0) {
        return false;
    }
    readings_[static_cast<size_t>(next_)] = lab;
    next_ = FirstUnmeasuredFrom(next_ + 1);
    return true;
}

bool WedgeSheet::MeasureAgain(int32_t patch) {
    if (patch < 0 || patch >= Count()) {
        return false;
    }
    readings_[static_cast<size_t>(patch)].reset();
    next_ = patch;
    return true;
}

std::vector<ProofPatch> WedgeSheet::ProofPatches() const {
    std::vector<ProofPatch> patches;
    if (!Complete()) {
        return patches;
    }
    for (size_t i = 0; i < wedge_.patches.size(); ++i) {
        ProofPatch p;
        p.id = wedge_.patches[i].id;
        p.name = wedge_.patches[i].name;
        p.cmyk = wedge_.patches[i].cmyk;
        p.proof = *readings_[i];
        patches.push_back(std::move(p));
    }
    return patches;
}

}  // namespace vellicor
