#pragma once
// The proof label: one line to print on the proof, saying what it was checked against and how
// it came out.

#include <ctime>
#include <string>

#include "verify/ProofVerdict.h"

namespace vellicor {

struct ProofLabelFacts {
    std::time_t when = 0;
    std::string target;  // the profile's description or the data set's name
    std::string wedge;
};

// "Proof check 2027-01-02 14:05 | target ISO Coated v2 (ECI) | Fogra Media Wedge CMYK V3 |
// ISO 12647-7:2016 contract proof | PASS | dE00 mean 0.42 max 1.20", in local time.
std::string ProofLabel(const ProofVerification& verification, const ProofLabelFacts& facts);

// "PASS" or "FAIL".
const char* VerdictWord(bool passed);

}  // namespace vellicor
