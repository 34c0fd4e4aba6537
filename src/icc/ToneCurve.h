#pragma once
// One-channel curves of device-to-Lab tables: the input and output tables of lut8 and lut16
// tags and the A, M and B curves of lutAtoB tags, held as evenly spaced samples of [0, 1].

#include <cstdint>
#include <span>
#include <vector>

namespace vellicor {

class ToneCurve {
  public:
    // The identity, as two samples.
    ToneCurve();
    // `samples` (at least two) over the input range, each sample / `sampleMax` in [0, 1].
    ToneCurve(std::vector<uint16_t> samples, uint32_t sampleMax);

    const std::vector<uint16_t>& Samples() const { return samples_; }
    uint32_t SampleMax() const { return max_; }
    // Every sample on the straight line from 0 to sampleMax (within rounding).
    bool IsIdentity() const;
    // Never falling, or never rising, and not flat from end to end: such a curve can be
    // inverted. (An identity is monotone.)
    bool IsMonotone() const;

    // The curve at x in [0, 1], interpolated linearly between samples.
    double Evaluate(double x) const { return EvaluateSamples(samples_, max_, x); }
    // The same of a curve held elsewhere as `samples` (at least two) of 0..sampleMax.
    static double EvaluateSamples(std::span<const uint16_t> samples, uint32_t sampleMax, double x);
    // The curve at code / codeMax, computed so that a curve of codeMax + 1 samples gives
    // exactly its sample `code`.
    double EvaluateCode(uint32_t code, uint32_t codeMax) const;
    // The x in [0, 1] at which a monotone curve reaches y; y beyond the curve's range gives
    // the nearer end.
    double Invert(double y) const;

  private:
    std::vector<uint16_t> samples_;
    uint32_t max_;
};

}  // namespace vellicor
