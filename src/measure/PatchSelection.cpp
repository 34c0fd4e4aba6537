#include "measure/PatchSelection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "colour/DeltaE.h"

namespace vellicor {
namespace {

// The square of CIE76: the spread of rows is judged by distance, and comparing squares spares
// the root.
double SquaredDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return DeltaE76Squared(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Farthest-point sampling: each next row is the target colour farthest from every row chosen
// so far, so that few rows still reach the chart's extremes and its middle alike.
std::vector<int32_t> SpreadRows(std::span<const MeasurementPair> pairs, size_t want) {
    const size_t n = pairs.size();
    std::array<double, 3> mean{};
    for (const MeasurementPair& pair : pairs) {
        for (size_t i = 0; i < 3; ++i) {
            mean[i] += pair.target[i] / static_cast<double>(n);
        }
    }
    std::vector<double> nearest(n);
    for (size_t i = 0; i < n; ++i) {
        nearest[i] = SquaredDistance(pairs[i].target, mean);
    }
    std::vector<int32_t> rows;
    std::vector<bool> taken(n, false);
    while (rows.size() < want) {
        size_t best = n;
        for (size_t i = 0; i < n; ++i) {
            if (!taken[i] && (best == n || nearest[i] > nearest[best])) {
                best = i;
            }
        }
        taken[best] = true;
        rows.push_back(static_cast<int32_t>(best));
        for (size_t i = 0; i < n; ++i) {
            nearest[i] =
                rows.size() == 1
                    ? SquaredDistance(pairs[i].target, pairs[best].target)
                    : std::min(nearest[i], SquaredDistance(pairs[i].target, pairs[best].target));
        }
    }
    return rows;
}

std::vector<int32_t> SpotRows(std::span<const MeasurementPair> pairs, size_t want) {
    std::vector<double> difference(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const double d =
            DeltaE2000({pairs[i].target[0], pairs[i].target[1], pairs[i].target[2]},
                       {pairs[i].printer[0], pairs[i].printer[1], pairs[i].printer[2]});
        difference[i] = std::isfinite(d) ? d : -1.0;  // a colour that is no colour comes last
    }
    std::vector<int32_t> order(pairs.size());
    std::iota(order.begin(), order.end(), 0);
    // Ties keep the file's order.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const double da = difference[static_cast<size_t>(a)];
        const double db = difference[static_cast<size_t>(b)];
        return da != db ? da > db : a < b;
    });
    const double separation = kSpotRowSeparation * kSpotRowSeparation;
    std::vector<int32_t> rows;
    for (int32_t candidate : order) {
        if (rows.size() >= want) {
            break;
        }
        const auto& colour = pairs[static_cast<size_t>(candidate)].printer;
        const bool apart = std::all_of(rows.begin(), rows.end(), [&](int32_t row) {
            return SquaredDistance(colour, pairs[static_cast<size_t>(row)].printer) >= separation;
        });
        if (apart) {
            rows.push_back(candidate);
        }
    }
    return rows;
}

bool LabFits(const std::array<double, 3>& lab) {
    return std::all_of(lab.begin(), lab.end(), [](double v) {
        return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
    });
}

std::array<float, 3> AsFloats(const std::array<double, 3>& lab) {
    return {static_cast<float>(lab[0]), static_cast<float>(lab[1]), static_cast<float>(lab[2])};
}

int32_t Refuse(MeasurementFileReport* report, std::string reason) {
    report->status = kRowSelectionRefused;
    report->reason = std::move(reason);
    return kRowSelectionRefused;
}

}  // namespace

bool ParseRowRequest(std::string_view text, RowRequest* request, std::string* reason) {
    if (text == "all") {
        *request = RowRequest{RowRequest::Kind::kAll, 0};
        return true;
    }
    int32_t count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (ec != std::errc{} || end != text.data() + text.size() || count < 1 ||
        count > kMeasurementRows) {
        if (reason != nullptr) {
            *reason = "rows must be 'all' or a number 1.." + std::to_string(kMeasurementRows) +
                      ", not '" + std::string(text.substr(0, 40)) + "'";
        }
        return false;
    }
    *request = RowRequest{RowRequest::Kind::kCount, count};
    return true;
}

int32_t SelectRows(std::span<const MeasurementPair> pairs, int32_t mode, const RowRequest& request,
                   std::vector<int32_t>* rows, Failure* failure) {
    std::string cause;
    const size_t n = pairs.size();
    size_t want = std::min(n, static_cast<size_t>(kMeasurementRows));
    if (mode != kModeAccurate && mode != kModeSpot) {
        cause = "rows are chosen for accurate or spot mode";
    } else if (n == 0) {
        cause = "no paired patches to choose from";
    } else if (request.kind == RowRequest::Kind::kAll &&
               n > static_cast<size_t>(kMeasurementRows)) {
        cause = std::to_string(n) + " pairs, more than the " + std::to_string(kMeasurementRows) +
                " rows the record holds: ask for a number of rows";
    } else if (request.kind == RowRequest::Kind::kCount) {
        if (request.count < 1 || request.count > kMeasurementRows) {
            cause = "rows must number 1.." + std::to_string(kMeasurementRows);
        }
        want = std::min(n, static_cast<size_t>(std::max(request.count, 0)));
    }
    if (!cause.empty()) {
        return Fail(failure, kRowSelectionRefused, std::move(cause));
    }
    std::vector<int32_t> chosen;
    if (want == n) {
        chosen.resize(n);
        std::iota(chosen.begin(), chosen.end(), 0);
    } else {
        chosen = mode == kModeAccurate ? SpreadRows(pairs, want) : SpotRows(pairs, want);
    }
    std::sort(chosen.begin(), chosen.end());
    *rows = std::move(chosen);
    return 0;
}

int32_t StorePairsInRecord(AdjustWork* work, int32_t mode, std::span<const MeasurementPair> pairs,
                           std::span<const int32_t> rows, bool withAdjusted,
                           MeasurementFileReport* report) {
    *report = MeasurementFileReport{};
    if (mode != kModeAccurate && mode != kModeSpot) {
        return Refuse(report, "rows are stored for accurate or spot mode");
    }
    if (rows.empty()) {
        return Refuse(report, "no rows to store");
    }
    if (rows.size() > static_cast<size_t>(kMeasurementRows)) {
        return Refuse(report, std::to_string(rows.size()) + " rows, more than the " +
                                  std::to_string(kMeasurementRows) + " the record holds");
    }
    std::vector<std::array<int32_t, 4>> cmyk(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t row = rows[i];
        if (row < 0 || static_cast<size_t>(row) >= pairs.size()) {
            return Refuse(report, "row " + std::to_string(row) + " is not a pair");
        }
        const MeasurementPair& pair = pairs[static_cast<size_t>(row)];
        if (withAdjusted && pair.patch[2] < 0) {
            return Refuse(report, "the pairs carry no adjusted colours");
        }
        if (!LabFits(pair.target) || !LabFits(pair.printer) ||
            (withAdjusted && !LabFits(pair.adjusted))) {
            return Refuse(report, "pair " + std::to_string(row + 1) +
                                      " holds a colour that is "
                                      "not a finite number");
        }
        for (size_t c = 0; c < 4; ++c) {
            const double v = pair.cmyk[c];
            if (!(v >= 0.0 && v <= 100.0)) {
                return Refuse(report,
                              "pair " + std::to_string(row + 1) + " holds CMYK outside 0..100");
            }
            cmyk[i][c] = static_cast<int32_t>(std::lround(v));
        }
    }
    const auto k = static_cast<int32_t>(rows.size());
    const int32_t n = withAdjusted ? 2 : 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const MeasurementPair& pair = pairs[static_cast<size_t>(rows[i])];
        if (mode == kModeAccurate) {
            work->accurateTargetLab[i] = AsFloats(pair.target);
            work->accuratePrinterLab[i] = AsFloats(pair.printer);
            if (withAdjusted) {
                work->accurateAdjustedLab[i] = AsFloats(pair.adjusted);
            }
        } else {
            SpotEntry& entry = work->spotEntries[i];
            entry.cmyk = cmyk[i];
            entry.targetLab = pair.target;
            entry.printerLab = pair.printer;
            if (withAdjusted) {
                entry.adjustedLab = pair.adjusted;
            }
        }
    }
    if (mode == kModeAccurate) {
        work->accuratePatchCount = work->accurateTargetCount = work->accuratePrinterCount = k;
        work->accurateAdjustedCount = withAdjusted ? k : 0;
        report->labRevN = n;
        report->labRevK = report->labRevRows = k;
    } else {
        work->spotCount = work->spotTargetCount = work->spotPrinterCount = k;
        work->spotAdjustedCount = withAdjusted ? k : 0;
        report->pointRevN = n;
        report->pointRevK = report->pointRevRows = k;
    }
    return 0;
}

}  // namespace vellicor
