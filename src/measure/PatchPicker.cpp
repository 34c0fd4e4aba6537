#include "measure/PatchPicker.h"

#include "colour/DeltaE.h"
#include "measure/NumberText.h"

namespace vellicor {
namespace {

std::string LabText(const std::array<double, 3>& lab) {
    return FixedText(lab[0], 2) + " " + FixedText(lab[1], 2) + " " + FixedText(lab[2], 2);
}

}  // namespace

PatchPicker::PatchPicker(int32_t mode, int32_t rowLimit) : mode_(mode), rowLimit_(rowLimit) {}

int32_t PatchPicker::Load(const std::string& target, const std::string& printer,
                          const std::string& adjusted) {
    MeasurementImport request;
    request.mode = mode_;
    request.targetPath = target;
    request.printerPath = printer;
    request.adjustedPath = adjusted;
    request.rows = RowRequest{RowRequest::Kind::kCount, rowLimit_};
    request.mixedConditions = mixedConditions_;
    withAdjusted_ = !adjusted.empty();
    deltaE_.clear();
    chosen_.clear();
    chosenCount_ = 0;
    int32_t status = ReadMeasurementPairs(request, &report_);
    if (status == 0) {
        status = SelectRows(report_.paired, mode_, request.rows, &report_.rows, &report_);
    }
    if (status != 0) {
        report_.paired.clear();
        report_.rows.clear();
        return status;
    }
    for (const MeasurementPair& pair : report_.paired) {
        deltaE_.push_back(DeltaE2000({pair.target[0], pair.target[1], pair.target[2]},
                                     {pair.printer[0], pair.printer[1], pair.printer[2]}));
    }
    chosen_.assign(report_.paired.size(), 0);
    for (const int32_t row : report_.rows) {
        chosen_.at(static_cast<size_t>(row)) = 1;
    }
    chosenCount_ = static_cast<int32_t>(report_.rows.size());
    return 0;
}

std::string PatchPicker::Summary() const {
    if (report_.paired.empty()) {
        return report_.reason;
    }
    std::string text =
        std::to_string(PairCount()) + " pairs by " + (report_.pairing.byId ? "SAMPLE_ID" : "CMYK") +
        "; " + std::to_string(chosenCount_) + " of " + std::to_string(rowLimit_) + " rows chosen";
    return text;
}

std::string PatchPicker::Text(int32_t pair, PickerColumn column) const {
    const MeasurementPair& p = report_.paired.at(static_cast<size_t>(pair));
    switch (column) {
        case PickerColumn::kPatch:
            return PairLabel(p);
        case PickerColumn::kCmyk:
            return ShortText(p.cmyk[0]) + " " + ShortText(p.cmyk[1]) + " " + ShortText(p.cmyk[2]) +
                   " " + ShortText(p.cmyk[3]);
        case PickerColumn::kTarget:
            return LabText(p.target);
        case PickerColumn::kPrinter:
            return LabText(p.printer);
        case PickerColumn::kAdjusted:
            return withAdjusted_ ? LabText(p.adjusted) : std::string();
        case PickerColumn::kDeltaE:
            return FixedText(DeltaE(pair), 2);
    }
    return {};
}

bool PatchPicker::SetChosen(int32_t pair, bool chosen) {
    if (pair < 0 || pair >= PairCount()) {
        return false;
    }
    uint8_t& flag = chosen_[static_cast<size_t>(pair)];
    if ((flag != 0) == chosen) {
        return true;
    }
    if (chosen && chosenCount_ >= rowLimit_) {
        return false;
    }
    flag = chosen ? 1 : 0;
    chosenCount_ += chosen ? 1 : -1;
    return true;
}

std::vector<int32_t> PatchPicker::ChosenPairs() const {
    std::vector<int32_t> pairs;
    for (size_t i = 0; i < chosen_.size(); ++i) {
        if (chosen_[i] != 0) {
            pairs.push_back(static_cast<int32_t>(i));
        }
    }
    return pairs;
}

}  // namespace vellicor
