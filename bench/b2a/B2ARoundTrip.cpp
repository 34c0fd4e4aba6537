// How well an adjusted profile's B2A tables follow its A2B tables, seen through LittleCMS as
// an application sees them. Built and run by run.sh beside this file.
//
//   b2a_round_trip spots PROFILE OUT       a spot data file: three colours of PROFILE, each
//                                          with a target a few delta E away
//   b2a_round_trip measure ORIGINAL LABEL=PROFILE ...
//                                          per pair, per profile, the figures of the table
//
// Figures per A2B/B2A pair, each with its own intent (relative colorimetric for B2A1):
//  - round trip CMYK -> A2B -> Lab -> B2A -> CMYK -> A2B -> Lab, delta E00, over a CMYK grid
//    of every 10 % within the original B2A's total ink: over the colours the original
//    reproduces within 1 (mean, 95th percentile, max) and over all of them (mean, 95th);
//  - the most total ink the B2A gives any Lab of a 33 x 33 x 33 grid;
//  - K against the original B2A's for the same Lab (95th percentile and max, percent), over
//    the whole Lab grid and over the Labs the original pair reproduces within 1;
//  - roughness: the largest second difference of any ink along Lab ramps (percent).

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct Closer {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct Deleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, Closer>;
using Transform = std::unique_ptr<void, Deleter>;
using Cmyk = std::array<double, 4>;

struct Pair {
    Profile profile;
    Transform toLab;
    Transform toCmyk;
    bool Open(const std::string& path, int intent, cmsHPROFILE lab) {
        profile.reset(cmsOpenProfileFromFile(path.c_str(), "r"));
        if (!profile) {
            return false;
        }
        const auto u = static_cast<cmsUInt32Number>(intent);
        toLab.reset(cmsCreateTransform(profile.get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, u,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
        toCmyk.reset(cmsCreateTransform(lab, TYPE_Lab_DBL, profile.get(), TYPE_CMYK_DBL, u,
                                        cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
        return toLab && toCmyk;
    }
    cmsCIELab Lab(const Cmyk& c) const {
        cmsCIELab lab;
        cmsDoTransform(toLab.get(), c.data(), &lab, 1);
        return lab;
    }
    Cmyk Inks(const cmsCIELab& lab) const {
        Cmyk c{};
        cmsDoTransform(toCmyk.get(), &lab, c.data(), 1);
        return c;
    }
    double Trip(const Cmyk& c) const {
        const cmsCIELab first = Lab(c);
        const cmsCIELab second = Lab(Inks(first));
        return cmsCIE2000DeltaE(&first, &second, 1, 1, 1);
    }
};

double Total(const Cmyk& c) {
    return c[0] + c[1] + c[2] + c[3];
}

constexpr int kLabSteps = 33;
cmsCIELab LabAt(int l, int a, int b) {
    return {100.0 * l / (kLabSteps - 1), -128.0 + 255.0 * a / (kLabSteps - 1),
            -128.0 + 255.0 * b / (kLabSteps - 1)};
}

// The B2A's inks over the Lab grid, L-major.
std::vector<Cmyk> Separation(const Pair& pair) {
    std::vector<Cmyk> out;
    out.reserve(kLabSteps * kLabSteps * kLabSteps);
    for (int l = 0; l < kLabSteps; ++l) {
        for (int a = 0; a < kLabSteps; ++a) {
            for (int b = 0; b < kLabSteps; ++b) {
                out.push_back(pair.Inks(LabAt(l, a, b)));
            }
        }
    }
    return out;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}
double Mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// The largest |x[i-1] - 2 x[i] + x[i+1]| of any ink along the L, a and b ramps of the grid.
double Roughness(const std::vector<Cmyk>& sep) {
    const auto at = [&](int l, int a, int b) -> const Cmyk& {
        return sep[(static_cast<size_t>(l) * kLabSteps + static_cast<size_t>(a)) * kLabSteps +
                   static_cast<size_t>(b)];
    };
    double worst = 0;
    for (int i = 0; i < kLabSteps; ++i) {
        for (int j = 0; j < kLabSteps; ++j) {
            for (int s = 1; s + 1 < kLabSteps; ++s) {
                const std::array<std::array<const Cmyk*, 3>, 3> ramps{{
                    {&at(s - 1, i, j), &at(s, i, j), &at(s + 1, i, j)},
                    {&at(i, s - 1, j), &at(i, s, j), &at(i, s + 1, j)},
                    {&at(i, j, s - 1), &at(i, j, s), &at(i, j, s + 1)},
                }};
                for (const auto& r : ramps) {
                    for (size_t ink = 0; ink < 4; ++ink) {
                        worst = std::max(worst,
                                         std::abs((*r[0])[ink] - 2 * (*r[1])[ink] + (*r[2])[ink]));
                    }
                }
            }
        }
    }
    return worst;
}

int Spots(const std::string& path, const std::string& out) {
    const Profile lab(cmsCreateLab4Profile(nullptr));
    Pair pair;
    if (!pair.Open(path, INTENT_RELATIVE_COLORIMETRIC, lab.get())) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    FILE* f = std::fopen(out.c_str(), "w");
    if (f == nullptr) {
        return 1;
    }
    std::fprintf(f, "%% VARNO Vellicor Ver 1.0\n%% labRev\t1\t0\n%% pointRev\t1\t3\n");
    const std::array<Cmyk, 3> cmyk{{{50, 40, 10, 0}, {20, 0, 60, 10}, {0, 80, 80, 0}}};
    const std::array<std::array<double, 3>, 3> shift{{{2, -3, 2}, {2, -2, -3}, {1, 2, -3}}};
    for (size_t i = 0; i < cmyk.size(); ++i) {
        const cmsCIELab p = pair.Lab(cmyk[i]);
        std::fprintf(f, "%.0f\t%.0f\t%.0f\t%.0f\t%f\t%f\t%f\t%f\t%f\t%f\n", cmyk[i][0], cmyk[i][1],
                     cmyk[i][2], cmyk[i][3], p.L + shift[i][0], p.a + shift[i][1],
                     p.b + shift[i][2], p.L, p.a, p.b);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

int Measure(const std::string& originalPath, const std::vector<std::string>& candidates) {
    const Profile lab(cmsCreateLab4Profile(nullptr));
    std::printf("%-5s %-10s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n", "pair", "profile",
                "in-mean", "in-p95", "in-max", "all-mn", "all-95", "ink", "dK-95", "dK-max",
                "gdK-95", "gdK-max", "rough");
    for (int intent = 0; intent < 3; ++intent) {
        Pair original;
        if (!original.Open(originalPath, intent, lab.get())) {
            std::fprintf(stderr, "cannot open %s\n", originalPath.c_str());
            return 1;
        }
        const std::vector<Cmyk> originalSep = Separation(original);
        // The Labs of the grid the original pair reproduces within 1.
        std::vector<bool> reproduced;
        for (int l = 0; l < kLabSteps; ++l) {
            for (int a = 0; a < kLabSteps; ++a) {
                for (int b = 0; b < kLabSteps; ++b) {
                    const cmsCIELab wanted = LabAt(l, a, b);
                    const cmsCIELab got = original.Lab(original.Inks(wanted));
                    reproduced.push_back(cmsCIE2000DeltaE(&wanted, &got, 1, 1, 1) <= 1.0);
                }
            }
        }
        double limit = 0;
        for (const Cmyk& c : originalSep) {
            limit = std::max(limit, Total(c));
        }
        std::vector<Cmyk> grid;
        std::vector<double> originalTrip;
        for (int c = 0; c <= 10; ++c) {
            for (int m = 0; m <= 10; ++m) {
                for (int y = 0; y <= 10; ++y) {
                    for (int k = 0; k <= 10; ++k) {
                        const Cmyk inks{10.0 * c, 10.0 * m, 10.0 * y, 10.0 * k};
                        if (Total(inks) <= limit + 1e-6) {
                            grid.push_back(inks);
                            originalTrip.push_back(original.Trip(inks));
                        }
                    }
                }
            }
        }
        for (const std::string& candidate : candidates) {
            const size_t eq = candidate.find('=');
            const std::string label = candidate.substr(0, eq);
            Pair pair;
            if (!pair.Open(candidate.substr(eq + 1), intent, lab.get())) {
                std::printf("B2A%d  %-10s cannot be opened\n", intent, label.c_str());
                continue;
            }
            std::vector<double> within;
            std::vector<double> all;
            for (size_t i = 0; i < grid.size(); ++i) {
                const double trip = pair.Trip(grid[i]);
                all.push_back(trip);
                if (originalTrip[i] <= 1.0) {
                    within.push_back(trip);
                }
            }
            const std::vector<Cmyk> sep = Separation(pair);
            double ink = 0;
            std::vector<double> dk;
            std::vector<double> gamutDk;
            for (size_t i = 0; i < sep.size(); ++i) {
                ink = std::max(ink, Total(sep[i]));
                dk.push_back(std::abs(sep[i][3] - originalSep[i][3]));
                if (reproduced[i]) {
                    gamutDk.push_back(dk.back());
                }
            }
            std::printf(
                "B2A%d  %-10s %7.2f %7.2f %7.2f %7.2f %7.2f %7.1f %7.2f %7.2f %7.2f %7.2f %7.2f\n",
                intent, label.c_str(), Mean(within), Percentile(within, 0.95),
                Percentile(within, 1.0), Mean(all), Percentile(all, 0.95), ink,
                Percentile(dk, 0.95), Percentile(dk, 1.0), Percentile(gamutDk, 0.95),
                Percentile(gamutDk, 1.0), Roughness(sep));
        }
        std::printf(
            "      (%zu CMYK within %.1f %% ink, %zu reproduced within 1 by the original)\n",
            grid.size(), limit,
            static_cast<size_t>(std::count_if(originalTrip.begin(), originalTrip.end(),
                                              [](double t) { return t <= 1.0; })));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "spots") {
        return Spots(args[1], args[2]);
    }
    if (args.size() >= 3 && args[0] == "measure") {
        return Measure(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    std::fprintf(stderr,
                 "usage: b2a_round_trip spots PROFILE OUT\n"
                 "       b2a_round_trip measure ORIGINAL LABEL=PROFILE ...\n");
    return 2;
}
