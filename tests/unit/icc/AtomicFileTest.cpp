// The writer on a real file system: what is at the output path is respected (mode, owner,
// links, files that are not regular files, files that appear meanwhile, files the user may not
// write), long names fit, and a stop signal leaves no temporary file behind.

#include "icc/AtomicFile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/AtomicWriteFault.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"

namespace vellicor {
namespace {

using fixtures::ReadFileBytes;
using fixtures::TempDir;
using fixtures::WriteBytesToFile;

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<uint8_t> kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

constexpr uid_t kNobody = 65534;

struct stat StatOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

AtomicWriteResult Write(const std::string& path, OnExisting onExisting,
                        std::string* reason = nullptr) {
    return WriteFileAtomically(path, kNew, onExisting, reason);
}

// Clears an injected fault however the test ends.
struct FaultScope {
    explicit FaultScope(AtomicWriteFault fault) { SetAtomicWriteFault(fault); }
    ~FaultScope() { SetAtomicWriteFault(nullptr); }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
};

TEST(AtomicFileTest, AReplacedFileKeepsItsModeOwnerAndGroup) {
    const bool root = ::geteuid() == 0;
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0755}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string path = dir.File("out.icm");
        ASSERT_TRUE(WriteBytesToFile(path, kOld));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
        const struct stat before = StatOf(path);
        ASSERT_EQ(Write(path, OnExisting::kReplace), AtomicWriteResult::kOk);
        const struct stat after = StatOf(path);
        EXPECT_NE(after.st_ino, before.st_ino);  // a new file, not the old one rewritten
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(ReadFileBytes(path), kNew);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.icm"});
    }
}

TEST(AtomicFileTest, ANewFileGetsTheUsualModeUnderTheUmask) {
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const mode_t previous = ::umask(mask);
        const AtomicWriteResult result = Write(dir.File("new.icm"), OnExisting::kRefuse);
        ::umask(previous);
        ASSERT_EQ(result, AtomicWriteResult::kOk);
        EXPECT_EQ(StatOf(dir.File("new.icm")).st_mode & 07777, 0666 & ~mask);
    }
}

// Whatever is at the path stays as it was, and no temporary file is left beside it.
TEST(AtomicFileTest, RefusedPathsKeepWhatIsThere) {
    struct Case {
        const char* name;
        OnExisting onExisting;
        AtomicWriteResult result;
        const char* says;
    } cases[] = {
        {"existing", OnExisting::kRefuse, AtomicWriteResult::kExists, "already exists"},
        {"read-only", OnExisting::kReplace, AtomicWriteResult::kCannotCreate, "cannot be written"},
        {"fifo", OnExisting::kReplace, AtomicWriteResult::kCannotCreate, "a FIFO"},
        {"fifo", OnExisting::kRefuse, AtomicWriteResult::kCannotCreate, "not a regular file"},
        {"folder", OnExisting::kReplace, AtomicWriteResult::kCannotCreate, "a folder"},
        {"link-to-fifo", OnExisting::kReplace, AtomicWriteResult::kCannotCreate, "a FIFO"},
        {"dangling", OnExisting::kRefuse, AtomicWriteResult::kExists, "already exists"},
        {"loop", OnExisting::kReplace, AtomicWriteResult::kCannotCreate, "levels of symbolic"},
        {"missing/new", OnExisting::kRefuse, AtomicWriteResult::kCannotCreate, "does not exist"},
        {"existing/new", OnExisting::kReplace, AtomicWriteResult::kCannotCreate, "not a folder"},
        {"dangling-in-missing", OnExisting::kReplace, AtomicWriteResult::kCannotCreate, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) +
                     (c.onExisting == OnExisting::kReplace ? " replace" : ""));
        TempDir dir;
        ASSERT_TRUE(WriteBytesToFile(dir.File("existing"), kOld));
        ASSERT_TRUE(WriteBytesToFile(dir.File("read-only"), kOld));
        ASSERT_EQ(::chmod(dir.File("read-only").c_str(), 0444), 0);
        ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
        std::filesystem::create_directory(dir.File("folder"));
        std::filesystem::create_symlink("fifo", dir.File("link-to-fifo"));
        std::filesystem::create_symlink("missing", dir.File("dangling"));
        std::filesystem::create_symlink("loop", dir.File("loop"));
        std::filesystem::create_symlink("missing/x", dir.File("dangling-in-missing"));
        const std::vector<std::string> before = Names(dir.path());

        std::string reason;
        EXPECT_EQ(CheckOutputFile(dir.File(c.name), c.onExisting), c.result);
        EXPECT_EQ(Write(dir.File(c.name), c.onExisting, &reason), c.result);
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        EXPECT_NE(reason.find(dir.File(c.name)), std::string::npos) << reason;
        EXPECT_EQ(Names(dir.path()), before);
        EXPECT_EQ(ReadFileBytes(dir.File("existing")), kOld);
        EXPECT_EQ(ReadFileBytes(dir.File("read-only")), kOld);
        EXPECT_TRUE(S_ISFIFO(StatOf(dir.File("fifo")).st_mode));
        EXPECT_TRUE(S_ISDIR(StatOf(dir.File("folder")).st_mode));
        EXPECT_TRUE(S_ISLNK(StatOf(dir.File("dangling")).st_mode));
    }
}

// Saving through a link writes the file it names, the way editors do: the link stays.
// /dev/stdout into a pipe is a link into /proc naming no file: it is said to be a pipe, not
// taken for a link to nothing that "already exists".
TEST(AtomicFileTest, StdoutIntoAPipeIsCalledAPipe) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    const std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
    for (const OnExisting onExisting : {OnExisting::kRefuse, OnExisting::kReplace}) {
        std::string reason;
        EXPECT_EQ(CheckOutputFile(path, onExisting, &reason), AtomicWriteResult::kCannotCreate);
        EXPECT_NE(reason.find(path + " is a pipe, not a regular file"), std::string::npos)
            << reason;
        reason.clear();
        EXPECT_EQ(Write(path, onExisting, &reason), AtomicWriteResult::kCannotCreate);
        EXPECT_NE(reason.find("is a pipe"), std::string::npos) << reason;
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

// The outputs of one run against each other and against its inputs, before any work: the same
// file by another name (a link, a hard link, ./) is the same file, and replacing allowed does
// not let an output overwrite an input.
TEST(AtomicFileTest, OutputsThatAreTheSameFileOrAnInputAreRefused) {
    TempDir dir;
    ASSERT_TRUE(WriteBytesToFile(dir.File("in.icc"), kOld));
    ASSERT_EQ(::link(dir.File("in.icc").c_str(), dir.File("hard.icc").c_str()), 0);
    std::filesystem::create_symlink("in.icc", dir.File("soft.icc"));
    const std::string folder = dir.path().string();
    const std::vector<std::string> inputs = {dir.File("in.icc"), "", dir.File("data.txt")};
    struct Case {
        const char* name;
        std::vector<OutputPathUse> outputs;
        size_t refused;
        const char* says;
    } cases[] = {
        {"report over the profile",
         {{dir.File("o.icc"), "the profile"}, {folder + "/./o.icc", "the report"}},
         1,
         "the report would be written over the profile"},
        {"profile over the input", {{dir.File("in.icc"), "the profile"}}, 0, "the input"},
        {"report over a hard link of the input",
         {{dir.File("o.icc"), "the profile"}, {dir.File("hard.icc"), "the report"}},
         1,
         "the input"},
        {"report through a link to the input",
         {{dir.File("o.icc"), "the profile"}, {dir.File("soft.icc"), "the report"}},
         1,
         "the input"},
        {"report in a missing folder",
         {{dir.File("o.icc"), "the profile"}, {dir.File("none/r.html"), "the report"}},
         1,
         "does not exist"},
    };
    const std::vector<std::string> before = Names(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const OnExisting onExisting : {OnExisting::kRefuse, OnExisting::kReplace}) {
            std::string reason;
            size_t refused = 99;
            EXPECT_EQ(CheckOutputPaths(c.outputs, inputs, onExisting, &reason, &refused),
                      AtomicWriteResult::kCannotCreate);
            EXPECT_EQ(refused, c.refused);
            EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        }
    }
    const std::vector<OutputPathUse> apart = {{dir.File("o.icc"), "the profile"},
                                              {dir.File("o.html"), "the report"}};
    EXPECT_EQ(CheckOutputPaths(apart, inputs, OnExisting::kRefuse), AtomicWriteResult::kOk);
    EXPECT_EQ(Names(dir.path()), before);
    EXPECT_EQ(ReadFileBytes(dir.File("in.icc")), kOld);
}

TEST(AtomicFileTest, OutputNamesAreMadeOnlyBesideFiles) {
    TempDir dir;
    ASSERT_TRUE(WriteBytesToFile(dir.File("in.icc"), kOld));
    EXPECT_TRUE(MayNameOutputBeside(dir.File("in.icc")));
    std::string reason;
    EXPECT_FALSE(MayNameOutputBeside("/dev/null", &reason));
    EXPECT_NE(reason.find("/dev/null"), std::string::npos) << reason;
    EXPECT_FALSE(MayNameOutputBeside(dir.File("missing.icc")));
    // A regular file reached through /dev/stdin still has /dev for its folder.
    if (FILE* in = std::freopen(dir.File("in.icc").c_str(), "rb", stdin); in != nullptr) {
        EXPECT_FALSE(MayNameOutputBeside("/dev/stdin", &reason));
        EXPECT_NE(reason.find("/dev"), std::string::npos) << reason;
    }
}

TEST(AtomicFileTest, LinksAreWrittenThrough) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    const std::string real = dir.File("real/profile.icm");
    ASSERT_TRUE(WriteBytesToFile(real, kOld));
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // A relative link to an absolute one to the file.
    std::filesystem::create_symlink(real, dir.File("absolute"));
    std::filesystem::create_symlink("absolute", dir.File("relative"));
    std::filesystem::create_symlink("real/later.icm", dir.File("dangling"));

    ASSERT_EQ(Write(dir.File("relative"), OnExisting::kReplace), AtomicWriteResult::kOk);
    EXPECT_TRUE(S_ISLNK(StatOf(dir.File("relative")).st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf(dir.File("absolute")).st_mode));
    EXPECT_EQ(std::filesystem::read_symlink(dir.File("relative")), "absolute");
    EXPECT_EQ(ReadFileBytes(real), kNew);
    EXPECT_EQ(StatOf(real).st_mode & 07777, 0640u);

    // A link to nothing names the file to create, once replacing it was asked for.
    ASSERT_EQ(Write(dir.File("dangling"), OnExisting::kReplace), AtomicWriteResult::kOk);
    EXPECT_TRUE(S_ISLNK(StatOf(dir.File("dangling")).st_mode));
    EXPECT_EQ(ReadFileBytes(dir.File("real/later.icm")), kNew);

    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"absolute", "dangling", "real", "relative"}));
    EXPECT_EQ(Names(dir.File("real")), (std::vector<std::string>{"later.icm", "profile.icm"}));
}

std::string gAppearing;

// A file that appears between the check and the publishing is never replaced, whether the
// new file was written without a name or with one.
TEST(AtomicFileTest, AFileThatAppearsWhileWritingIsNotReplaced) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        TempDir dir;
        gAppearing = dir.File("out.icm");
        static bool allowUnnamed = false;
        allowUnnamed = unnamed;
        const FaultScope fault([](const char* step) {
            if (std::string(step) == "close") {
                WriteBytesToFile(gAppearing, kOld);
            }
            return allowUnnamed || std::string(step) != "unnamed";
        });
        std::string reason;
        EXPECT_EQ(Write(gAppearing, OnExisting::kRefuse, &reason), AtomicWriteResult::kExists);
        EXPECT_NE(reason.find("already exists"), std::string::npos) << reason;
        EXPECT_EQ(ReadFileBytes(gAppearing), kOld);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.icm"});
    }
}

TEST(AtomicFileTest, ANameThatFitsTheFolderCanBeWritten) {
    TempDir dir;
    for (const size_t length : {250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string path = dir.File(std::string(length - 4, 'n') + ".icm");
        ASSERT_TRUE(WriteBytesToFile(path, kOld));
        EXPECT_EQ(Write(path, OnExisting::kReplace), AtomicWriteResult::kOk);
        EXPECT_EQ(ReadFileBytes(path), kNew);
    }
    EXPECT_EQ(dir.FileCount(), 2u);
}

// The signal comes while the new file has a temporary name: while the bytes go in when the
// file system has no unnamed files, just before publishing otherwise.
TEST(AtomicFileTest, AStopSignalLeavesNoTemporaryFile) {
    struct Case {
        int signal;
        bool unnamed;
        const char* step;
    } cases[] = {
        {SIGTERM, false, "write"},
        {SIGINT, false, "sync"},
        {SIGHUP, true, "rename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TempDir dir;
        const std::string path = dir.File("out.icm");
        ASSERT_TRUE(WriteBytesToFile(path, kOld));
        static Case current;
        current = c;
        EXPECT_EXIT(
            {
                InstallTemporaryFileCleanup();
                SetAtomicWriteFault([](const char* step) {
                    if (std::string(step) == current.step) {
                        ::raise(current.signal);
                    }
                    return current.unnamed || std::string(step) != "unnamed";
                });
                Write(path, OnExisting::kReplace);
            },
            ::testing::KilledBySignal(c.signal), "");
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.icm"});
        EXPECT_EQ(ReadFileBytes(path), kOld);
    }
}

// Runs `body` in a child process as another user, for whom permissions bind; the child's
// standard error is matched against `says`.
template <typename Body>
void AsAnotherUser(const TempDir& dir, Body body, const char* says) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                std::fprintf(stderr, "cannot become another user\n");
                std::_Exit(2);
            }
            std::string reason;
            const bool expected = body(&reason);
            std::fprintf(stderr, "%s\n", reason.c_str());
            std::_Exit(expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), says);
}

// Permissions as a user meets them: a file the user may not write is not replaced through
// the folder's permission, and a folder the user may not write is never bypassed by writing
// into the file itself.
TEST(AtomicFileTest, PermissionsOfAnotherUserAreRespected) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs a second user: run as root";
    }
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        AtomicWriteResult result;
        const char* says;
    } cases[] = {
        // Owned by root, writable only by its owner, in a folder anybody may write.
        {"others may not write", 0777, 0644, AtomicWriteResult::kCannotCreate,
         "cannot be written: Permission denied"},
        {"others may write", 0777, 0666, AtomicWriteResult::kOk, ""},
        // A file anybody may write in a folder only root may write.
        {"folder refuses", 0755, 0666, AtomicWriteResult::kCannotCreate, "left as it was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.File("folder");
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/out.icm";
        ASSERT_TRUE(WriteBytesToFile(path, kOld));
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        static Case current;
        current = c;
        AsAnotherUser(
            dir,
            [&path](std::string* reason) {
                return Write(path, OnExisting::kReplace, reason) == current.result;
            },
            c.says);
        EXPECT_EQ(ReadFileBytes(path), c.result == AtomicWriteResult::kOk ? kNew : kOld);
        EXPECT_EQ(Names(folder), std::vector<std::string>{"out.icm"});
    }
}

TEST(AtomicFileTest, ASaveDialogAnsweredForWhatExistsWhenItReturned) {
    TempDir dir;
    ASSERT_TRUE(WriteBytesToFile(dir.File("there.icm"), kOld));
    std::filesystem::create_symlink("there.icm", dir.File("link.icm"));
    std::filesystem::create_symlink("missing.icm", dir.File("dangling.icm"));
    EXPECT_EQ(AnsweredBySaveDialog(dir.File("there.icm")), OnExisting::kReplace);
    EXPECT_EQ(AnsweredBySaveDialog(dir.File("link.icm")), OnExisting::kReplace);
    EXPECT_EQ(AnsweredBySaveDialog(dir.File("new.icm")), OnExisting::kRefuse);
    // The dialog does not ask about a link to nothing.
    EXPECT_EQ(AnsweredBySaveDialog(dir.File("dangling.icm")), OnExisting::kRefuse);
}

}  // namespace
}  // namespace vellicor
