// Saving the adjusted profile where the system refuses the write: a read-only folder and a full
// file system, both real where this process may mount a file system of its own. Each gets its
// status and reason, the file that was there stays byte for byte, no temporary file is left,
// and the loaded profile is kept so that the user can save elsewhere. (Failures injected into
// each step of the write, the one between writing and renaming among them, are covered with
// the profile tables.)

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/AtomicWriteFault.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/RefusingFolders.h"
#include "fixtures/TempDir.h"
#include "icc/AtomicFile.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"

namespace vellicor {
namespace {

using fixtures::ReadFileBytes;
using fixtures::ReadOnlyFolder;
using fixtures::TempDir;
using fixtures::TmpfsFolder;

const std::string kOld = "the profile the user had\n";

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

class GenerateProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::GeneratorOptions options;
        options.gridPoints = 9;  // some 65 KB: more than the small file system holds
        const std::string input = scratch_.File("Printer.icc");
        ASSERT_TRUE(fixtures::WriteBytesToFile(input, fixtures::GenerateProfile(options)));
        InitAdjustWork(work_);
        work_->adjustMode = 0;  // the tables as stored: only the write is under test
        ASSERT_TRUE(ChooseProfile(session_.get(), input).Loaded());
    }

    // The profile is still there to be saved somewhere else.
    void ExpectASaveElsewhereWorks() {
        EXPECT_FALSE(work_->workProfile.tags.empty());
        EXPECT_EQ(GenerateProfile(work_, scratch_.File("elsewhere.icm")), kOk) << work_->lastError;
    }

    TempDir scratch_;
    std::unique_ptr<AdjustSession> session_ = AdjustSession::Create();
    AdjustWork* work_ = &session_->work;
};

TEST_F(GenerateProfileTest, AReadOnlyFolderCannotTakeTheFile) {
    ReadOnlyFolder folder({{"out.icm", kOld}});
    if (!folder.Usable()) {
        GTEST_SKIP() << "no read-only folder: cannot mount, and permissions do not bind root";
    }
    SCOPED_TRACE(folder.How());
    EXPECT_EQ(GenerateProfile(work_, folder.File("out.icm"), OnExisting::kReplace),
              kProfileCannotCreate);
    EXPECT_NE(work_->lastError.find(folder.File("out.icm")), std::string::npos) << work_->lastError;
    EXPECT_EQ(ReadFileBytes(folder.File("out.icm")), Bytes(kOld));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.icm"});
    ExpectASaveElsewhereWorks();
}

TEST_F(GenerateProfileTest, AFullFileSystemKeepsTheOldFile) {
    TmpfsFolder folder(32 * 1024);
    if (!folder.Mounted()) {
        // Without the right to mount, the write is refused as a full disk refuses it.
        TempDir dir;
        const std::string path = dir.File("out.icm");
        ASSERT_TRUE(fixtures::WriteBytesToFile(path, Bytes(kOld)));
        SetAtomicWriteFault([](const char* step) { return std::string(step) != "write"; });
        EXPECT_EQ(GenerateProfile(work_, path, OnExisting::kReplace), kProfileCannotWrite);
        SetAtomicWriteFault(nullptr);
        EXPECT_NE(work_->lastError.find("No space left"), std::string::npos) << work_->lastError;
        EXPECT_EQ(ReadFileBytes(path), Bytes(kOld));
        EXPECT_EQ(dir.FileCount(), 1u);
        ExpectASaveElsewhereWorks();
        return;
    }
    ASSERT_TRUE(fixtures::WriteBytesToFile(folder.File("out.icm"), Bytes(kOld)));
    ASSERT_TRUE(folder.Fill());
    EXPECT_EQ(GenerateProfile(work_, folder.File("out.icm"), OnExisting::kReplace),
              kProfileCannotWrite);
    EXPECT_NE(work_->lastError.find("No space left"), std::string::npos) << work_->lastError;
    EXPECT_EQ(ReadFileBytes(folder.File("out.icm")), Bytes(kOld));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"filler", "out.icm"}));
    ExpectASaveElsewhereWorks();
}

}  // namespace
}  // namespace vellicor
