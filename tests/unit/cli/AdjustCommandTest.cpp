// The adjusting commands' one road, end to end: what is written, what is kept, what is said.

#include "CliTestSupport.h"

namespace vellicor::clitest {
namespace {

TEST(AdjustCommandTest, QuickWritesWhatTheEngineComputesAndReadsInLcms) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::string output = dir.File("adjusted.icm");
    const CliRun run = Cli({"quick", "--area", "medium", "--hue", "red", "--level", "+2",
                            "--lightness", "-1", "--smooth", input, "-o", output},
                           dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("A2B0:"), std::string::npos);
    EXPECT_NE(run.out.find(output), std::string::npos);
    const auto expected = Expected(input, [](AdjustWork* w, AccurateSheetState*, SpotSheetState*) {
        InitQuickSettings(w);
        SetQuickArea(w, QuickArea::Medium);
        SetQuickHue(w, QuickHue::Red);
        SetQuickLevel(w, 2);
        SetQuickLightness(w, -1);
        w->applySmoothing = 1;
    });
    const auto written = fixtures::LoadedTables(output);
    EXPECT_EQ(written, expected);
    EXPECT_NE(written, fixtures::LoadedTables(input));

    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    char text[128] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    EXPECT_STREQ(text, "adjusted");
    cmsCloseProfile(profile);

    const CliRun same = Cli({"compare", input, input}, dir);
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("A2B2: 0 of 6561 nodes changed"), std::string::npos) << same.out;
    const CliRun changed = Cli({"compare", input, output}, dir);
    EXPECT_EQ(changed.status, 0);
    EXPECT_EQ(changed.out.find(" 0 of 6561"), std::string::npos) << changed.out;
}

// A table that cannot be adjusted is carried over as it was; the others are adjusted and the
// run succeeds. Only a profile none of whose tables can be adjusted is refused.
TEST(AdjustCommandTest, ATableThatCannotBeAdjustedIsKeptAndTheOthersAdjusted) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLut16;
    options.gridPoints = 5;
    options.nonMonotoneOutput = true;
    options.nonMonotoneTable = 2;
    const std::string input = dir.File("turning.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    const std::string output = dir.File("adjusted.icm");
    const CliRun run =
        Cli({"quick", "--hue", "red", "--level", "2", "--smooth", input, "-o", output}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("A2B2: not adjusted (carried over unchanged): its output curve 1 is "
                           "not monotone"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("A2B0: 624 of 625 nodes changed"), std::string::npos) << run.out;
    IccProfile before;
    IccProfile after;
    ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(input), &before), kOk);
    ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(output), &after), kOk);
    for (int table = 0; table < kTableCount; ++table) {
        const auto was = IccTagData(before, TableSignature(table));
        const auto now = IccTagData(after, TableSignature(table));
        const bool same = std::equal(was.begin(), was.end(), now.begin(), now.end());
        EXPECT_EQ(same, table == 2) << table;
    }

    options.nonMonotoneTable = -1;
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    std::filesystem::remove(output);
    const CliRun refused = Cli({"quick", input, "-o", output}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no table can be adjusted: A2B0 cannot be adjusted: its output "
                               "curve 1 is not monotone, so a change cannot be written back; A2B1"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A parametric curve with a gamma of zero or below means nothing: LittleCMS makes a* of C50
// 4.3e9 of it. The table is refused with the curve's place, never written; the round trip
// through such a B2A is not measured, and the B2A is not followed.
TEST(AdjustCommandTest, CurvesWithAGammaOfZeroOrBelowAreRefusedWithTheirPlace) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLutAtoB;
    options.shapedOutputCurves = true;
    options.gridPoints = 5;
    options.b2aGridPoints = 5;
    const std::vector<uint8_t> sound = fixtures::GenerateProfile(options);
    const struct {
        const char* name;
        uint32_t signature;
        int field;
        int index;
        double gamma;
        const char* says;
    } cases[] = {
        {"A2B0 B curve", IccSignature("A2B0"), 12, 2, -1.0,
         "A2B0 cannot be adjusted: its B curves are unreadable: curve 3: a parametric curve has "
         "the gamma -1,"},
        {"A2B1 A curve", IccSignature("A2B1"), 28, 3, 0.0,
         "A2B1 cannot be adjusted: its A curves are unreadable: curve 4: a parametric curve has "
         "the gamma 0,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File("gamma.icc");
        ASSERT_TRUE(fixtures::WriteBytesToFile(
            input, WithGamma(sound, c.signature, c.field, c.index, c.gamma)));
        const std::string output = dir.File("out.icm");
        const CliRun run = Cli({"quick", "--level", "1", input, "-o", output}, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }

    // A B2A output curve: the A2B tables are adjusted, the B2A is kept with the reason.
    const std::string input = dir.File("b2a.icc");
    ASSERT_TRUE(
        fixtures::WriteBytesToFile(input, WithGamma(sound, IccSignature("B2A0"), 28, 3, -0.5)));
    const char* says =
        "B2A0 cannot be read: its A curves are unreadable: curve 4: a parametric curve has the "
        "gamma -0.5,";
    const CliRun info = Cli({"info", input}, dir);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(std::string("round trip:   A2B0/B2A0: not measured: ") + says),
              std::string::npos)
        << info.out;
    EXPECT_EQ(info.out.find("within 9999"), std::string::npos) << info.out;
    const std::string output = dir.File("followed.icm");
    const CliRun follow =
        Cli({"quick", "--level", "1", "--b2a", "follow", input, "-o", output}, dir);
    ASSERT_EQ(follow.status, 0) << follow.err;
    EXPECT_NE(follow.out.find("B2A0: kept: its A curves are unreadable: curve 4: a parametric "
                              "curve has the gamma -0.5,"),
              std::string::npos)
        << follow.out;
}

// A real profile's tags computed from its old tables are left out once they change, and the
// command line says which and why; its characterisation data stays, with a note.
TEST(AdjustCommandTest, TagsDescribingTheOldTablesAreLeftOutAndSaidSo) {
    const std::string real = "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc";
    if (!std::filesystem::exists(real)) {
        GTEST_SKIP() << "scribus-data is not installed";
    }
    TempDir dir;
    const std::string output = dir.File("adjusted.icm");
    const CliRun run = Cli({"quick", "--hue", "red", "--level", "1", real, "-o", output}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("gamt: left out: it gives the gamut of the tables before the "
                           "correction\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("bkpt: left out: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("targ: kept: "), std::string::npos) << run.out;
    cmsHPROFILE opened = cmsOpenProfileFromFile(output.c_str(), "r");
    EXPECT_NE(opened, nullptr);
    if (opened != nullptr) {
        cmsCloseProfile(opened);
    }
    IccProfile written;
    ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(output), &written), kOk);
    EXPECT_FALSE(IccFindTag(written, IccSignature("gamt"), nullptr, nullptr));
    EXPECT_FALSE(IccFindTag(written, IccSignature("bkpt"), nullptr, nullptr));
    EXPECT_TRUE(IccFindTag(written, IccSignature("targ"), nullptr, nullptr));

    // Nothing asked, nothing changed: every tag stays.
    const std::string same = dir.File("same.icm");
    const CliRun null = Cli({"quick", "--level", "0", real, "-o", same}, dir);
    ASSERT_EQ(null.status, 0) << null.err;
    EXPECT_EQ(null.out.find("left out"), std::string::npos) << null.out;
    IccProfile kept;
    ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(same), &kept), kOk);
    EXPECT_TRUE(IccFindTag(kept, IccSignature("gamt"), nullptr, nullptr));
}

// A profile on a stream is read once, no further than its header's size: info and --report
// once read the path a second time to its end (growing without a bound on endless data,
// waiting for ever on a FIFO, and calling a profile on a pipe shorter than its header).
TEST(AdjustCommandTest, AProfileOnAStreamIsReadOnceAndNoFurtherThanItsSize) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.gridPoints = 9;
    options.b2aGridPoints = 9;
    ASSERT_TRUE(
        fixtures::WriteBytesToFile(dir.File("printer.icc"), fixtures::GenerateProfile(options)));
    const std::string input = Quote(dir.File("printer.icc"));
    const std::string page = dir.File("r.html");
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::string line;
    } cases[] = {
        {"info on a pipe", "cat " + input + " | VELLICOR info /dev/stdin"},
        // More data than any buffer holds follows the profile: the writer finishes only if
        // the program reads it all.
        {"info with data after the profile",
         "{ cat " + input + "; head -c 50000000 /dev/zero && touch " + Quote(dir.File("all-read")) +
             "; } | VELLICOR info /dev/stdin"},
        // The guard only keeps a regression from hanging the suite.
        {"info on a FIFO", "cat " + input + " > " + Quote(dir.File("fifo")) +
                               " & timeout 120 VELLICOR info " + Quote(dir.File("fifo"))},
        {"quick with a report, the profile on a pipe",
         "{ cat " + input + "; head -c 50000000 /dev/zero && touch " + Quote(dir.File("all-read")) +
             "; } | VELLICOR quick --level +2 /dev/stdin -o " + Quote(dir.File("o.icc")) +
             " --report " + Quote(page)},
        {"report with its original on a pipe", "cat " + input + " | VELLICOR report /dev/stdin " +
                                                   Quote(dir.File("o.icc")) + " -o " + Quote(page) +
                                                   " --force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Shell(c.line, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("shorter"), std::string::npos) << run.err;
        if (c.line.find(" info ") != std::string::npos) {
            EXPECT_NE(run.out.find("round trip:   A2B0/B2A0: delta E 2000 mean"), std::string::npos)
                << run.out;
        } else {
            EXPECT_NE(ReadText(page).find("<html"), std::string::npos);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("all-read")));
    }
}

// On real printer profiles: by default the B2A tables are carried over byte for byte; with
// --b2a follow they change, the A2B tables are the same as without it, and `info` shows each
// pair agreeing with itself better than the profile whose B2A was kept.
TEST(AdjustCommandTest, B2ATablesAreKeptByDefaultAndFollowOnRequest) {
    int tried = 0;
    for (const char* input : {"/usr/share/color/icc/ghostscript/default_cmyk.icc",
                              "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc"}) {
        if (!std::filesystem::exists(input)) {
            continue;
        }
        ++tried;
        SCOPED_TRACE(input);
        TempDir dir;
        const std::vector<std::string> quick = {"quick", "--hue",       "red", "--level",
                                                "+2",    "--lightness", "+1",  input};
        std::vector<std::string> keepArgs = quick;
        keepArgs.insert(keepArgs.end(), {"-o", dir.File("keep.icm")});
        std::vector<std::string> followArgs = quick;
        followArgs.insert(followArgs.end(), {"--b2a", "follow", "-o", dir.File("follow.icm")});
        const CliRun keep = Cli(keepArgs, dir);
        ASSERT_EQ(keep.status, 0) << keep.err;
        EXPECT_EQ(keep.out.find("B2A"), std::string::npos) << keep.out;
        const CliRun follow = Cli(followArgs, dir);
        ASSERT_EQ(follow.status, 0) << follow.err;
        EXPECT_NE(follow.out.find("B2A0: follows A2B0: "), std::string::npos) << follow.out;

        IccProfile original;
        IccProfile kept;
        IccProfile followed;
        ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(input), &original), kOk);
        ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(dir.File("keep.icm")), &kept), kOk);
        ASSERT_EQ(IccParseProfile(fixtures::ReadFileBytes(dir.File("follow.icm")), &followed), kOk);
        constexpr std::array<uint32_t, 3> kB2A{IccSignature("B2A0"), IccSignature("B2A1"),
                                               IccSignature("B2A2")};
        for (const uint32_t name : kB2A) {
            const auto before = IccTagData(original, name);
            const auto after = IccTagData(kept, name);
            ASSERT_FALSE(before.empty()) << name;
            EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(), after.end()))
                << name;
            const auto changed = IccTagData(followed, name);
            EXPECT_EQ(changed.size(), before.size()) << name;
            EXPECT_FALSE(std::equal(before.begin(), before.end(), changed.begin(), changed.end()))
                << name;
        }
        EXPECT_EQ(fixtures::LoadedTables(dir.File("follow.icm")),
                  fixtures::LoadedTables(dir.File("keep.icm")));

        const CliRun infoOriginal = Cli({"info", input}, dir);
        const CliRun infoKept = Cli({"info", dir.File("keep.icm")}, dir);
        const CliRun infoFollowed = Cli({"info", dir.File("follow.icm")}, dir);
        for (int table = 0; table < kTableCount; ++table) {
            SCOPED_TRACE(table);
            const double original = InfoRoundTripMean(infoOriginal.out, table);
            const double kept = InfoRoundTripMean(infoKept.out, table);
            const double followed = InfoRoundTripMean(infoFollowed.out, table);
            ASSERT_GE(original, 0) << infoOriginal.out;
            ASSERT_GE(kept, 0) << infoKept.out;
            ASSERT_GE(followed, 0) << infoFollowed.out;
            // The correction moves colours by several delta E: carried over, the colorimetric
            // B2A misses by about that; followed, it stays near the original's own trip. A
            // perceptual or saturation B2A maps colours on purpose (Ghostscript's trip is over
            // 3 delta E), so there following can only keep what the original pair did.
            EXPECT_LT(followed, original + 0.5);
            EXPECT_LT(followed, kept);
            if (table == 1) {
                EXPECT_GT(kept, original + 1.0);
                EXPECT_LT(followed, kept - 1.0);
            }
        }
    }
    if (tried == 0) {
        GTEST_SKIP() << "no real CMYK profile is installed (libgs-common, scribus-data)";
    }
}

}  // namespace
}  // namespace vellicor::clitest
