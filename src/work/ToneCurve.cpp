#include "work/ToneCurve.h"

#include <algorithm>
#include <cmath>

#include "icc/ByteOrder.h"
#include "icc/IccProfile.h"

namespace vellicor {
namespace {

uint16_t ToSample(double y) {
    return static_cast<uint16_t>(std::lround(std::clamp(y, 0.0, 1.0) * 65535.0));
}

double S15Fixed16(uint32_t raw) {
    return static_cast<int32_t>(raw) / 65536.0;
}

// The ICC parametric functions, types 0 to 4.
double Parametric(uint16_t function, const double* p, double x) {
    const double g = p[0];
    switch (function) {
        case 0:
            return std::pow(x, g);
        case 1:
            return x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], g) : 0.0;
        case 2:
            return x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], g) + p[3] : p[3];
        case 3:
            return x >= p[4] ? std::pow(p[1] * x + p[2], g) : p[3] * x;
        default:
            return x >= p[4] ? std::pow(p[1] * x + p[2], g) + p[5] : p[3] * x + p[6];
    }
}

}  // namespace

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

double ToneCurve::Evaluate(double x) const {
    const double last = static_cast<double>(samples_.size() - 1);
    const double at = std::clamp(x, 0.0, 1.0) * last;
    const size_t i = std::min(static_cast<size_t>(at), samples_.size() - 2);
    const double f = at - static_cast<double>(i);
    return (samples_[i] + f * (samples_[i + 1] - samples_[i])) / max_;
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

bool ParseCurveElement(std::span<const uint8_t> tag, uint64_t offset, ToneCurve* curve,
                       uint64_t* size, std::string* reason) {
    uint32_t type = 0;
    if (!LoadBe32(tag, offset, &type)) {
        *reason = "a curve lies outside its tag";
        return false;
    }
    uint64_t length = 0;
    if (type == IccSignature("curv")) {
        uint32_t count = 0;
        if (!LoadBe32(tag, offset + 8, &count) || count > (tag.size() - offset - 12) / 2) {
            *reason = "a curve runs past the end of its tag";
            return false;
        }
        length = 12 + uint64_t{count} * 2;
        if (count == 0) {
            *curve = ToneCurve();
        } else if (count == 1) {
            uint16_t raw = 0;
            LoadBe16(tag, offset + 12, &raw);
            const double gamma = raw / 256.0;
            std::vector<uint16_t> samples(kSampledCurveEntries);
            for (uint32_t i = 0; i < kSampledCurveEntries; ++i) {
                samples[i] = ToSample(std::pow(i / double(kSampledCurveEntries - 1), gamma));
            }
            *curve = ToneCurve(std::move(samples), 0xFFFF);
        } else {
            std::vector<uint16_t> samples(count);
            for (uint32_t i = 0; i < count; ++i) {
                LoadBe16(tag, offset + 12 + 2 * uint64_t{i}, &samples[i]);
            }
            *curve = ToneCurve(std::move(samples), 0xFFFF);
        }
    } else if (type == IccSignature("para")) {
        static constexpr int kParameters[] = {1, 3, 4, 5, 7};
        uint16_t function = 0;
        if (!LoadBe16(tag, offset + 8, &function) || function > 4) {
            *reason = "a parametric curve has an unknown function";
            return false;
        }
        const int count = kParameters[function];
        double p[7] = {};
        for (int i = 0; i < count; ++i) {
            uint32_t raw = 0;
            if (!LoadBe32(tag, offset + 12 + 4 * static_cast<uint64_t>(i), &raw)) {
                *reason = "a parametric curve runs past the end of its tag";
                return false;
            }
            p[i] = S15Fixed16(raw);
        }
        length = 12 + 4 * static_cast<uint64_t>(count);
        std::vector<uint16_t> samples(kSampledCurveEntries);
        for (uint32_t i = 0; i < kSampledCurveEntries; ++i) {
            const double y = Parametric(function, p, i / double(kSampledCurveEntries - 1));
            samples[i] = ToSample(std::isfinite(y) ? y : 0.0);
        }
        *curve = ToneCurve(std::move(samples), 0xFFFF);
    } else {
        *reason = "a curve is neither 'curv' nor 'para'";
        return false;
    }
    *size = (length + 3) / 4 * 4;
    return true;
}

}  // namespace vellicor
