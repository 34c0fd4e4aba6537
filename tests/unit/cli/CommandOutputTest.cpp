// How the command line says it failed: the cause first, the exit status, names from outside
// escaped.

#include "CliTestSupport.h"

namespace vellicor::clitest {
namespace {

TEST(CommandOutputTest, RefusalsSayWhyAndExitNonZero) {
    TempDir dir;
    const std::string input = Sample(dir);
    fixtures::GeneratorOptions scanner;
    scanner.deviceClass = IccSignature("xxxx");
    const std::string badClass = dir.File("bad.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(badClass, fixtures::GenerateProfile(scanner)));
    const std::string badData = dir.File("bad.txt");
    WriteText(badData, "% VARNO Vellicor Ver 1.0\n% labRev\t1\t1\n50\t1\tnot-a-number\n");
    const std::string shortData = dir.File("short.txt");
    WriteText(shortData, "% VARNO Vellicor Ver 1.0\n% labRev\t1\t3\n1\t2\t3\t4\t5\t6\n");
    const std::string existing = dir.File("existing.icm");
    WriteText(existing, "keep me");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {"missing profile",
         {"quick", dir.File("none.icc"), "-o", dir.File("o.icm")},
         1,
         "Error: Can not read the file. Please check the file."},
        {"unknown class", {"quick", badClass, "-o", dir.File("o.icm")}, 1, "xxxx"},
        {"bad data line",
         {"accurate", "--data", badData, input, "-o", dir.File("o.icm")},
         1,
         "line 3"},
        {"rows missing",
         {"accurate", "--data", shortData, input, "-o", dir.File("o.icm")},
         1,
         "Error: Less measurement data."},
        {"existing output", {"quick", input, "-o", existing}, 1, "--force"},
        {"unknown option", {"quick", "--colour", "red", input}, 2, "unknown option"},
        {"bad level", {"quick", "--level", "4", input}, 2, "--level"},
        {"no data", {"spot", input}, 2, "--data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.args, dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.icm")));
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

// The first line of a refusal names its cause; the system's message follows.
TEST(CommandOutputTest, TheFirstLineOfARefusalNamesTheCause) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.tableType = fixtures::TableType::kLut16;
    options.gridPoints = 5;
    options.nonMonotoneOutput = true;
    const std::string input = dir.File("turning.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    const CliRun run = Cli({"quick", input, "-o", dir.File("o.icm")}, dir);
    EXPECT_EQ(run.status, 1);
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(first.rfind("vellicor-cli: " + input + ": no table can be adjusted: A2B0", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("\nvellicor-cli: Error: Can not read the file. Please check the "
                           "file.\n"),
              std::string::npos)
        << run.err;
}

// A device that never ends is refused by what its first bytes say: a profile by its header, a
// data file by its first line, cut at the longest line the reader takes.
TEST(CommandOutputTest, EndlessInputsAreRefusedByTheirStart) {
    TempDir dir;
    const std::string input = Sample(dir);
    const CliRun info = Cli({"info", "/dev/zero"}, dir);
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find("not 'acsp'"), std::string::npos) << info.err;
    const CliRun accurate =
        Cli({"accurate", "--data", "/dev/zero", input, "-o", dir.File("o.icm")}, dir);
    EXPECT_EQ(accurate.status, 1);
    EXPECT_NE(accurate.err.find("line 1: line longer than"), std::string::npos) << accurate.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.icm")));
    const CliRun measurements = Cli({"measurements", "/dev/zero"}, dir);
    EXPECT_EQ(measurements.status, 1);
    const CliRun target = Cli({"accurate", "--target", "/dev/zero", "--printer", "/dev/zero", input,
                               "-o", dir.File("o.icm")},
                              dir);
    EXPECT_EQ(target.status, 1);
    EXPECT_NE(target.err.find("/dev/zero"), std::string::npos) << target.err;
}

// A description or a file name holding an escape sequence reaches the terminal escaped: it
// once recoloured the terminal that ran info.
TEST(CommandOutputTest, NamesFromOutsideAreShownEscaped) {
    TempDir dir;
    fixtures::GeneratorOptions options;
    options.gridPoints = 5;
    options.description = "Press\x1b[31m red\x1b]0;owned\x07";
    const std::string input = dir.File("in\x1b[2Jput\n.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
    const std::string missing = dir.File("gone\x1b[5m.icc");
    const std::vector<std::vector<std::string>> runs = {
        {"info", input},
        {"info", missing},
        {"compare", input, missing},
        {"quick", "--bogus\x1b[1m", input},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliRun run = Cli(args, dir);
        const std::string all = run.out + run.err;
        EXPECT_FALSE(all.empty());
        for (const char c : all) {
            const auto byte = static_cast<unsigned char>(c);
            ASSERT_TRUE(byte >= 0x20 || c == '\n') << "raw control byte " << int{byte} << " in\n"
                                                   << all;
        }
        EXPECT_NE(all.find("\\x1b["), std::string::npos) << all;
    }
    const CliRun info = Cli({"info", input}, dir);
    EXPECT_NE(info.out.find("description:  Press\\x1b[31m red\\x1b]0;owned\\x07\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("put\\n.icc\n"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace vellicor::clitest
