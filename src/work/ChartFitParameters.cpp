#include "work/ChartFitParameters.h"

#include <charconv>
#include <cmath>
#include <variant>

namespace vellicor {
namespace {

// Every parameter by its name, for parsing and for messages.
struct ParameterRow {
    const char* name;
    std::variant<int32_t ChartFitParameters::*, double ChartFitParameters::*> member;
};
constexpr ParameterRow kParameters[] = {
    {"coarsePoints", &ChartFitParameters::coarsePoints},
    {"smoothness", &ChartFitParameters::smoothness},
    {"smoothnessWhenSmoothing", &ChartFitParameters::smoothnessWhenSmoothing},
    {"pullNearData", &ChartFitParameters::pullNearData},
    {"pullAwayFromData", &ChartFitParameters::pullAwayFromData},
    {"nearReach", &ChartFitParameters::nearReach},
    {"farReach", &ChartFitParameters::farReach},
    {"settledDeparture", &ChartFitParameters::settledDeparture},
    {"fullResponse", &ChartFitParameters::fullResponse},
    {"leastWeight", &ChartFitParameters::leastWeight},
    {"guardWeight", &ChartFitParameters::guardWeight},
    {"guardRounds", &ChartFitParameters::guardRounds},
    {"maxIterations", &ChartFitParameters::maxIterations},
    {"tolerance", &ChartFitParameters::tolerance},
};

// The largest coarse grid: the largest table's grid is no finer.
constexpr int32_t kMostCoarsePoints = 33;

std::string Between(const char* name, const char* range) {
    return std::string(name) + " must be " + range;
}

bool ParseValue(std::string_view text, int32_t* value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

bool ParseValue(std::string_view text, double* value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string ChartFitParametersFault(const ChartFitParameters& p) {
    for (const ParameterRow& row : kParameters) {
        if (const auto* real = std::get_if<double ChartFitParameters::*>(&row.member)) {
            if (!std::isfinite(p.**real)) {
                return Between(row.name, "a finite number");
            }
        }
    }
    if (p.coarsePoints < 2 || p.coarsePoints > kMostCoarsePoints) {
        return Between("coarsePoints", "2 to 33");
    }
    if (!(p.smoothness > 0) || !(p.smoothnessWhenSmoothing > 0)) {
        return Between(p.smoothness > 0 ? "smoothnessWhenSmoothing" : "smoothness", "above zero");
    }
    if (p.pullNearData < 0 || p.pullAwayFromData < 0) {
        return Between(p.pullNearData < 0 ? "pullNearData" : "pullAwayFromData", "zero or more");
    }
    if (p.nearReach < 0 || p.farReach <= p.nearReach) {
        return Between(p.nearReach < 0 ? "nearReach" : "farReach",
                       p.nearReach < 0 ? "zero or more" : "beyond nearReach");
    }
    if (p.settledDeparture < 0) {
        return Between("settledDeparture", "zero or more");
    }
    if (!(p.fullResponse > 0) || p.fullResponse > 1) {
        return Between("fullResponse", "above 0 and at most 1");
    }
    if (p.leastWeight < 0 || p.leastWeight > 1) {
        return Between("leastWeight", "0 to 1");
    }
    if (p.guardWeight < 1) {
        return Between("guardWeight", "1 or more");
    }
    if (p.guardRounds < 0) {
        return Between("guardRounds", "zero or more");
    }
    if (p.maxIterations < 1) {
        return Between("maxIterations", "1 or more");
    }
    if (!(p.tolerance > 0) || p.tolerance >= 1) {
        return Between("tolerance", "above 0 and below 1");
    }
    return {};
}

bool ParseChartFitParameters(std::string_view text, ChartFitParameters* parameters,
                             std::string* reason) {
    ChartFitParameters parsed = *parameters;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            *reason = "'" + std::string(pair) + "' is not name=value";
            return false;
        }
        const std::string_view name = pair.substr(0, equals);
        const std::string_view value = pair.substr(equals + 1);
        const ParameterRow* found = nullptr;
        for (const ParameterRow& row : kParameters) {
            if (name == row.name) {
                found = &row;
            }
        }
        if (found == nullptr) {
            *reason = "no chart fit parameter is called '" + std::string(name) + "'";
            return false;
        }
        const bool read = std::visit(
            [&](auto member) { return ParseValue(value, &(parsed.*member)); }, found->member);
        if (!read) {
            *reason = std::string(found->name) + ": '" + std::string(value) + "' is not " +
                      (std::holds_alternative<int32_t ChartFitParameters::*>(found->member)
                           ? "a whole number"
                           : "a number");
            return false;
        }
    }
    *reason = ChartFitParametersFault(parsed);
    if (!reason->empty()) {
        return false;
    }
    *parameters = parsed;
    return true;
}

}  // namespace vellicor
