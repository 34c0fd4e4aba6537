// Writing the measurement data file where the system refuses it: a read-only folder, a full
// file system (both real where this process may mount one), and a failure injected into each
// step between the first byte and the rename. Each returns 30 with the cause, keeps the file
// that was there byte for byte and leaves no temporary file.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MeasureTestSupport.h"
#include "fixtures/AtomicWriteFault.h"
#include "fixtures/RefusingFolders.h"
#include "icc/AtomicFile.h"
#include "measure/MeasurementFile.h"

namespace vellicor {
namespace {

using fixtures::ReadOnlyFolder;
using fixtures::TmpfsFolder;

const std::string kOld = "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t1\t0\n";

class MeasurementFileWriteFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (size_t row = 0; row < 3; ++row) {
            work_->accurateTargetLab[row] = {50.0f, 1.0f, 2.0f};
            work_->accuratePrinterLab[row] = {49.0f, 1.5f, 2.5f};
        }
        layout_ = {{1, {0, 1, 2}}, {1, {}}};
    }

    int32_t Write(const std::string& path) {
        failure_ = Failure{};
        // As after the save dialog's confirmation: the file that is there may be replaced.
        return WriteMeasurementFile(*work_, path, layout_, &failure_, OnExisting::kReplace);
    }

    std::unique_ptr<AdjustWork> work_ = std::make_unique<AdjustWork>();
    MeasurementFileLayout layout_;
    Failure failure_;
};

TEST_F(MeasurementFileWriteFailureTest, AReadOnlyFolderCannotTakeTheFile) {
    ReadOnlyFolder folder({{"VellicorData.txt", kOld}});
    if (!folder.Usable()) {
        GTEST_SKIP() << "no read-only folder: cannot mount, and permissions do not bind root";
    }
    SCOPED_TRACE(folder.How());
    EXPECT_EQ(Write(folder.File("VellicorData.txt")), kDataFileCannotOpen);
    EXPECT_NE(failure_.reason.find(folder.File("VellicorData.txt")), std::string::npos)
        << failure_.reason;
    EXPECT_EQ(ReadText(folder.File("VellicorData.txt")), kOld);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"VellicorData.txt"});
}

TEST_F(MeasurementFileWriteFailureTest, AFullFileSystemKeepsTheOldFile) {
    TmpfsFolder folder(32 * 1024);
    if (!folder.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here; the injected failures stand in";
    }
    const std::string path = folder.File("VellicorData.txt");
    std::ofstream(path, std::ios::binary) << kOld;
    ASSERT_TRUE(folder.Fill());
    EXPECT_EQ(Write(path), kDataFileCannotOpen);
    EXPECT_NE(failure_.reason.find("No space left"), std::string::npos) << failure_.reason;
    EXPECT_EQ(ReadText(path), kOld);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"VellicorData.txt", "filler"}));
}

TEST_F(MeasurementFileWriteFailureTest, AFailureOfAnyStepBeforeTheRenameKeepsTheOldFile) {
    TestFolder folder;
    const std::string path = folder.Write("VellicorData.txt", kOld);
    for (const char* step : {"write", "sync", "close", "rename"}) {
        SCOPED_TRACE(step);
        static const char* failing = nullptr;
        failing = step;
        SetAtomicWriteFault([](const char* s) { return std::string(s) != failing; });
        EXPECT_EQ(Write(path), kDataFileCannotOpen);
        SetAtomicWriteFault(nullptr);
        EXPECT_FALSE(failure_.reason.empty());
        EXPECT_EQ(ReadText(path), kOld);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VellicorData.txt"});
    }
    ASSERT_EQ(Write(path), 0) << failure_.reason;
    EXPECT_NE(ReadText(path), kOld);
}

}  // namespace
}  // namespace vellicor
