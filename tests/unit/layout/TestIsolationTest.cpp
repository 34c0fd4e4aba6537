// Every test program runs in a home of its own (tests/isolated-run.sh): a test that reads or
// writes settings, a file dialog's history or a runtime folder must never reach the user's,
// nor a folder another test running beside it uses.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellicor {
namespace {

namespace fs = std::filesystem;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

TEST(TestIsolation, HomeSettingsAndTemporaryFoldersAreTheTestsOwn) {
    const std::string root = Variable("VELLICOR_TEST_ROOT");
    ASSERT_FALSE(root.empty()) << "the test was not started through tests/isolated-run.sh";
    const passwd* user = ::getpwuid(::getuid());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        SCOPED_TRACE(name);
        const std::string folder = Variable(name);
        EXPECT_EQ(folder.rfind(root + "/", 0), 0u) << folder;
        EXPECT_TRUE(fs::is_directory(folder));
        if (user != nullptr && user->pw_dir != nullptr) {
            EXPECT_NE(fs::path(folder), fs::path(user->pw_dir));
        }
    }
    // Qt and other programs refuse a runtime folder anybody else can enter.
    struct stat runtime {};
    ASSERT_EQ(::stat(Variable("XDG_RUNTIME_DIR").c_str(), &runtime), 0);
    EXPECT_EQ(runtime.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::temp_directory_path(), fs::path(Variable("TMPDIR")));
}

// A home shared with another test would already hold that test's files.
TEST(TestIsolation, TheHomeStartsEmpty) {
    const std::string home = Variable("HOME");
    ASSERT_FALSE(home.empty());
    EXPECT_TRUE(fs::is_empty(home)) << home;
    EXPECT_TRUE(fs::is_empty(Variable("XDG_CONFIG_HOME")));
}

TEST(TestIsolation, TheUsersInstrumentChoiceDoesNotReachTheTests) {
    EXPECT_EQ(std::getenv("VELLICOR_INSTRUMENT"), nullptr);
    EXPECT_EQ(std::getenv("VELLICOR_SPOTREAD"), nullptr);
}

}  // namespace
}  // namespace vellicor
