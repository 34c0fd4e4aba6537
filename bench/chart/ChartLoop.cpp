// Closed-loop simulation of chart mode, with ArgyllCMS refine as the peer.
//
// A press prints CMYK through its profile; a proofer reproduces it by converting the job's
// CMYK through a "target" profile (the press profile, or an adjusted copy) into its own
// CMYK (relative colorimetric, LittleCMS). The proofer drifts: in L*a*b* (global, hue-local,
// tone-dependent) or in its device space (an ink printing heavier). Patches of a measurement
// chart are "measured" on the press and on the proof with noise; the correction is fitted from
// them; the proof made through the corrected profile is evaluated on a different set of CMYK
// colours, without noise. The measurement files are absolute, as instruments write them: the
// target on the press profile's paper; the proof on the same paper (a proofer simulating it,
// corrected with --aim absolute, refine without -R) or, in the "papers differ" cases, on a
// paper of its own without simulation (--aim relative, refine -R). The evaluation is media-
// relative: to the press profile's white, or to each proof's own paper.
//
// Reported per drift: CIEDE2000 mean / 95th percentile / max before, after pass 1 and pass 2
// (vellicor-cli chart, then refine), the floor (the proofer's round trip with no drift) and
// the bound (the exact inverse of the drift applied after the target profile's A2B).
//
// Then the same drifts through a proofer whose gamut holds the press's (made here from the press
// profile): ours without and with --proofer, refine given it as its output device profile.
//
// Then a proofer whose gamut is smaller than the press's (made here from the press profile):
// ours without and with --proofer, refine with it as its output device profile, judged on
// every evaluation colour and on those the proofer reaches.
//
// With --fit, our passes run chart_fit (--fit-tool) with those chart fit parameters instead of
// the command line, whose fit keeps its defaults.
//
// usage: chart_loop --cli VELLICOR_CLI --press ICC --proofer ICC --chart TI2 --work DIR
//                   [--large ICC] [--no-refine] [--fit NAME=VALUE,... --fit-tool CHART_FIT]

#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Lab = std::array<double, 3>;
using Cmyk = std::array<double, 4>;  // percent

struct Drift {
    const char* name;
    std::function<Lab(const Lab&)> lab;    // after the proofer prints
    std::function<Cmyk(const Cmyk&)> ink;  // in the proofer's device space
    std::function<Cmyk(const Cmyk&)> inkInverse;
    // The target and the proofer print on different papers, measured as instruments measure
    // (absolute), the proofer without paper simulation: judged relative, corrected with the
    // relative aim.
    bool papersDiffer = false;
};

// The proofing paper of the different-papers cases (absolute L*a*b*): brighter and bluer
// than the press's, several dE00 apart.
constexpr Lab kProofPaper = {96.0, 1.5, -7.0};

std::array<double, 3> XyzOf(const Lab& lab) {
    auto f = [](double t) {
        return t * t * t > 216.0 / 24389.0 ? t * t * t : (116 * t - 16) / (24389.0 / 27.0);
    };
    const double fy = (lab[0] + 16) / 116;
    return {0.9642 * f(fy + lab[1] / 500), f(fy), 0.8249 * f(fy - lab[2] / 200)};
}

// A media-relative colour as measured on `paper`: XYZ scaled by paper / D50.
Lab OnPaper(const Lab& relative, const Lab& paper) {
    const auto x = XyzOf(relative);
    const auto p = XyzOf(paper);
    const std::array<double, 3> d50 = {0.9642, 1.0, 0.8249};
    cmsCIEXYZ xyz{x[0] * p[0] / d50[0], x[1] * p[1] / d50[1], x[2] * p[2] / d50[2]};
    cmsCIELab out;
    cmsXYZ2Lab(cmsD50_XYZ(), &out, &xyz);
    return {out.L, out.a, out.b};
}

std::vector<Lab> OnPaper(std::vector<Lab> lab, const Lab& paper) {
    for (Lab& v : lab) {
        v = OnPaper(v, paper);
    }
    return lab;
}

// A colour measured on `paper`, relative to it: XYZ scaled by D50 / paper.
Lab RelativeTo(const Lab& measured, const Lab& paper) {
    const auto x = XyzOf(measured);
    const auto p = XyzOf(paper);
    const std::array<double, 3> d50 = {0.9642, 1.0, 0.8249};
    cmsCIEXYZ xyz{x[0] * d50[0] / p[0], x[1] * d50[1] / p[1], x[2] * d50[2] / p[2]};
    cmsCIELab out;
    cmsXYZ2Lab(cmsD50_XYZ(), &out, &xyz);
    return {out.L, out.a, out.b};
}

// A drift as a proofer without paper simulation shows it: relative to its own paper, so that
// what the drift does to the paper itself is no error.
std::function<Lab(const Lab&)> PaperRelative(std::function<Lab(const Lab&)> drift) {
    return [drift](const Lab& v) { return RelativeTo(drift(v), drift(Lab{100, 0, 0})); };
}

Lab Same(const Lab& v) {
    return v;
}
Cmyk SameInk(const Cmyk& v) {
    return v;
}

double Hue(const Lab& v) {
    return std::atan2(v[2], v[1]) * 180.0 / M_PI;
}

std::vector<Drift> Drifts() {
    const auto global = [](const Lab& v) { return Lab{v[0] - 1.5, v[1] + 2.0, v[2] - 2.5}; };
    const auto reds = [](const Lab& v) {
        const double chroma = std::hypot(v[1], v[2]);
        double dh = Hue(v) - 35.0;
        dh = std::remainder(dh, 360.0);
        const double w = std::exp(-(dh * dh) / (2 * 25.0 * 25.0)) * std::min(chroma / 40, 1.0);
        const double turn = 8.0 * M_PI / 180.0 * w;
        return Lab{v[0] - 1.5 * w, v[1] * std::cos(turn) - v[2] * std::sin(turn),
                   v[1] * std::sin(turn) + v[2] * std::cos(turn)};
    };
    return {
        {"papers differ, global (relative aim)", PaperRelative(global), SameInk, SameInk, true},
        {"papers differ, hue-local (relative aim)", PaperRelative(reds), SameInk, SameInk, true},
        {"global",
         [](const Lab& v) {
             return Lab{v[0] - 1.5, v[1] + 2.0, v[2] - 2.5};
         },
         SameInk, SameInk},
        {"hue-local (reds turn)",
         [](const Lab& v) {
             const double chroma = std::hypot(v[1], v[2]);
             double dh = Hue(v) - 35.0;
             dh = std::remainder(dh, 360.0);
             const double w = std::exp(-(dh * dh) / (2 * 25.0 * 25.0)) * std::min(chroma / 40, 1.0);
             const double turn = 8.0 * M_PI / 180.0 * w;
             return Lab{v[0] - 1.5 * w, v[1] * std::cos(turn) - v[2] * std::sin(turn),
                        v[1] * std::sin(turn) + v[2] * std::cos(turn)};
         },
         SameInk, SameInk},
        {"tone-dependent",
         [](const Lab& v) {
             const double t = std::clamp(v[0] / 100.0, 0.0, 1.0);
             return Lab{v[0] - 3.0 * std::sin(M_PI * t), v[1] + 1.0 * (1 - t),
                        v[2] + 2.5 * (1 - t)};
         },
         SameInk, SameInk},
        {"device (magenta heavier)", Same,
         [](const Cmyk& c) {
             const double m = c[1] / 100.0;
             return Cmyk{c[0], 100.0 * std::min(1.0, m + 0.3 * m * (1 - m)), c[2], c[3]};
         },
         [](const Cmyk& c) {
             // m + 0.3 m (1 - m) = x  =>  0.3 m^2 - 1.3 m + x = 0
             const double x = c[1] / 100.0;
             const double m = (1.3 - std::sqrt(1.69 - 1.2 * x)) / 0.6;
             return Cmyk{c[0], 100.0 * std::clamp(m, 0.0, 1.0), c[2], c[3]};
         }},
    };
}

// Drifts of a second hand, one per family, none tuned for: a warm global cast, the blues
// losing chroma (a hue range), the shadows lightening (a tone range), black printing heavier.
std::vector<Drift> MoreDrifts() {
    return {
        {"global (warm, lighter)",
         [](const Lab& v) {
             return Lab{v[0] + 1.0, v[1] + 1.5, v[2] + 3.0};
         },
         SameInk, SameInk},
        {"hue range (blues lose chroma)",
         [](const Lab& v) {
             const double chroma = std::hypot(v[1], v[2]);
             const double dh = std::remainder(Hue(v) - 265.0, 360.0);
             const double w = std::exp(-(dh * dh) / (2 * 20.0 * 20.0)) * std::min(chroma / 30, 1.0);
             const double keep = 1.0 - 0.12 * w;
             return Lab{v[0] + 1.0 * w, v[1] * keep, v[2] * keep};
         },
         SameInk, SameInk},
        {"tone range (shadows lighten)",
         [](const Lab& v) {
             const double t = std::clamp((45.0 - v[0]) / 20.0, 0.0, 1.0);  // L* 45 down to 25
             const double w = t * t * (3 - 2 * t);
             return Lab{v[0] + 2.5 * w, v[1], v[2] + 1.5 * w};
         },
         SameInk, SameInk},
        {"device (black heavier)", Same,
         [](const Cmyk& c) {
             const double k = c[3] / 100.0;
             return Cmyk{c[0], c[1], c[2], 100.0 * std::min(1.0, k + 0.25 * k * (1 - k))};
         },
         [](const Cmyk& c) {
             // k + 0.25 k (1 - k) = x  =>  0.25 k^2 - 1.25 k + x = 0
             const double x = c[3] / 100.0;
             const double k = (1.25 - std::sqrt(1.5625 - x)) / 0.5;
             return Cmyk{c[0], c[1], c[2], 100.0 * std::clamp(k, 0.0, 1.0)};
         }},
    };
}

// The proofer and the profiles the job goes through.
class Loop {
  public:
    explicit Loop(const std::string& proofer) {
        lab_ = cmsCreateLab4Profile(nullptr);
        proofer_ = Open(proofer);
        toProofer_ = cmsCreateTransform(lab_, TYPE_Lab_DBL, proofer_, TYPE_CMYK_DBL,
                                        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        fromProofer_ = cmsCreateTransform(proofer_, TYPE_CMYK_DBL, lab_, TYPE_Lab_DBL,
                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    }

    static cmsHPROFILE Open(const std::string& path) {
        cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
        if (p == nullptr) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            std::exit(1);
        }
        return p;
    }

    // The Lab a profile (and an abstract correction after it) gives for each CMYK.
    std::vector<Lab> ProfileLab(const std::string& profile, const std::string& abstract,
                                const std::vector<Cmyk>& cmyk) const {
        cmsHPROFILE p = Open(profile);
        cmsHPROFILE a = abstract.empty() ? nullptr : Open(abstract);
        std::vector<cmsHPROFILE> chain = {p};
        if (a != nullptr) {
            chain.push_back(a);
        }
        chain.push_back(lab_);
        cmsHTRANSFORM t = cmsCreateMultiprofileTransform(
            chain.data(), static_cast<cmsUInt32Number>(chain.size()), TYPE_CMYK_DBL, TYPE_Lab_DBL,
            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        std::vector<Lab> out(cmyk.size());
        cmsDoTransform(t, cmyk.data(), out.data(), static_cast<cmsUInt32Number>(cmyk.size()));
        cmsDeleteTransform(t);
        if (a != nullptr) {
            cmsCloseProfile(a);
        }
        cmsCloseProfile(p);
        return out;
    }

    // What the drifted proofer prints when asked for `wanted`.
    std::vector<Lab> Print(const std::vector<Lab>& wanted, const Drift& drift,
                           bool inverse = false) const {
        std::vector<Lab> aim = wanted;
        if (inverse) {
            for (Lab& v : aim) {
                v = InverseLab(drift, v);
            }
        }
        std::vector<Cmyk> device(aim.size());
        cmsDoTransform(toProofer_, aim.data(), device.data(),
                       static_cast<cmsUInt32Number>(aim.size()));
        for (Cmyk& c : device) {
            c = drift.ink(inverse ? drift.inkInverse(c) : c);
        }
        std::vector<Lab> out(device.size());
        cmsDoTransform(fromProofer_, device.data(), out.data(),
                       static_cast<cmsUInt32Number>(device.size()));
        for (Lab& v : out) {
            v = drift.lab(v);
        }
        return out;
    }

  private:
    static Lab InverseLab(const Drift& drift, const Lab& v) {
        Lab x = v;
        for (int i = 0; i < 50; ++i) {
            const Lab d = drift.lab(x);
            for (size_t c = 0; c < 3; ++c) {
                x[c] += v[c] - d[c];
            }
        }
        return x;
    }

    cmsHPROFILE lab_;
    cmsHPROFILE proofer_;
    cmsHTRANSFORM toProofer_;
    cmsHTRANSFORM fromProofer_;
};

// A profile's media white point as L*a*b*.
Lab MediaWhite(const std::string& path) {
    cmsHPROFILE p = Loop::Open(path);
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, cmsSigMediaWhitePointTag));
    cmsCIELab lab{100, 0, 0};
    if (white != nullptr) {
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, white);
    }
    cmsCloseProfile(p);
    return {lab.L, lab.a, lab.b};
}

struct Chart {
    std::vector<std::string> ids;
    std::vector<Cmyk> cmyk;
};

Chart ReadChart(const std::string& path) {
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    if (it8 == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    Chart chart;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int r = 0; r < rows; ++r) {
        const char* id = cmsIT8GetDataRowCol(it8, r, cmsIT8FindDataFormat(it8, "SAMPLE_ID"));
        chart.ids.emplace_back(id != nullptr ? id : std::to_string(r + 1));
        chart.cmyk.push_back({cmsIT8GetDataDbl(it8, chart.ids.back().c_str(), "CMYK_C"),
                              cmsIT8GetDataDbl(it8, chart.ids.back().c_str(), "CMYK_M"),
                              cmsIT8GetDataDbl(it8, chart.ids.back().c_str(), "CMYK_Y"),
                              cmsIT8GetDataDbl(it8, chart.ids.back().c_str(), "CMYK_K")});
    }
    cmsIT8Free(it8);
    return chart;
}

// CMYK colours the chart does not hold, within a total ink of 330 %.
std::vector<Cmyk> EvaluationSet(size_t count) {
    std::mt19937 random(2380);
    std::uniform_real_distribution<double> ink(0, 100);
    std::vector<Cmyk> set;
    while (set.size() < count) {
        const Cmyk c = {ink(random), ink(random), ink(random), ink(random)};
        if (c[0] + c[1] + c[2] + c[3] <= 330) {
            set.push_back(c);
        }
    }
    return set;
}

void WriteTi3(const std::string& path, const Chart& chart, const std::vector<Lab>& lab) {
    std::ofstream out(path);
    out << "CTI3\n\nDESCRIPTOR \"chart loop\"\nORIGINATOR \"vellicor bench\"\n"
           "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"CMYK_LAB\"\n\nNUMBER_OF_FIELDS 8\n"
           "BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
           "END_DATA_FORMAT\n\nNUMBER_OF_SETS "
        << chart.cmyk.size() << "\nBEGIN_DATA\n";
    char line[256];
    for (size_t i = 0; i < chart.cmyk.size(); ++i) {
        const Cmyk& c = chart.cmyk[i];
        std::snprintf(line, sizeof line, "%zu %.4f %.4f %.4f %.4f %.4f %.4f %.4f\n", i + 1, c[0],
                      c[1], c[2], c[3], lab[i][0], lab[i][1], lab[i][2]);
        out << line;
    }
    out << "END_DATA\n";
}

std::vector<Lab> Noisy(std::vector<Lab> lab, std::mt19937* random) {
    // 0.18 per component: about 0.3 delta E per patch.
    static const double sigma = std::getenv("CHART_LOOP_NOISE") != nullptr
                                    ? std::atof(std::getenv("CHART_LOOP_NOISE"))
                                    : 0.18;
    std::normal_distribution<double> noise(0, sigma);
    for (Lab& v : lab) {
        for (double& c : v) {
            c += noise(*random);
        }
    }
    return lab;
}

struct Stats {
    double mean = 0, p95 = 0, max = 0;
};

Stats Compare(const std::vector<Lab>& want, const std::vector<Lab>& got) {
    std::vector<double> d;
    for (size_t i = 0; i < want.size(); ++i) {
        const cmsCIELab a{want[i][0], want[i][1], want[i][2]};
        const cmsCIELab b{got[i][0], got[i][1], got[i][2]};
        d.push_back(cmsCIE2000DeltaE(&a, &b, 1, 1, 1));
    }
    std::sort(d.begin(), d.end());
    Stats s;
    for (double v : d) {
        s.mean += v;
    }
    s.mean /= static_cast<double>(d.size());
    s.p95 = d[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(d.size()))) - 1];
    s.max = d.back();
    return s;
}

double Run(const std::string& command) {
    // What a failing command said is kept to show with it; a passing one's is dropped.
    char said[] = "/tmp/chart-loop-said-XXXXXX";
    const int fd = ::mkstemp(said);
    if (fd < 0) {
        std::perror("mkstemp");
        std::exit(1);
    }
    ::close(fd);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system((command + " >'" + said + "' 2>&1").c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        if (std::FILE* f = std::fopen(said, "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, f) != nullptr) {
                std::fputs(line, stderr);
            }
            std::fclose(f);
        }
        ::unlink(said);
        std::exit(1);
    }
    ::unlink(said);
    return seconds;
}

void Row(const char* what, const Stats& s, double seconds = -1) {
    std::printf("  %-18s %6.2f %6.2f %6.2f", what, s.mean, s.p95, s.max);
    if (seconds >= 0) {
        std::printf("   %6.2f s", seconds);
    }
    std::printf("\n");
}

// A proofer made from the press profile: the press's colours with the distance from white
// scaled by `lightness` and the chroma by `chroma`, written as a CMYK output profile (version 2,
// which refine reads) with the press's media white. Its B2A is the press's B2A after the inverse
// scaling, so that what it can reach it reaches as the press would.
struct ProoferShape {
    double lightness;
    double chroma;
    const char* description;
};

// Smaller than the press's, as a newspaper or an uncoated paper has it: both cut by a fifth
// (black near L* 28).
constexpr ProoferShape kSmallGamut = {0.8, 0.8, "chart loop small-gamut proofer"};
// Wider than the press's, as a proofing printer's: chroma a fifth more, black a little deeper
// (near L* 5), so that every colour the press prints lies inside it.
constexpr ProoferShape kWideGamut = {1.05, 1.2, "chart loop wide-gamut proofer"};

void WriteScaledProofer(const std::string& press, const std::string& path,
                        const ProoferShape& shape) {
    struct Press {
        cmsHTRANSFORM toLab;
        cmsHTRANSFORM toCmyk;
        ProoferShape shape;
    };
    cmsHPROFILE source = Loop::Open(press);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    Press transforms{cmsCreateTransform(source, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE),
                     cmsCreateTransform(lab, TYPE_Lab_DBL, source, TYPE_CMYK_DBL,
                                        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE),
                     shape};
    const auto a2b = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
        const auto* t = static_cast<const Press*>(cargo);
        const double cmyk[4] = {in[0] * 100.0 / 65535, in[1] * 100.0 / 65535, in[2] * 100.0 / 65535,
                                in[3] * 100.0 / 65535};
        cmsCIELab v;
        cmsDoTransform(t->toLab, cmyk, &v, 1);
        const ProoferShape& k = t->shape;
        v = {100 - (100 - v.L) * k.lightness, v.a * k.chroma, v.b * k.chroma};
        cmsFloat2LabEncodedV2(out, &v);
        return 1;
    };
    const auto b2a = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
        const auto* t = static_cast<const Press*>(cargo);
        cmsCIELab v;
        cmsLabEncoded2FloatV2(&v, in);
        const ProoferShape& k = t->shape;
        v = {100 - (100 - v.L) / k.lightness, v.a / k.chroma, v.b / k.chroma};
        double cmyk[4];
        cmsDoTransform(t->toCmyk, &v, cmyk, 1);
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<cmsUInt16Number>(
                std::lround(std::clamp(cmyk[i], 0.0, 100.0) * 65535.0 / 100.0));
        }
        return 1;
    };
    cmsHPROFILE proofer = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(proofer, 2.1);  // refine reads version 2 only
    cmsSetDeviceClass(proofer, cmsSigOutputClass);
    cmsSetColorSpace(proofer, cmsSigCmykData);
    cmsSetPCS(proofer, cmsSigLabData);
    cmsPipeline* forward = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* forwardGrid = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
    cmsStageSampleCLut16bit(forwardGrid, a2b, &transforms, 0);
    // Written as lut16 tables: a grid between identity curves, Lab in the version 2 encoding.
    cmsPipelineInsertStage(forward, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(forward, cmsAT_END, forwardGrid);
    cmsPipelineInsertStage(forward, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipeline* backward = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* backwardGrid = cmsStageAllocCLut16bit(nullptr, 33, 3, 4, nullptr);
    cmsStageSampleCLut16bit(backwardGrid, b2a, &transforms, 0);
    cmsPipelineInsertStage(backward, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(backward, cmsAT_END, backwardGrid);
    cmsPipelineInsertStage(backward, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    for (const cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag}) {
        cmsWriteTag(proofer, tag, forward);
    }
    for (const cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag}) {
        cmsWriteTag(proofer, tag, backward);
    }
    cmsWriteTag(proofer, cmsSigMediaWhitePointTag, cmsReadTag(source, cmsSigMediaWhitePointTag));
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", shape.description);
    cmsWriteTag(proofer, cmsSigProfileDescriptionTag, description);
    if (!cmsSaveProfileToFile(proofer, path.c_str())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    cmsMLUfree(description);
    cmsPipelineFree(forward);
    cmsPipelineFree(backward);
    cmsCloseProfile(proofer);
    cmsDeleteTransform(transforms.toLab);
    cmsDeleteTransform(transforms.toCmyk);
    cmsCloseProfile(lab);
    cmsCloseProfile(source);
}

// The colours a proofer reaches: those its own round trip without drift gives back within
// 1.5 dE00 (the tolerance chart mode takes for a patch within a proofer's reach).
std::vector<size_t> Reachable(const std::vector<Lab>& want, const std::vector<Lab>& floor) {
    std::vector<size_t> inside;
    for (size_t i = 0; i < want.size(); ++i) {
        const cmsCIELab a{want[i][0], want[i][1], want[i][2]};
        const cmsCIELab b{floor[i][0], floor[i][1], floor[i][2]};
        if (cmsCIE2000DeltaE(&a, &b, 1, 1, 1) <= 1.5) {
            inside.push_back(i);
        }
    }
    return inside;
}

std::vector<Lab> Subset(const std::vector<Lab>& all, const std::vector<size_t>& which) {
    std::vector<Lab> out;
    for (const size_t i : which) {
        out.push_back(all[i]);
    }
    return out;
}

// A proofer with a smaller gamut than the press: chart mode without and with --proofer,
// refine given the proofer's profile as its output device. Judged on every evaluation colour
// and on those the proofer reaches, where unreachable patches bending their neighbours shows.
void SmallGamutProoferCase(const std::string& cli, const std::string& press,
                           const std::string& chartPath, const std::string& work, bool refine) {
    const std::string proofer = work + "/small-gamut-proofer.icc";
    WriteScaledProofer(press, proofer, kSmallGamut);
    const Loop loop(proofer);
    const Chart chart = ReadChart(chartPath);
    const std::vector<Cmyk> eval = EvaluationSet(2380);
    const std::vector<Lab> pressChart = loop.ProfileLab(press, "", chart.cmyk);
    const std::vector<Lab> pressEval = loop.ProfileLab(press, "", eval);
    const Lab pressPaper = MediaWhite(press);
    const Drift none{"none", Same, SameInk, SameInk};
    const std::vector<size_t> inside = Reachable(pressEval, loop.Print(pressEval, none));
    const std::vector<Lab> insideWant = Subset(pressEval, inside);
    const std::string q = "'";
    const std::string target = work + "/small-target.ti3";
    const auto rows = [&](const char* what, const std::vector<Lab>& got, double seconds = -1) {
        Row(what, Compare(pressEval, got), seconds);
        std::printf("  %-18s", "");
        const Stats s = Compare(insideWant, Subset(got, inside));
        std::printf(" %6.2f %6.2f %6.2f   (within the proofer's reach)\n", s.mean, s.p95, s.max);
    };
    for (const Drift& drift : Drifts()) {
        const std::string name = drift.name;
        if (name != "global" && name.rfind("tone", 0) != 0) {
            continue;
        }
        std::mt19937 random(15);
        std::printf("\nsmall-gamut proofer, %s (%zu of %zu evaluation colours within its reach)\n",
                    drift.name, inside.size(), eval.size());
        WriteTi3(target, chart, OnPaper(Noisy(pressChart, &random), pressPaper));
        rows("floor (no drift)", loop.Print(pressEval, none));
        rows("bound (inverse)", loop.Print(pressEval, drift, true));
        rows("before", loop.Print(pressEval, drift));
        for (const bool withProofer : {false, true}) {
            std::string profile = press;
            for (int pass = 1; pass <= 2; ++pass) {
                const std::string printer = work + "/small-printer" + std::to_string(pass) + ".ti3";
                WriteTi3(printer, chart,
                         OnPaper(Noisy(loop.Print(loop.ProfileLab(profile, "", chart.cmyk), drift),
                                       &random),
                                 pressPaper));
                const std::string out = work + "/small-chart" + std::to_string(pass) + ".icc";
                const double seconds = Run(
                    q + cli + q + " chart --force --aim absolute" +
                    (withProofer ? " --proofer " + q + proofer + q : std::string()) + " --target " +
                    target + " --printer " + printer + " " + q + profile + q + " -o " + out);
                profile = out;
                const char* label = withProofer ? (pass == 1 ? "proofer pass 1" : "proofer pass 2")
                                                : (pass == 1 ? "chart pass 1" : "chart pass 2");
                rows(label, loop.Print(loop.ProfileLab(profile, "", eval), drift), seconds);
            }
        }
        if (!refine) {
            continue;
        }
        std::string abstract;
        for (int pass = 1; pass <= 2; ++pass) {
            const std::string printer = work + "/small-refine" + std::to_string(pass) + ".ti3";
            WriteTi3(printer, chart,
                     OnPaper(Noisy(loop.Print(loop.ProfileLab(press, abstract, chart.cmyk), drift),
                                   &random),
                             pressPaper));
            const std::string out = work + "/small-abstract" + std::to_string(pass) + ".icc";
            const std::string previous = abstract.empty() ? "" : " " + abstract;
            const double seconds =
                Run(std::string("refine") + (abstract.empty() ? " -c" : "") + " " + target + " " +
                    printer + " " + q + proofer + q + previous + " " + out);
            abstract = out;
            rows(pass == 1 ? "refine pass 1" : "refine pass 2",
                 loop.Print(loop.ProfileLab(press, abstract, eval), drift), seconds);
        }
    }
}

}  // namespace

// The drifts with one proofer: the press profile itself, or a proofer of its own (`title`
// names it, and its rows come after a heading of that name). With `proofOption` ours is run a
// second time with --proofer. The 33-point profile is timed when `large` is given.
struct Bench {
    std::string cli, press, chartPath, work, large, fit, fitTool;
    bool refine = true;
    const char* only = nullptr;  // one drift by its name's start
};

void DriftCases(const Bench& bench, const std::string& proofer, const std::string& title,
                bool proofOption) {
    const std::string& cli = bench.cli;
    const std::string& press = bench.press;
    const std::string& work = bench.work;
    const std::string& large = bench.large;
    const std::string& fit = bench.fit;
    const std::string& fitTool = bench.fitTool;
    const bool refine = bench.refine;
    const char* only = bench.only;
    const Loop loop(proofer);
    const Chart chart = ReadChart(bench.chartPath);
    const std::vector<Cmyk> eval = EvaluationSet(2380);
    const std::vector<Lab> pressChart = loop.ProfileLab(press, "", chart.cmyk);
    const std::vector<Lab> pressEval = loop.ProfileLab(press, "", eval);
    const Lab pressPaper = MediaWhite(press);

    const std::string q = "'";
    const std::string target = work + "/target.ti3";
    // Our correction of `profile` into `out` from the printer's file.
    const auto correct = [&](const std::string& aim, const std::string& printer,
                             const std::string& profile, const std::string& out) {
        const std::string files = aim + " --target " + target + " --printer " + printer + " ";
        if (fit.empty()) {
            return Run(q + cli + q + " chart --force" + files + q + profile + q + " -o " + out);
        }
        return Run(q + fitTool + q + files + "--fit " + q + fit + q + " " + q + profile + q +
                   " -o " + out);
    };
    std::vector<Drift> drifts = Drifts();
    for (Drift& drift : MoreDrifts()) {
        drifts.push_back(std::move(drift));
    }
    for (const Drift& drift : drifts) {
        if (only != nullptr && std::string(drift.name).rfind(only, 0) != 0 &&
            (title.empty() || title.rfind(only, 0) != 0)) {
            continue;
        }
        std::mt19937 random(15);
        if (title.empty()) {
            std::printf("\n%s\n", drift.name);
        } else {
            std::printf("\n%s, %s\n", title.c_str(), drift.name);
        }
        const bool papers = drift.papersDiffer;
        // Files as instruments write them (absolute): on the press's paper, which a proofer
        // simulating it shares, or on the proofer's own.
        const std::string aim = papers ? " --aim relative" : " --aim absolute";
        const Lab& proofPaper = papers ? kProofPaper : pressPaper;
        WriteTi3(target, chart, OnPaper(Noisy(pressChart, &random), pressPaper));
        const Drift none{"none", Same, SameInk, SameInk};
        Row("floor (no drift)", Compare(pressEval, loop.Print(pressEval, none)));
        Row("bound (inverse)", Compare(pressEval, loop.Print(pressEval, drift, true)));
        Row("before", Compare(pressEval, loop.Print(pressEval, drift)));

        // Ours: the profile is corrected; the proof is made through it.
        std::string profile = press;
        for (int pass = 1; pass <= 2; ++pass) {
            const std::string printer = work + "/printer" + std::to_string(pass) + ".ti3";
            WriteTi3(
                printer, chart,
                OnPaper(Noisy(loop.Print(loop.ProfileLab(profile, "", chart.cmyk), drift), &random),
                        proofPaper));
            const std::string out = work + "/chart" + std::to_string(pass) + ".icc";
            const double seconds = correct(aim, printer, profile, out);
            profile = out;
            Row(pass == 1 ? "chart pass 1" : "chart pass 2",
                Compare(pressEval, loop.Print(loop.ProfileLab(profile, "", eval), drift)), seconds);
            if (std::getenv("CHART_LOOP_WORST") != nullptr && pass == 1) {
                const auto after = loop.Print(loop.ProfileLab(profile, "", eval), drift);
                const auto bound = loop.Print(pressEval, drift, true);
                std::vector<std::pair<double, size_t>> worse;
                for (size_t i = 0; i < eval.size(); ++i) {
                    const cmsCIELab w{pressEval[i][0], pressEval[i][1], pressEval[i][2]};
                    const cmsCIELab a{after[i][0], after[i][1], after[i][2]};
                    const cmsCIELab b{bound[i][0], bound[i][1], bound[i][2]};
                    worse.push_back(
                        {cmsCIE2000DeltaE(&w, &a, 1, 1, 1) - cmsCIE2000DeltaE(&w, &b, 1, 1, 1), i});
                }
                std::sort(worse.rbegin(), worse.rend());
                for (size_t j = 0; j < 30; ++j) {
                    const size_t i = worse[j].second;
                    std::printf(
                        "    +%.2f  %3.0f %3.0f %3.0f %3.0f  want %6.2f %6.2f %6.2f  got %6.2f "
                        "%6.2f %6.2f  bound %6.2f %6.2f %6.2f\n",
                        worse[j].first, eval[i][0], eval[i][1], eval[i][2], eval[i][3],
                        pressEval[i][0], pressEval[i][1], pressEval[i][2], after[i][0], after[i][1],
                        after[i][2], bound[i][0], bound[i][1], bound[i][2]);
                }
                std::printf("    median excess %.2f\n", worse[worse.size() / 2].first);
            }
            if (std::getenv("CHART_LOOP_AT_PATCHES") != nullptr) {
                Row("  at the patches",
                    Compare(pressChart,
                            loop.Print(loop.ProfileLab(profile, "", chart.cmyk), drift)));
            }
            if (pass == 1 && !large.empty()) {
                const double big = correct(aim, printer, large, work + "/large-chart.icc");
                std::printf("  (33-point profile, same chart: %.2f s)\n", big);
            }
        }
        if (proofOption) {
            profile = press;
            for (int pass = 1; pass <= 2; ++pass) {
                const std::string printer = work + "/proofer" + std::to_string(pass) + ".ti3";
                WriteTi3(printer, chart,
                         OnPaper(Noisy(loop.Print(loop.ProfileLab(profile, "", chart.cmyk), drift),
                                       &random),
                                 proofPaper));
                const std::string out = work + "/proofer-chart" + std::to_string(pass) + ".icc";
                const double seconds = Run(q + cli + q + " chart --force" + aim + " --proofer " +
                                           q + proofer + q + " --target " + target + " --printer " +
                                           printer + " " + q + profile + q + " -o " + out);
                profile = out;
                Row(pass == 1 ? "proofer pass 1" : "proofer pass 2",
                    Compare(pressEval, loop.Print(loop.ProfileLab(profile, "", eval), drift)),
                    seconds);
            }
        }
        if (!refine) {
            continue;
        }
        // refine: an abstract correction applied after the press profile.
        std::string abstract;
        for (int pass = 1; pass <= 2; ++pass) {
            const std::string printer = work + "/refine" + std::to_string(pass) + ".ti3";
            WriteTi3(printer, chart,
                     OnPaper(Noisy(loop.Print(loop.ProfileLab(press, abstract, chart.cmyk), drift),
                                   &random),
                             proofPaper));
            const std::string out = work + "/abstract" + std::to_string(pass) + ".icc";
            const std::string previous = abstract.empty() ? "" : " " + abstract;
            const double seconds =
                Run(std::string(papers ? "refine -R" : "refine") + (abstract.empty() ? " -c" : "") +
                    " " + target + " " + printer + " " + q + proofer + q + previous + " " + out);
            abstract = out;
            Row(pass == 1 ? "refine pass 1" : "refine pass 2",
                Compare(pressEval, loop.Print(loop.ProfileLab(press, abstract, eval), drift)),
                seconds);
        }
    }
}

int main(int argc, char** argv) {
    std::string cli, press, proofer, chartPath, work, large, fit, fitTool;
    bool refine = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--cli")
            cli = next();
        else if (a == "--press")
            press = next();
        else if (a == "--proofer")
            proofer = next();
        else if (a == "--chart")
            chartPath = next();
        else if (a == "--work")
            work = next();
        else if (a == "--large")
            large = next();
        else if (a == "--no-refine")
            refine = false;
        else if (a == "--fit")
            fit = next();
        else if (a == "--fit-tool")
            fitTool = next();
    }
    if (cli.empty() || press.empty() || proofer.empty() || chartPath.empty() || work.empty() ||
        (!fit.empty() && fitTool.empty())) {
        std::fprintf(stderr,
                     "usage: chart_loop --cli CLI --press ICC --proofer ICC --chart TI2 "
                     "--work DIR [--large ICC] [--no-refine] [--fit NAME=VALUE,... --fit-tool "
                     "CHART_FIT]\n");
        return 2;
    }
    if (!fit.empty()) {
        std::printf("chart fit parameters: %s\n", fit.c_str());
    }
    Bench bench{
        cli, press, chartPath, work, large, fit, fitTool, refine, std::getenv("CHART_LOOP_DRIFT")};
    {
        const Chart chart = ReadChart(chartPath);
        std::printf("chart %zu patches, evaluation %zu colours; noise about 0.3 dE per patch\n",
                    chart.cmyk.size(), EvaluationSet(2380).size());
    }
    std::printf("dE00 on the evaluation set: mean, 95th percentile, max (time per pass)\n");
    DriftCases(bench, proofer, "", false);
    const char* only = bench.only;
    if (only == nullptr || std::string("small-gamut proofer").rfind(only, 0) != 0) {
        // The same loop through a proofer whose gamut holds the press's, refine given it as its
        // output device; the 33-point profile is timed once, above.
        const std::string wide = work + "/wide-gamut-proofer.icc";
        WriteScaledProofer(press, wide, kWideGamut);
        Bench wider = bench;
        wider.large.clear();
        DriftCases(wider, wide, "wide-gamut proofer", fit.empty());
    }
    if (only == nullptr || std::string("small-gamut proofer").rfind(only, 0) == 0) {
        SmallGamutProoferCase(cli, press, chartPath, work, refine);
    }
    return 0;
}
