#pragma once
// The list a measuring dialog shows when it imports a target and a printer file: every pair
// of patches with its difference, some of them chosen to become the dialog's rows. The files
// are read and paired here, the first choice is the one the command line makes, and the
// dialog's rows bound how many may be chosen; the view only shows the list and passes clicks.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "measure/MeasurementImport.h"

namespace vellicor {

enum class PickerColumn { kPatch, kCmyk, kTarget, kPrinter, kAdjusted, kDeltaE };

struct PickerColumnText {
    PickerColumn column;
    const char* header;
};

inline constexpr std::array<PickerColumnText, 6> kPickerColumns = {{
    {PickerColumn::kPatch, "Patch"},
    {PickerColumn::kCmyk, "C M Y K %"},
    {PickerColumn::kTarget, "Target L*a*b*"},
    {PickerColumn::kPrinter, "Printer L*a*b*"},
    {PickerColumn::kAdjusted, "Printer(Adjusted) L*a*b*"},
    {PickerColumn::kDeltaE, "dE00"},
}};

class PatchPicker {
  public:
    // `rowLimit`: the rows of the dialog the chosen pairs fill.
    PatchPicker(int32_t mode, int32_t rowLimit);

    // Reads and pairs the files (`adjusted` may be empty) and chooses rows as the command line
    // does for `rowLimit` rows. Returns 0, or the status of ImportMeasurements with the cause
    // in Reason(); the list is then empty.
    int32_t Load(const std::string& target, const std::string& printer,
                 const std::string& adjusted);

    // Files measured under different conditions (M0, M1, M2 ...) are refused unless the user
    // says so; the next Load takes the choice.
    void SetMixedConditions(bool allowed) { mixedConditions_ = allowed; }
    // The files last loaded were measured under different conditions (refused, or allowed).
    bool ConditionsDiffer() const { return !report_.mixedConditions.empty(); }
    // How they differ, naming each file's condition; empty when they agree.
    const std::string& ConditionsDifference() const { return report_.mixedConditions; }

    const std::string& Reason() const { return report_.reason; }
    // What was paired and what was chosen, for a line above the list.
    std::string Summary() const;

    int32_t Mode() const { return mode_; }
    int32_t RowLimit() const { return rowLimit_; }
    int32_t PairCount() const { return static_cast<int32_t>(report_.paired.size()); }
    std::span<const MeasurementPair> Pairs() const { return report_.paired; }
    bool WithAdjusted() const { return withAdjusted_; }
    double DeltaE(int32_t pair) const { return deltaE_.at(static_cast<size_t>(pair)); }
    std::string Text(int32_t pair, PickerColumn column) const;

    bool Chosen(int32_t pair) const { return chosen_.at(static_cast<size_t>(pair)) != 0; }
    int32_t ChosenCount() const { return chosenCount_; }
    // False, and nothing changes, when the dialog's rows are all taken or the pair is unknown.
    bool SetChosen(int32_t pair, bool chosen);
    // The chosen pairs, in the files' order.
    std::vector<int32_t> ChosenPairs() const;

  private:
    int32_t mode_;
    int32_t rowLimit_;
    bool withAdjusted_ = false;
    bool mixedConditions_ = false;
    MeasurementImportReport report_;
    std::vector<double> deltaE_;
    std::vector<uint8_t> chosen_;
    int32_t chosenCount_ = 0;
};

}  // namespace vellicor
