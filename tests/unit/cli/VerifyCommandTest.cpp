// vellicor-cli verify: the real executable on hand-made wedges, and a drifted proof measured
// with ArgyllCMS's fakeread that a chart correction brings back within the standard.

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../measure/ArgyllSupport.h"
#include "CliRunSupport.h"
#include "fixtures/TempDir.h"
#include "measure/CgatsFile.h"

namespace vellicor {
namespace {

using clitest::CliRun;
using clitest::Quote;
using clitest::RunShell;
using fixtures::TempDir;

// Runs the command line with its own data folder, so that the history is the test's.
CliRun Verify(const std::vector<std::string>& args, const TempDir& dir,
              const std::string& command = "verify") {
    std::string line =
        "XDG_DATA_HOME=" + Quote(dir.File("data")) + " " + Quote(VELLICOR_CLI) + " " + command;
    for (const std::string& a : args) {
        line += " " + Quote(a);
    }
    return RunShell(line + " </dev/null", dir);
}

struct Row {
    std::string id;
    std::array<double, 4> cmyk;
    std::array<double, 3> lab;
};

std::vector<Row> Wedge() {
    return {
        {"paper", {0, 0, 0, 0}, {95, 0, -2}},   {"C", {100, 0, 0, 0}, {55, -37, -50}},
        {"M", {0, 100, 0, 0}, {48, 74, -3}},    {"Y", {0, 0, 100, 0}, {89, -5, 93}},
        {"K", {0, 0, 0, 100}, {16, 0, 0}},      {"CM", {100, 100, 0, 0}, {24, 22, -46}},
        {"MY", {0, 100, 100, 0}, {47, 68, 48}}, {"CY", {100, 0, 100, 0}, {50, -65, 27}},
        {"G1", {20, 12, 12, 0}, {78, 0, 0.5}},  {"G2", {40, 27, 27, 0}, {62, 0.5, 0.5}},
        {"G3", {80, 65, 65, 0}, {33, 0, 0}},    {"T1", {40, 0, 20, 0}, {70, -20, 5}},
        {"T2", {0, 40, 20, 20}, {60, 30, 5}},   {"T3", {20, 20, 60, 0}, {75, 2, 40}},
    };
}

std::string WriteTi3(const TempDir& dir, const std::string& name, const std::vector<Row>& rows) {
    std::string text =
        "CTI3\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K "
        "LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS " +
        std::to_string(rows.size()) + "\nBEGIN_DATA\n";
    for (const Row& r : rows) {
        char line[200];
        std::snprintf(line, sizeof line, "%s %g %g %g %g %.4f %.4f %.4f\n", r.id.c_str(), r.cmyk[0],
                      r.cmyk[1], r.cmyk[2], r.cmyk[3], r.lab[0], r.lab[1], r.lab[2]);
        text += line;
    }
    const std::string path = dir.File(name);
    std::ofstream(path) << text << "END_DATA\n";
    return path;
}

size_t Count(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// The verdict word of the criterion line that starts with `name`.
std::string VerdictOf(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name, 0) == 0) {
            return line.substr(line.size() - 4);
        }
    }
    return "none";
}

TEST(VerifyCommandTest, APassingAndAFailingProofAreToldByLineAndExitStatus) {
    const TempDir dir;
    const std::string target = WriteTi3(dir, "target.ti3", Wedge());
    const CliRun same = Verify({"--printer", WriteTi3(dir, "same.ti3", Wedge()), "--target", target,
                                "--label", "--printer-name", "Proofer"},
                               dir);
    ASSERT_EQ(same.status, 0) << same.out << same.err;
    const char* criteria[] = {"Paper white",       "All patches, mean", "All patches, maximum",
                              "Solids C, M, Y, K", "Hue of C, M, Y",    "CMY grey, mean",
                              "CMY grey, maximum"};
    for (const char* c : criteria) {
        EXPECT_EQ(VerdictOf(same.out, c), "PASS") << c << "\n" << same.out;
    }
    EXPECT_NE(same.out.find("verdict: PASS (7 of 7 criteria passed)"), std::string::npos);
    const std::regex label(
        R"(Proof check \d{4}-\d\d-\d\d \d\d:\d\d \| target target\.ti3 \| 14 patches \| )"
        R"(ISO 12647-7:2016 contract proof \| PASS \| dE00 mean 0\.00 max 0\.00\n)");
    EXPECT_TRUE(std::regex_search(same.out, label)) << same.out;

    // The paper off by about 4 in CIEDE2000 (b* up by 4.1).
    std::vector<Row> yellowed = Wedge();
    yellowed[0].lab[2] += 4.1;
    const CliRun paper =
        Verify({"--printer", WriteTi3(dir, "paper.ti3", yellowed), "--target", target,
                "--printer-name", "Proofer", "--report", dir.File("report.html")},
               dir);
    ASSERT_EQ(paper.status, 3) << paper.out << paper.err;
    for (const char* c : criteria) {
        EXPECT_EQ(VerdictOf(paper.out, c), std::string(c) == "Paper white" ? "FAIL" : "PASS")
            << c << "\n"
            << paper.out;
    }
    EXPECT_NE(paper.out.find("beyond the limit: paper 3.98"), std::string::npos) << paper.out;
    EXPECT_NE(paper.out.find("verdict: FAIL (6 of 7 criteria passed)"), std::string::npos);
    EXPECT_NE(paper.out.find("worst patches (dE00): paper 3.98"), std::string::npos);

    // Both checks are in the history, oldest first, and the page shows their trend.
    const CliRun history = Verify({"--history"}, dir);
    ASSERT_EQ(history.status, 0) << history.err;
    const size_t pass = history.out.find(
        "PASS  ISO 12647-7:2016 contract proof  target target.ti3"
        "  printer Proofer");
    const size_t fail = history.out.find("FAIL  ISO 12647-7:2016");
    ASSERT_NE(pass, std::string::npos) << history.out;
    ASSERT_NE(fail, std::string::npos) << history.out;
    EXPECT_LT(pass, fail);
    std::ifstream in(dir.File("report.html"));
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(page.find("<td>Paper white</td><td>paper (1)</td><td>each dE00</td>"),
              std::string::npos);
    EXPECT_NE(page.find("2 checks, oldest left"), std::string::npos);
    // Seven plots with their limit, the paper's last point failed.
    EXPECT_EQ(Count(page, "class=\"limit\""), 7);
    EXPECT_EQ(Count(page, "<circle class=\"fail\""), 1);
}

TEST(VerifyCommandTest, ShippedAndOwnCriteriaSetsAreChosenByName) {
    const TempDir dir;
    const std::string target = WriteTi3(dir, "target.ti3", Wedge());
    std::vector<Row> proof = Wedge();
    proof[11].lab[0] -= 4;  // one tint darker: dE00 about 3
    const std::string printer = WriteTi3(dir, "proof.ti3", proof);
    // Within ISO 12647-7's maximum of 5; beyond G7's 95th percentile of 3 (14 patches: the
    // worst is the 95th percentile).
    EXPECT_EQ(Verify({"--printer", printer, "--target", target}, dir).status, 0);
    const CliRun g7 =
        Verify({"--printer", printer, "--target", target, "--criteria", "g7-colorspace"}, dir);
    EXPECT_EQ(g7.status, 3) << g7.out;
    EXPECT_EQ(VerdictOf(g7.out, "All patches, 95th percentile"), "FAIL") << g7.out;

    std::filesystem::create_directories(dir.path() / "data" / "vellicor" / "criteria");
    std::ofstream(dir.path() / "data" / "vellicor" / "criteria" / "house.criteria")
        << "name: House\ncriterion: Tint T1 | id T1 | dL | each | 5\n";
    const CliRun house =
        Verify({"--printer", printer, "--target", target, "--criteria", "house"}, dir);
    EXPECT_EQ(house.status, 0) << house.out << house.err;
    EXPECT_NE(house.out.find("Tint T1  id T1  each dL      4.00  <=  5.00  PASS"),
              std::string::npos)
        << house.out;
}

// A proof measured under another condition than its aims (M1 against M0) is refused with the
// reason until the user says to use them together; then the verdict comes with a warning.
TEST(VerifyCommandTest, MixedConditionsAreRefusedUnlessAskedFor) {
    const TempDir dir;
    const auto withCondition = [&](const std::string& name, const char* condition) {
        const std::string path = WriteTi3(dir, name, Wedge());
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(path) << "CTI3\nMEASUREMENT_CONDITION \"" << condition << "\"\n"
                            << text.substr(text.find('\n') + 1);
        return path;
    };
    const std::string target = withCondition("target.ti3", "M0");
    const std::string proof = withCondition("proof.ti3", "M1");
    const CliRun refused = Verify({"--printer", proof, "--target", target}, dir);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.err.find("measured under different conditions"), std::string::npos)
        << refused.err;
    const CliRun allowed =
        Verify({"--printer", proof, "--target", target, "--mixed-conditions"}, dir);
    EXPECT_EQ(allowed.status, 0) << allowed.out << allowed.err;
    EXPECT_NE(allowed.out.find("warning: the files were measured under different conditions ("),
              std::string::npos)
        << allowed.out;
    EXPECT_NE(allowed.out.find("M0"), std::string::npos) << allowed.out;
}

TEST(VerifyCommandTest, RefusalsSayWhyAndWriteNothing) {
    const TempDir dir;
    const std::string target = WriteTi3(dir, "target.ti3", Wedge());
    const std::string proof = WriteTi3(dir, "proof.ti3", Wedge());
    std::ofstream(dir.File("kept.html")) << "mine";
    std::ofstream(dir.File("bad.criteria")) << "name: Bad\ncriterion: x | all | dE00 | max\n";
    struct Refusal {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::vector<Refusal> refusals = {
        {{"--target", target}, 2, "verify needs --printer FILE"},
        {{"--printer", proof}, 2, "verify needs --target FILE"},
        {{"--printer", proof, "--target", target, "--profile", "p.icc"}, 2, "not both"},
        {{"--printer", proof, "--target", target, "--aim", "perceptual"}, 2, "--aim must be"},
        {{"--printer", proof, "--target", target, "--aim", "relative"},
         2,
         "--aim goes with --profile"},
        {{"--printer", dir.File("none.ti3"), "--target", target}, 1, "none.ti3"},
        {{"--printer", proof, "--profile", dir.File("none.icc")}, 1, "none.icc"},
        {{"--printer", proof, "--target", target, "--criteria", "iso-nothing"},
         1,
         "the shipped sets are iso12647-7-2016"},
        {{"--printer", proof, "--target", target, "--criteria", dir.File("bad.criteria")},
         1,
         "bad.criteria:2: a criterion has five fields"},
        {{"--printer", proof, "--target", target, "--report", dir.File("kept.html")}, 1, "--force"},
        {{"--printer", proof, "--target", target, "--wedge", dir.File("none.ti1")}, 1, "none.ti1"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args.back());
        const CliRun run = Verify(r.args, dir);
        EXPECT_EQ(run.status, r.status) << run.out;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
    std::ifstream kept(dir.File("kept.html"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "mine");
    // Nothing was checked, so nothing is in the history.
    const CliRun history = Verify({"--history"}, dir);
    EXPECT_EQ(history.status, 0);
    EXPECT_NE(history.out.find("no verifications in"), std::string::npos) << history.out;
}

// The proof printer of this test is Debian's ISO Coated v2 drifted toward red and lighter in
// the middle tones (a drift a correction can take back: nothing darker than the printer can
// print is asked for); ArgyllCMS's fakeread measures what it prints.
class VerifyCommandDriftedProofTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = ArgyllMissing();
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
        if (!std::filesystem::exists(std::string(kArgyllCharts) + "/FograStrip3.ti1")) {
            GTEST_SKIP() << "needs ArgyllCMS's FograStrip3.ti1 (argyll-ref)";
        }
    }

    std::string Cli(const std::string& args) {
        int status = 0;
        const std::string out = RunCommand("XDG_DATA_HOME=" + Quote(dir_.File("data")) + " " +
                                               Quote(VELLICOR_CLI) + " " + args + " 2>&1",
                                           &status);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }

    // The wedge as the proof printer prints it when the proofing system sends it `device`
    // in place of each patch's own CMYK, measured, with the wedge's own CMYK written back.
    std::string PrintWedge(const std::string& name,
                           const std::map<std::string, std::array<double, 4>>& device) {
        CgatsData wedge;
        EXPECT_EQ(ReadCgatsFile(dir_.File("wedge.ti3"), &wedge), 0);
        std::string text =
            "CTI1\nKEYWORD \"COLOR_REP\"\nCOLOR_REP \"CMYK\"\nNUMBER_OF_FIELDS 5\n"
            "BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\nEND_DATA_FORMAT\n"
            "NUMBER_OF_SETS " +
            std::to_string(wedge.patches.size()) + "\nBEGIN_DATA\n";
        for (const CgatsPatch& p : wedge.patches) {
            const auto found = device.find(p.id);
            const std::array<double, 4> v = found == device.end() ? p.cmyk : found->second;
            char line[160];
            std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f %.4f\n", p.id.c_str(), v[0], v[1],
                          v[2], v[3]);
            text += line;
        }
        std::ofstream(dir_.File(name + ".ti1")) << text << "END_DATA\n";
        int status = 0;
        const std::string out = RunCommand(
            "cd " + Quote(dir_.path().string()) + " && fakeread drifted.icc " + name + " 2>&1",
            &status);
        EXPECT_EQ(status, 0) << out;
        CgatsData printed;
        EXPECT_EQ(ReadCgatsFile(dir_.File(name + ".ti3"), &printed), 0);
        CgatsExport measured;
        for (size_t i = 0; i < printed.patches.size(); ++i) {
            CgatsPatch p = printed.patches[i];
            p.cmyk = wedge.patches[i].cmyk;
            measured.patches.push_back(p);
        }
        const std::string path = dir_.File(name + "-measured.ti3");
        Failure failure;
        EXPECT_EQ(WriteCgatsFile(path, measured, &failure), 0) << failure.reason;
        return path;
    }

    TempDir dir_;
    int status_ = -1;
};

// A proofing system's conversion of each wedge patch from the profile it simulates to the
// proof printer's: the colour the simulated profile gives the patch (absolute colorimetric),
// and the CMY that makes it in the printer's profile with the patch's own black, found by
// Gauss-Newton steps on the profile's A2B through LittleCMS. Its B2A tables are not used: the
// round trip through ISO Coated v2's own separation is off by up to 7 dE00 in the darkest
// patches, more than the tolerances being checked.
std::map<std::string, std::array<double, 4>> ProofingConversion(const CgatsData& wedge,
                                                                const std::string& simulated,
                                                                const std::string& printer) {
    std::map<std::string, std::array<double, 4>> device;
    cmsHPROFILE from = cmsOpenProfileFromFile(simulated.c_str(), "r");
    cmsHPROFILE to = cmsOpenProfileFromFile(printer.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM aim = cmsCreateTransform(from, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                           INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsHTRANSFORM print = cmsCreateTransform(to, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                             INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    EXPECT_NE(aim, nullptr);
    EXPECT_NE(print, nullptr);
    auto labOf = [](cmsHTRANSFORM t, const std::array<double, 4>& v) {
        cmsCIELab out{};
        cmsDoTransform(t, v.data(), &out, 1);
        return std::array<double, 3>{out.L, out.a, out.b};
    };
    for (const CgatsPatch& p : wedge.patches) {
        const std::array<double, 3> want = labOf(aim, p.cmyk);
        std::array<double, 4> v = p.cmyk;
        for (int step = 0; step < 30; ++step) {
            const std::array<double, 3> got = labOf(print, v);
            std::array<std::array<double, 3>, 3> jacobian{};  // [lab][ink]
            for (size_t ink = 0; ink < 3; ++ink) {
                std::array<double, 4> moved = v;
                moved[ink] += moved[ink] > 99 ? -0.5 : 0.5;
                const std::array<double, 3> there = labOf(print, moved);
                for (size_t c = 0; c < 3; ++c) {
                    jacobian[c][ink] = (there[c] - got[c]) / (moved[ink] - v[ink]);
                }
            }
            // Least squares with a little damping, so that a flat direction (an ink at 100 %)
            // does not throw the others far.
            std::array<std::array<double, 4>, 3> normal{};
            for (size_t r = 0; r < 3; ++r) {
                for (size_t c = 0; c < 3; ++c) {
                    for (size_t k = 0; k < 3; ++k) {
                        normal[r][c] += jacobian[k][r] * jacobian[k][c];
                    }
                }
                normal[r][r] += 1e-3;
                for (size_t k = 0; k < 3; ++k) {
                    normal[r][3] += jacobian[k][r] * (want[k] - got[k]);
                }
            }
            for (size_t col = 0; col < 3; ++col) {
                for (size_t r = col + 1; r < 3; ++r) {
                    const double f = normal[r][col] / normal[col][col];
                    for (size_t c = col; c < 4; ++c) {
                        normal[r][c] -= f * normal[col][c];
                    }
                }
            }
            std::array<double, 3> delta{};
            for (size_t r = 3; r-- > 0;) {
                double sum = normal[r][3];
                for (size_t c = r + 1; c < 3; ++c) {
                    sum -= normal[r][c] * delta[c];
                }
                delta[r] = sum / normal[r][r];
            }
            for (size_t ink = 0; ink < 3; ++ink) {
                v[ink] = std::clamp(v[ink] + std::clamp(delta[ink], -20.0, 20.0), 0.0, 100.0);
            }
        }
        device[p.id] = v;
    }
    cmsDeleteTransform(aim);
    cmsDeleteTransform(print);
    cmsCloseProfile(lab);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    return device;
}

TEST_F(VerifyCommandDriftedProofTest, FailsAndPassesAfterAChartCorrectionAndANewProof) {
    const std::string folder = Quote(dir_.path().string());
    std::filesystem::copy_file(kIsoCoatedProfile, dir_.File("press.icc"));
    Cli("quick --area medium --hue red --level +3 --lightness +1 " + Quote(dir_.File("press.icc")) +
        " -o " + Quote(dir_.File("drifted.icc")));
    ASSERT_EQ(status_, 0);
    int status = 0;
    const std::string made =
        RunCommand("cd " + folder + " && sed '1s/^CTI2/CTI1/' " + std::string(kArgyllCharts) +
                       "/FograStrip3.ti1 >wedge.ti1 && fakeread press.icc wedge 2>&1",
                   &status);
    ASSERT_EQ(status, 0) << made;

    CgatsData wedge;
    ASSERT_EQ(ReadCgatsFile(dir_.File("wedge.ti3"), &wedge), 0);
    // The first proof: the press's profile is also the proof printer's, so the wedge goes to
    // the drifted printer as it is.
    const std::string first = PrintWedge("proof1", {});
    const std::string one = Cli("verify --printer " + Quote(first) + " --profile " +
                                Quote(dir_.File("press.icc")) + " --printer-name Proofer --label");
    EXPECT_EQ(status_, 3) << one;
    EXPECT_NE(one.find("verdict: FAIL"), std::string::npos) << one;
    EXPECT_NE(one.find("| Fogra Media Wedge CMYK V3 | ISO 12647-7:2016 contract proof | FAIL |"),
              std::string::npos)
        << one;

    // A chart correction from the ECI 2002 chart: the target as the press prints it, the
    // printer as the drifted proof printer does.
    const std::string target =
        FakeRead(dir_.path(), "ECI2002.ti2", "target", "", dir_.File("press.icc"));
    const std::string printer =
        FakeRead(dir_.path(), "ECI2002.ti2", "printer", "", dir_.File("drifted.icc"));
    const std::string corrected = dir_.File("corrected.icc");
    const std::string chart =
        Cli("chart --target " + Quote(target) + " --printer " + Quote(printer) + " " +
            Quote(dir_.File("press.icc")) + " -o " + Quote(corrected));
    ASSERT_EQ(status_, 0) << chart;

    // The next proof simulates the press through the corrected profile, and passes.
    const std::string second =
        PrintWedge("proof2", ProofingConversion(wedge, corrected, dir_.File("press.icc")));
    const std::string two = Cli("verify --printer " + Quote(second) + " --profile " +
                                Quote(dir_.File("press.icc")) + " --printer-name Proofer --label");
    EXPECT_EQ(status_, 0) << two;
    EXPECT_NE(two.find("verdict: PASS (7 of 7 criteria passed)"), std::string::npos) << two;

    const std::string history = Cli("verify --history --printer-name Proofer");
    EXPECT_LT(history.find("FAIL"), history.find("PASS")) << history;
}

}  // namespace
}  // namespace vellicor
