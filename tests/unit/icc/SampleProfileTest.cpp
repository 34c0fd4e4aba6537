#include <gtest/gtest.h>

#include "fixtures/ProfileGenerator.h"

namespace vellicor {
namespace {

// The bundled sample is the generator's 11-point profile; if the generator changes,
// the sample must be made again (make-test-profile samples/VellicorSample.icc --grid 11).
TEST(SampleProfileTest, BundledSampleIsWhatTheGeneratorMakes) {
    fixtures::GeneratorOptions options;
    options.gridPoints = 11;
    EXPECT_EQ(fixtures::ReadFileBytes(std::string(VELLICOR_SAMPLES_DIR) + "/VellicorSample.icc"),
              fixtures::GenerateProfile(options));
}

}  // namespace
}  // namespace vellicor
