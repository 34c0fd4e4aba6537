#pragma once
// Measuring a wedge patch by patch with the instrument: the logic of the verification
// dialog's measuring part. Which patch comes next (with its CMYK), a press of the instrument's
// button measuring it, a patch chosen to be measured again, the calibration the instrument
// asks for, and the proof's patches once every one has a reading.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "instrument/CalibrationSequence.h"
#include "instrument/MeasurementRecord.h"
#include "verify/ProofInputs.h"
#include "verify/ProofVerdict.h"

namespace vellicor {

struct WedgeAction {
    std::string message;  // the system's message of a device error, empty when none
    std::string detail;
    bool measured = false;        // a patch took a reading
    bool runCalibration = false;  // the view runs the calibration dialog, then EndCalibration
};

class WedgeSheet {
  public:
    explicit WedgeSheet(ProofWedge wedge);
    ~WedgeSheet();
    WedgeSheet(const WedgeSheet&) = delete;
    WedgeSheet& operator=(const WedgeSheet&) = delete;

    // Opens the instrument for measuring; a failure is told in the action.
    WedgeAction Open();
    // One poll: an instrument that asks for a calibration gets it (once each time it asks); a
    // press of its button measures the next patch.
    WedgeAction Tick();
    void EndCalibration();
    CalibrationSequence* Calibration() { return calibration_ ? &*calibration_ : nullptr; }

    const ProofWedge& Wedge() const { return wedge_; }
    int32_t Count() const { return static_cast<int32_t>(wedge_.patches.size()); }
    int32_t MeasuredCount() const;
    // The patch the next reading goes to; -1 when every patch has one.
    int32_t Next() const { return next_; }
    const std::optional<LabColour>& Reading(int32_t patch) const;
    // Stores a reading on the next patch and moves on to the first patch after it (wrapping)
    // without one. False when there is no next patch.
    bool Store(const LabColour& lab);
    // Clears `patch` and makes it the next one; false for a patch not of the wedge.
    bool MeasureAgain(int32_t patch);
    bool Complete() const { return Count() > 0 && MeasuredCount() == Count(); }
    // The wedge's patches with their readings, as the proof; empty until Complete().
    std::vector<ProofPatch> ProofPatches() const;

  private:
    int32_t FirstUnmeasuredFrom(int32_t start) const;

    ProofWedge wedge_;
    std::vector<std::optional<LabColour>> readings_;
    int32_t next_ = -1;
    bool open_ = false;
    MeasurementRecord record_;
    std::optional<CalibrationSequence> calibration_;
    bool calibrationOffered_ = false;
};

}  // namespace vellicor
