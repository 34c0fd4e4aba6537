// The history of checks: what an entry keeps, appends from processes running at once, and a
// run killed while it wrote.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "verify/ProofHistory.h"

namespace vellicor {
namespace {

using fixtures::TempDir;

HistoryEntry Entry(int number, const std::string& printer = "Proofer") {
    HistoryEntry e;
    e.when = 1700000000 + number;
    e.target = "ISO Coated v2 (ECI)";
    e.printer = printer;
    e.criteria = "ISO 12647-7:2016 contract proof";
    e.passed = number % 2 == 0;
    e.mean = 0.01 * number;
    e.max = 0.02 * number;
    e.figures = {{"Paper white", 1.25, 3.0, true}, {"All patches, mean", 2.75, 2.5, false}};
    return e;
}

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProofHistoryTest, EntriesKeepTheirTextsAndFiguresAndOlderOnesAreNeverRewritten) {
    const TempDir dir;
    const std::string path = dir.File("sub/folder/history.txt");
    HistoryEntry odd = Entry(1, "Printer\twith\ttabs;=:% and\nlines");
    odd.target = std::string(600, 'x');
    Failure failure;
    ASSERT_EQ(AppendHistory(path, Entry(0), &failure), 0) << failure.reason;
    const std::string first = Text(path);
    ASSERT_EQ(AppendHistory(path, odd, &failure), 0) << failure.reason;
    EXPECT_EQ(Text(path).substr(0, first.size()), first);

    std::vector<HistoryEntry> entries;
    int32_t skipped = -1;
    ASSERT_EQ(ReadHistory(path, &entries, &skipped, &failure), 0) << failure.reason;
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].when, 1700000000);
    EXPECT_EQ(entries[0].criteria, "ISO 12647-7:2016 contract proof");
    EXPECT_TRUE(entries[0].passed);
    ASSERT_EQ(entries[0].figures.size(), 2u);
    EXPECT_EQ(entries[0].figures[1].name, "All patches, mean");
    EXPECT_DOUBLE_EQ(entries[0].figures[1].value, 2.75);
    EXPECT_DOUBLE_EQ(entries[0].figures[1].limit, 2.5);
    EXPECT_FALSE(entries[0].figures[1].passed);
    EXPECT_EQ(entries[1].printer, "Printer\twith\ttabs;=:% and\nlines");
    EXPECT_EQ(entries[1].target.size(), kHistoryMaxText);
    EXPECT_FALSE(entries[1].passed);
    EXPECT_DOUBLE_EQ(entries[1].max, 0.02);

    EXPECT_EQ(EntriesOf(entries, "ISO Coated v2 (ECI)", "Proofer").size(), 1u);
    EXPECT_TRUE(EntriesOf(entries, "ISO Coated v2 (ECI)", "Other").empty());

    ASSERT_EQ(ReadHistory(dir.File("none.txt"), &entries, &skipped, &failure), 0);
    EXPECT_TRUE(entries.empty());
}

TEST(ProofHistoryTest, HistoryFollowsTheUsersDataFolder) {
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    ASSERT_EQ(setenv("XDG_DATA_HOME", "/some/data", 1), 0);
    EXPECT_EQ(HistoryPath(), "/some/data/vellicor/verify-history.txt");
    ASSERT_EQ(setenv("XDG_DATA_HOME", "relative/is/ignored", 1), 0);
    ASSERT_EQ(setenv("HOME", "/home/someone", 1), 0);
    EXPECT_EQ(HistoryPath(), "/home/someone/.local/share/vellicor/verify-history.txt");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(ProofHistoryTest, LinesEditedOrCutShortArePassedOverAndTheNextEntryStandsAlone) {
    const TempDir dir;
    const std::string path = dir.File("history.txt");
    Failure failure;
    ASSERT_EQ(AppendHistory(path, Entry(0), &failure), 0) << failure.reason;
    std::string whole = Text(path);
    // An edited figure breaks the checksum; a line a killed writer left has no end.
    std::string edited = whole;
    edited.replace(edited.find("1.25"), 4, "0.25");
    std::ofstream(path, std::ios::app) << edited << whole.substr(0, whole.size() / 2);
    ASSERT_EQ(AppendHistory(path, Entry(2), &failure), 0) << failure.reason;
    std::vector<HistoryEntry> entries;
    int32_t skipped = 0;
    ASSERT_EQ(ReadHistory(path, &entries, &skipped, &failure), 0) << failure.reason;
    EXPECT_EQ(skipped, 2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].when, Entry(0).when);
    EXPECT_EQ(entries[1].when, Entry(2).when);

    // A history whose last line was cut short reads without it.
    std::ofstream(path, std::ios::app) << whole.substr(0, whole.size() - 1);
    ASSERT_EQ(ReadHistory(path, &entries, &skipped, &failure), 0) << failure.reason;
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(skipped, 3);
}

TEST(ProofHistoryTest, AFileLargerThanAnyHistoryIsRefusedBeforeItIsRead) {
    const TempDir dir;
    const std::string path = dir.File("history.txt");
    std::ofstream(path) << "V1";
    std::filesystem::resize_file(path, kHistoryMaxBytes + 1);  // sparse: no disk spent
    std::vector<HistoryEntry> entries;
    int32_t skipped = 0;
    Failure failure;
    EXPECT_EQ(ReadHistory(path, &entries, &skipped, &failure), kDataFileCannotOpen);
    EXPECT_NE(failure.reason.find("larger than any history"), std::string::npos) << failure.reason;
}

TEST(ProofHistoryTest, ConcurrentRunsNeitherLoseNorMixEntries) {
    const TempDir dir;
    const std::string path = dir.File("history.txt");
    constexpr int kProcesses = 6;
    constexpr int kEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Failure failure;
            for (int i = 0; i < kEach; ++i) {
                if (AppendHistory(path, Entry(p * 1000 + i, "P" + std::to_string(p)), &failure) !=
                    0) {
                    _exit(1);
                }
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<HistoryEntry> entries;
    int32_t skipped = 0;
    Failure failure;
    ASSERT_EQ(ReadHistory(path, &entries, &skipped, &failure), 0) << failure.reason;
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(entries.size(), static_cast<size_t>(kProcesses * kEach));
    std::set<std::time_t> seen;
    for (const HistoryEntry& e : entries) {
        EXPECT_TRUE(seen.insert(e.when).second) << "doubled: " << e.when;
    }
    // Each process's entries in the order it wrote them.
    for (int p = 0; p < kProcesses; ++p) {
        const std::vector<HistoryEntry> mine =
            EntriesOf(entries, "ISO Coated v2 (ECI)", "P" + std::to_string(p));
        ASSERT_EQ(mine.size(), static_cast<size_t>(kEach));
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end(),
                                   [](const auto& a, const auto& b) { return a.when < b.when; }));
    }
}

TEST(ProofHistoryTest, ARunKilledWhileAppendingLeavesEveryFinishedEntryOnce) {
    const TempDir dir;
    const std::string path = dir.File("history.txt");
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(done[0]);
        Failure failure;
        for (int i = 0;; ++i) {
            if (AppendHistory(path, Entry(i), &failure) != 0) {
                _exit(1);
            }
            const char mark = 'x';
            if (write(done[1], &mark, 1) != 1) {
                _exit(1);
            }
        }
    }
    close(done[1]);
    // Wait for a number of finished appends (the reports themselves, no clock), then kill.
    constexpr int kFinished = 25;
    int reported = 0;
    char mark = 0;
    while (reported < kFinished && read(done[0], &mark, 1) == 1) {
        ++reported;
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    while (read(done[0], &mark, 1) == 1) {
        ++reported;
    }
    close(done[0]);
    ASSERT_GE(reported, kFinished);

    // A new run after the killed one appends as usual.
    Failure failure;
    ASSERT_EQ(AppendHistory(path, Entry(1000000), &failure), 0) << failure.reason;
    std::vector<HistoryEntry> entries;
    int32_t skipped = 0;
    ASSERT_EQ(ReadHistory(path, &entries, &skipped, &failure), 0) << failure.reason;
    EXPECT_LE(skipped, 1);
    ASSERT_GE(entries.size(), static_cast<size_t>(reported) + 1);
    // Every reported entry is there, once, in order; at most one more (finished, not yet
    // reported) before the new one.
    EXPECT_LE(entries.size(), static_cast<size_t>(reported) + 2);
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        EXPECT_EQ(entries[i].when, Entry(static_cast<int>(i)).when);
    }
    EXPECT_EQ(entries.back().when, Entry(1000000).when);
}

}  // namespace
}  // namespace vellicor
