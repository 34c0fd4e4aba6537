#include "verify/ProofLabel.h"

#include <cstdio>

namespace vellicor {
namespace {

// A label is one line: whatever came from outside keeps to one.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
    }
    return line;
}

}  // namespace

const char* VerdictWord(bool passed) {
    return passed ? "PASS" : "FAIL";
}

std::string ProofLabel(const ProofVerification& verification, const ProofLabelFacts& facts) {
    std::tm local{};
    localtime_r(&facts.when, &local);
    char date[32] = {};
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    char figures[96];
    std::snprintf(figures, sizeof figures, "dE00 mean %.2f max %.2f", verification.deltaE00.mean,
                  verification.deltaE00.max);
    return std::string("Proof check ") + date + " | target " + OneLine(facts.target) + " | " +
           OneLine(facts.wedge) + " | " + OneLine(verification.setName) + " | " +
           VerdictWord(verification.passed) + " | " + figures;
}

}  // namespace vellicor
