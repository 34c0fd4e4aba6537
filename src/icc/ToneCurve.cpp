#include "icc/ToneCurve.h"

#include <algorithm>
#include <cmath>

namespace vellicor {

ToneCurve::ToneCurve() : samples_{0, 0xFFFF}, max_(0xFFFF) {}

ToneCurve::ToneCurve(std::vector<uint16_t> samples, uint32_t sampleMax)
    : samples_(std::move(samples)), max_(sampleMax == 0 ? 1 : sampleMax) {
    if (samples_.size() < 2) {
        samples_ = {0, static_cast<uint16_t>(std::min<uint32_t>(max_, 0xFFFF))};
    }
}

bool ToneCurve::IsIdentity() const {
    const double last = static_cast<double>(samples_.size() - 1);
    for (size_t i = 0; i < samples_.size(); ++i) {
        const double line = static_cast<double>(i) * max_ / last;
        if (std::fabs(samples_[i] - line) > 1.0) {
            return false;
        }
    }
    return true;
}

bool ToneCurve::IsMonotone() const {
    if (samples_.front() == samples_.back()) {
        return false;
    }
    const bool rising = samples_.back() > samples_.front();
    for (size_t i = 1; i < samples_.size(); ++i) {
        if (rising ? samples_[i] < samples_[i - 1] : samples_[i] > samples_[i - 1]) {
            return false;
        }
    }
    return true;
}

double ToneCurve::EvaluateSamples(std::span<const uint16_t> samples, uint32_t sampleMax, double x) {
    const double last = static_cast<double>(samples.size() - 1);
    const double at = std::clamp(x, 0.0, 1.0) * last;
    const size_t i = std::min(static_cast<size_t>(at), samples.size() - 2);
    const double f = at - static_cast<double>(i);
    return (samples[i] + f * (samples[i + 1] - samples[i])) / sampleMax;
}

double ToneCurve::EvaluateCode(uint32_t code, uint32_t codeMax) const {
    const uint64_t last = samples_.size() - 1;
    const uint64_t scaled = uint64_t{std::min(code, codeMax)} * last;
    const uint64_t i = scaled / codeMax;
    const uint64_t remainder = scaled % codeMax;
    if (remainder == 0) {
        return static_cast<double>(samples_[i]) / max_;
    }
    const double f = static_cast<double>(remainder) / codeMax;
    return (samples_[i] + f * (samples_[i + 1] - samples_[i])) / max_;
}

double ToneCurve::Invert(double y) const {
    const double target = y * max_;
    const bool rising = samples_.back() >= samples_.front();
    const double low = rising ? samples_.front() : samples_.back();
    const double high = rising ? samples_.back() : samples_.front();
    if (target <= low) {
        return rising ? 0.0 : 1.0;
    }
    if (target >= high) {
        return rising ? 1.0 : 0.0;
    }
    // The first segment whose far end reaches the target.
    size_t lo = 0;
    size_t hi = samples_.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        const bool reached = rising ? samples_[mid] >= target : samples_[mid] <= target;
        if (reached) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    const double a = samples_[lo];
    const double b = samples_[hi];
    const double f = a == b ? 0.0 : (target - a) / (b - a);
    return (static_cast<double>(lo) + f) / static_cast<double>(samples_.size() - 1);
}

}  // namespace vellicor
