/*
 * Supplies the spot-colour part of a measurement sheet: the constructor binds the base class to
 * the spot counts and flags, and the overrides give it access to the rows. A row lives in three
 * parallel stores, the numbers in work_.spotEntries, the entered flag in state_.spotCmykEntered
 * and the typed strings in cmykText_, so MoveRow and ClearRow change all three together. Typed
 * text becomes numbers only in AcceptCompleteRow, and loaded numbers become text again in
 * MarkLoadedRows.
 */
#include "measure/SpotSheet.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vellicor {
namespace {

// A percentage as typed: white space, a sign, digits; whatever follows the digits is ignored.
// Text without digits is no value at all (not 0): it would print the wrong colour unnoticed.
std::optional<int32_t> ParseCmykText(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const size_t digits = pos;
    int32_t value = 0;
    constexpr int32_t kBeyondAnyPercentage = 1000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Capping at each digit keeps a long run from overflowing: 99999 goes 9, 99, 999, 1000 and
        // stays there. The cap lies above 100, so AcceptCompleteRow still rejects the result.
        value = std::min(value * 10 + (text[pos] - '0'), kBeyondAnyPercentage);
        ++pos;
    }
    if (pos == digits) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

// The binding holds addresses inside work and state, and state_ is a reference, so both objects
// must outlive the sheet.
SpotSheet::SpotSheet(AdjustWork& work, SpotSheetState& state, MeasurementRecord& spotMeasurement)
    : MeasurementSheet(
          work, spotMeasurement,
          Binding{
              kSpotRows,
              kModeSpot,
              kLessDataMessage,
              false,
              {&state.spotTargetMeasured, &state.spotPrinterMeasured, &state.spotAdjustedMeasured},
              {&work.spotTargetCount, &work.spotPrinterCount, &work.spotAdjustedCount},
              &work.spotCount,
              &state.spotUseAdjusted,
              &state.spotSelectedCell}),
      state_(state) {}

void SpotSheet::SetCmykText(int32_t row, int32_t channel, std::string text) {
    // Indexes out of range are ignored here, while CmykText throws for them: a negative index cast
    // to size_t is huge and fails at().
    if (row >= 0 && row < kSpotRows && channel >= 0 && channel < kCmykChannels) {
        cmykText_[static_cast<size_t>(row)][static_cast<size_t>(channel)] = std::move(text);
    }
}

const std::string& SpotSheet::CmykText(int32_t row, int32_t channel) const {
    return cmykText_.at(static_cast<size_t>(row)).at(static_cast<size_t>(channel));
}

void SpotSheet::ClearTexts() {
    for (auto& row : cmykText_) {
        row.fill(std::string());
    }
}

void SpotSheet::ResetOwnFields() {
    ClearRowExtras();
}

void SpotSheet::ClearRowExtras() {
    state_.spotCmykEntered.fill(0);
    ClearTexts();
}

// A const method can hand out a writable array because work_ refers to data outside the sheet. Any
// column other than target and printer means the adjusted one.
std::array<double, 3>& SpotSheet::EntryLab(int32_t column, int32_t row) const {
    SpotEntry& entry = work_.spotEntries.at(static_cast<size_t>(row));
    switch (column) {
        case kTargetColumn:
            return entry.targetLab;
        case kPrinterColumn:
            return entry.printerLab;
        default:
            return entry.adjustedLab;
    }
}

std::array<float, 3> SpotSheet::CellLab(int32_t column, int32_t row) const {
    const std::array<double, 3>& lab = EntryLab(column, row);
    return {static_cast<float>(lab[0]), static_cast<float>(lab[1]), static_cast<float>(lab[2])};
}

void SpotSheet::StoreLab(int32_t column, int32_t row, const std::array<float, 3>& lab) {
    EntryLab(column, row) = {lab[0], lab[1], lab[2]};
}

// This copies: the source row keeps its contents until it is cleared or overwritten.
void SpotSheet::MoveRow(int32_t from, int32_t to) {
    const auto f = static_cast<size_t>(from);
    const auto t = static_cast<size_t>(to);
    work_.spotEntries.at(t) = work_.spotEntries.at(f);
    state_.spotCmykEntered.at(t) = state_.spotCmykEntered.at(f);
    cmykText_.at(t) = cmykText_.at(f);
}

void SpotSheet::ClearRow(int32_t row) {
    const auto r = static_cast<size_t>(row);
    work_.spotEntries.at(r) = SpotEntry{};
    state_.spotCmykEntered.at(r) = 0;
    cmykText_.at(r).fill(std::string());
}

void SpotSheet::MarkLoadedRows(SheetAction* action) {
    // The flags must be set first, since the loop reads them to choose between numbers and empty
    // text. With a spotCount of 3, rows 0 to 2 get text and the others are blanked.
    MarkSpotRowsFromCounts(work_, &state_, kSpotRows);
    for (int32_t row = 0; row < kSpotRows; ++row) {
        const auto r = static_cast<size_t>(row);
        for (size_t channel = 0; channel < kCmykChannels; ++channel) {
            cmykText_[r][channel] = state_.spotCmykEntered[r] != 0
                                        ? std::to_string(work_.spotEntries[r].cmyk[channel])
                                        : std::string();
        }
    }
    action->refreshCmykFields = true;
}

void SpotSheet::AfterFailedLoad() {
    work_.spotCount = 0;
}

void SpotSheet::BeforeOkChecks() {
    for (int32_t row = 0; row < kSpotRows; ++row) {
        // Filled means only that no field is empty; "abc" counts too, and its value is judged
        // later in AcceptCompleteRow.
        state_.spotCmykEntered[static_cast<size_t>(row)] = FieldsFilled(row) ? 1 : 0;
    }
}

bool SpotSheet::FieldsFilled(int32_t row) const {
    const auto& texts = cmykText_.at(static_cast<size_t>(row));
    return std::none_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); });
}

// Not the opposite of FieldsFilled: for a partly typed row both return false.
bool SpotSheet::FieldsEmpty(int32_t row) const {
    const auto& texts = cmykText_.at(static_cast<size_t>(row));
    return std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); });
}

std::string SpotSheet::AcceptCompleteRow(int32_t row) {
    const auto r = static_cast<size_t>(row);
    // The values gather in a local array and are stored only after all four pass, so a rejected
    // row leaves the earlier numbers in place. An empty string returned means accepted.
    std::array<int32_t, kCmykChannels> cmyk{};
    for (size_t channel = 0; channel < kCmykChannels; ++channel) {
        const std::optional<int32_t> value = ParseCmykText(cmykText_[r][channel]);
        if (!value || *value < 0 || *value > 100) {
            return kImproperValueMessage;
        }
        cmyk[channel] = *value;
    }
    work_.spotEntries.at(r).cmyk = cmyk;
    return {};
}

void SpotSheet::AfterSaveCancelled(SheetAction* action) {
    // The typed text is still there, so the flags are worked out from it again.
    BeforeOkChecks();
    action->refreshCmykFields = true;
}

void MarkSpotRowsFromCounts(const AdjustWork& work, SpotSheetState* state, int32_t rowLimit) {
    MarkRowsBelow(&state->spotCmykEntered, work.spotCount, rowLimit);
    MarkRowsBelow(&state->spotTargetMeasured, work.spotTargetCount, rowLimit);
    MarkRowsBelow(&state->spotPrinterMeasured, work.spotPrinterCount, rowLimit);
    MarkRowsBelow(&state->spotAdjustedMeasured, work.spotAdjustedCount, rowLimit);
}

}  // namespace vellicor
