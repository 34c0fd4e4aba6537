#include "instrument/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "base/Status.h"

namespace vellicor {
namespace {

// Lowers the soft limit of open files to the descriptors open now, so that the next pipe
// cannot be made; the limit comes back when it goes.
class NoDescriptorsLeft {
  public:
    NoDescriptorsLeft() {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(next, 0);
        ::close(next);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(next);
        applied_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        EXPECT_TRUE(applied_);
    }
    ~NoDescriptorsLeft() {
        if (applied_) {
            ::setrlimit(RLIMIT_NOFILE, &saved_);
        }
    }
    NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
    NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

  private:
    rlimit saved_{};
    bool applied_ = false;
};

TEST(ChildProcessTest, AChildThatCannotStartSaysSoWithItsStatus) {
    ChildProcess child;
    Failure failure;
    bool started = true;
    {
        const NoDescriptorsLeft limit;
        started = child.Start("/bin/true", {}, {}, &failure);
    }
    EXPECT_FALSE(started);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(failure.status, kHelperCannotStart);
    EXPECT_EQ(failure.reason.rfind("cannot make a pipe: ", 0), 0u) << failure.reason;
    EXPECT_EQ(failure.line, 0);

    // With the descriptors back, the same child starts and the failure is not touched.
    Failure none;
    ASSERT_TRUE(child.Start("/bin/true", {}, {}, &none));
    EXPECT_EQ(none.status, kOk);
    EXPECT_TRUE(none.reason.empty());
}

}  // namespace
}  // namespace vellicor
