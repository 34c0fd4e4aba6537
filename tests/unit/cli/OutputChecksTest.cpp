// Outputs refused before any work, files kept as the user had them, names an output gets.

#include "CliTestSupport.h"

namespace vellicor::clitest {
namespace {

// --force replaces a file as the user had it: its mode, owner and group stay, and a link
// stays a link to the file that now holds the profile.
TEST(OutputChecksTest, ForceKeepsTheFileAsTheUserHadItAndWritesThroughLinks) {
    TempDir dir;
    const std::string input = Sample(dir);
    std::filesystem::create_directory(dir.File("store"));
    const std::string own = dir.File("store/private.icm");
    WriteText(own, "old");
    ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    }
    const struct stat before = StatOf(own);
    const CliRun run = Cli({"quick", input, "-o", own, "--force"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const struct stat after = StatOf(own);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(IsProfile(own));

    const std::string shared = dir.File("store/shared.icm");
    WriteText(shared, "old");
    ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
    std::filesystem::create_symlink("store/shared.icm", dir.File("link.icm"));
    const CliRun linked = Cli({"quick", input, "-o", dir.File("link.icm"), "--force"}, dir);
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(S_ISLNK(StatOf(dir.File("link.icm")).st_mode));
    EXPECT_EQ(std::filesystem::read_symlink(dir.File("link.icm")), "store/shared.icm");
    EXPECT_TRUE(IsProfile(shared));
    EXPECT_EQ(StatOf(shared).st_mode & 07777, 0640u);

    // A link to nothing is something at the path: only --force writes the file it names.
    std::filesystem::create_symlink("store/later.icm", dir.File("dangling.icm"));
    const CliRun refused = Cli({"quick", input, "-o", dir.File("dangling.icm")}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("store/later.icm")));
    const CliRun forced = Cli({"quick", input, "-o", dir.File("dangling.icm"), "--force"}, dir);
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(S_ISLNK(StatOf(dir.File("dangling.icm")).st_mode));
    EXPECT_TRUE(IsProfile(dir.File("store/later.icm")));

    EXPECT_EQ(Names(dir.File("store")),
              (std::vector<std::string>{"later.icm", "private.icm", "shared.icm"}));
}

// Outputs that cannot take a profile are refused with the cause, --force or not, before
// anything is loaded, and are left as they were.
TEST(OutputChecksTest, OutputsThatCannotTakeAProfileAreRefused) {
    TempDir dir;
    const std::string input = Sample(dir);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.File("folder"));
    WriteText(dir.File("read-only.icm"), "keep me");
    ASSERT_EQ(::chmod(dir.File("read-only.icm").c_str(), 0444), 0);
    WriteText(dir.File("stderr.txt"), "");  // where each run's messages go
    const std::vector<std::string> before = Names(dir.path().string());
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"quick", input, "-o", dir.File("fifo"), "--force"}, "is a FIFO, not a regular file"},
        {{"quick", input, "-o", dir.File("fifo")}, "not a regular file"},
        {{"quick", input, "-o", dir.File("folder"), "--force"}, "is a folder"},
        {{"quick", input, "-o", dir.File("read-only.icm"), "--force"}, "cannot be written"},
        // Checked before the profile is read: the missing profile is not what is reported.
        {{"quick", dir.File("none.icc"), "-o", dir.File("fifo"), "--force"}, "a FIFO"},
        {{"quick", dir.File("none.icc"), "-o", "/" + std::string(PATH_MAX, 'x'), "--force"},
         "longer than " + std::to_string(PATH_MAX - 1) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3]);
        const CliRun run = Cli(c.args, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Error: Can not save Profile."), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("--force"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(S_ISFIFO(StatOf(dir.File("fifo")).st_mode));
    EXPECT_TRUE(S_ISDIR(StatOf(dir.File("folder")).st_mode));
    EXPECT_EQ(ReadText(dir.File("read-only.icm")), "keep me");
    EXPECT_EQ(Names(dir.path().string()), before);
}

// Names as long as Linux allows: a 250-byte name given, and the name proposed for a profile
// deep in folders, whose path nears PATH_MAX, which keeps its date and extension.
TEST(OutputChecksTest, LongNamesAreWrittenWhole) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::string name(246, 'n');
    const CliRun given = Cli({"quick", input, "-o", name + ".icm"}, dir, dir.path().string());
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(IsProfile(dir.File(name + ".icm")));

    // Folders that leave 14 bytes of the longest path Linux allows for the name:
    // "pri 260114.icm". Each folder name stays within the 255 bytes a name may have.
    const size_t folderLength = PATH_MAX - 1 - 15;
    std::string deep = dir.path().string();
    while (deep.size() < folderLength) {
        const size_t left = folderLength - deep.size() - 1;
        deep +=
            "/" +
            std::string(left > 200 && left - 200 < 2 ? left - 2 : std::min<size_t>(left, 200), 'f');
    }
    ASSERT_EQ(deep.size(), folderLength);
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(input, deep + "/printer.icc");
    const std::string dayBefore = DateStamp();
    const CliRun proposed = Cli({"quick", deep + "/printer.icc"}, dir);
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    const std::string written =
        proposed.out.substr(proposed.out.rfind('\n', proposed.out.size() - 2) + 1);
    const std::string expected = deep + "/pri" + dayBefore + "\n";
    if (written != expected) {
        EXPECT_EQ(written, deep + "/pri" + DateStamp() + "\n");  // midnight passed
    }
    EXPECT_TRUE(IsProfile(written.substr(0, written.size() - 1)));
}

// /dev/stdout into a pipe was "(a link to /proc/self/fd/pipe:[N]) already exists", and a name
// made from /dev/stdin went into /dev.
TEST(OutputChecksTest, PipesAreCalledPipesAndNamesFromStreamsStayOutOfDev) {
    TempDir dir;
    const std::string input = Sample(dir);
    const CliRun piped = Shell("VELLICOR quick " + Quote(input) + " -o " +
                                   Quote(dir.File("o.icc")) + " --report /dev/stdout | cat",
                               dir);
    EXPECT_NE(piped.err.find("/dev/stdout is a pipe, not a regular file"), std::string::npos)
        << piped.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.icc")));
    for (const char* command :
         {"VELLICOR quick /dev/stdin < ", "cat %s | VELLICOR quick /dev/stdin",
          "VELLICOR report /dev/stdin /dev/stdin < "}) {
        SCOPED_TRACE(command);
        std::string line = command;
        if (const size_t at = line.find("%s"); at != std::string::npos) {
            line.replace(at, 2, Quote(input));
        } else {
            line += Quote(input);
        }
        const CliRun run = Shell(line, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("no output name is made from /dev/stdin"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("-o"), std::string::npos) << run.err;
    }
}

// The report's path is an output like the profile's: one set of rules, before any work. It
// once replaced the profile just written (or the input) with the page under --force, and
// without --force refused the page only after the profile was written.
TEST(OutputChecksTest, AReportOverTheProfileOrTheInputIsRefusedBeforeAnyWork) {
    TempDir dir;
    const std::string input = Sample(dir);
    const std::vector<uint8_t> original = fixtures::ReadFileBytes(input);
    const std::string output = dir.File("o.icc");
    WriteText(dir.File("stderr.txt"), "");
    const std::vector<std::string> before = Names(dir.path().string());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        std::string says;
    } cases[] = {
        {"report is the profile, forced",
         {"quick", input, "-o", output, "--report", output, "--force"},
         "Error: Can not generate",
         "the report would be written over the profile"},
        {"report is the profile",
         {"quick", input, "-o", output, "--report", dir.File("./o.icc")},
         "Error: Can not generate",
         "the same file"},
        {"report is the input, forced",
         {"quick", input, "-o", output, "--report", input, "--force"},
         "Error: Can not generate",
         "the input " + input},
        {"profile is the input, forced",
         {"quick", input, "-o", input, "--force"},
         "Error: Can not save Profile.",
         "the input"},
        {"report in a missing folder",
         {"quick", input, "-o", output, "--report", dir.File("none/o.html")},
         "Error: Can not generate",
         "does not exist"},
        {"report command over its adjusted profile",
         {"report", input, input, "-o", input, "--force"},
         "Error: Can not generate",
         "the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.args, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("--force"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");  // refused before anything was loaded
        EXPECT_EQ(Names(dir.path().string()), before);
        EXPECT_EQ(fixtures::ReadFileBytes(input), original);
    }
}

}  // namespace
}  // namespace vellicor::clitest
