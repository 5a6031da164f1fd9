// The single-instance lock: where it lives, and that no other user can keep the game from
// starting by making or holding a lock file in a folder everyone can write.
#include "support/TempDir.h"

#include "win32/win32.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // "nobody"

// Sets an environment variable for the test's lifetime (unset when value is empty).
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* v = std::getenv(name))
            saved_ = v;
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

} // namespace

// A lock held the way another process holds it: an open file description of its own.
static int HoldLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << path;
    return fd;
}

namespace {

class InstanceLock : public ::testing::Test {
protected:
    void TearDown() override { win32::ReleaseInstanceLock(); }
    std::string OwnFolder() const { return tmp_.Path() + "/cairnfall-" + std::to_string(::geteuid()); }

    TempDir tmp_{false};   // stands for the shared temp folder
    TempDir home_{false};  // the user's home
    EnvVar runtime_{"XDG_RUNTIME_DIR", ""};
    EnvVar tmpdir_{"TMPDIR", tmp_.Path()};
    EnvVar home_var_{"HOME", home_.Path()};
    EnvVar cache_{"XDG_CACHE_HOME", ""};
};

TEST_F(InstanceLock, WithoutARuntimeFolderAFolderOfOurOwnInTheTempFolder) {
    EXPECT_EQ(win32::InstanceLockPath(), OwnFolder() + "/cairnfall.lock");
    struct stat st{};
    ASSERT_EQ(::lstat(OwnFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_FALSE(win32::AnotherInstanceRunning());
    // A second opener finds it held.
    const int probe = ::open((OwnFolder() + "/cairnfall.lock").c_str(), O_RDWR);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
}

TEST_F(InstanceLock, TheRuntimeFolderComesFirst) {
    TempDir run(false);
    EnvVar runtime("XDG_RUNTIME_DIR", run.Path());
    const auto candidates = win32::InstanceLockCandidates();
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], run.Path() + "/cairnfall.lock");
    EXPECT_EQ(candidates[1], OwnFolder() + "/cairnfall.lock");
    EXPECT_EQ(candidates[2], home_.Path() + "/.cache/cairnfall/cairnfall.lock");
    const int other = HoldLock(run.Path() + "/cairnfall.lock");
    EXPECT_TRUE(win32::AnotherInstanceRunning()) << "a running instance of ours";
    ::close(other);
    EXPECT_FALSE(win32::AnotherInstanceRunning());
}

// A lock taken in the runtime folder leaves nothing behind in the other places.
TEST_F(InstanceLock, TheOtherPlacesAreMadeOnlyWhenNeeded) {
    TempDir run(false);
    EnvVar runtime("XDG_RUNTIME_DIR", run.Path());
    EXPECT_FALSE(win32::AnotherInstanceRunning());
    EXPECT_TRUE(fs::exists(run.Path() + "/cairnfall.lock"));
    EXPECT_FALSE(fs::exists(OwnFolder()));
    EXPECT_FALSE(fs::exists(home_.Path() + "/.cache"));
    EXPECT_EQ(win32::InstanceLockPath(), run.Path() + "/cairnfall.lock");
    EXPECT_FALSE(fs::exists(OwnFolder()));
}

// What another user can do in the shared temp folder: make the lock file of the old name and
// hold it, or make the folder the game would use, open to all, with a held lock inside, or a
// link or a file in its place. None of it keeps the game from starting; the lock goes to the
// user's cache folder instead.
TEST_F(InstanceLock, NothingInTheSharedTempFolderKeepsTheGameFromStarting) {
    const std::string own = OwnFolder();
    TempDir elsewhere(false);
    std::vector<int> held;
    const auto HoldLock = [&](const std::string& path) { held.push_back(::HoldLock(path)); };
    const struct {
        const char* what;
        std::function<void()> plant;
        bool ownFolderUsable;
    } cases[] = {
        {"the old lock file name, made and held",
         [&] { HoldLock(tmp_.Path() + "/cairnfall-" + std::to_string(::geteuid()) + ".lock"); }, true},
        {"the folder, writable by all, with a held lock",
         [&] {
             ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
             ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
             HoldLock(own + "/cairnfall.lock");
         },
         false},
        {"a link in place of the folder",
         [&] {
             ASSERT_EQ(::symlink(elsewhere.Path().c_str(), own.c_str()), 0);
             HoldLock(elsewhere.Path() + "/cairnfall.lock");
         },
         false},
        {"a file in place of the folder", [&] { tmp_.Write("cairnfall-" + std::to_string(::geteuid()), "x"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(own);
        fs::remove_all(home_.Path() + "/.cache");
        c.plant();
        const std::string expected =
            c.ownFolderUsable ? own + "/cairnfall.lock" : home_.Path() + "/.cache/cairnfall/cairnfall.lock";
        EXPECT_EQ(win32::InstanceLockPath(), expected);
        EXPECT_FALSE(win32::AnotherInstanceRunning());
        EXPECT_TRUE(fs::exists(expected)) << "the lock was taken there";
        win32::ReleaseInstanceLock();
        for (int fd : held)
            ::close(fd);
        held.clear();
    }
}

// Only a superuser can hand files to another user; the test runs the cases that need it when
// it can (the test machine runs as root).
TEST_F(InstanceLock, AFolderOrLockFileOfAnotherUserIsPassedOver) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to make files of another user";
    const std::string own = OwnFolder();
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::chown(own.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(win32::InstanceLockPath(), home_.Path() + "/.cache/cairnfall/cairnfall.lock");

    // A lock file in the runtime folder that someone else made and holds.
    TempDir run(false);
    EnvVar runtime("XDG_RUNTIME_DIR", run.Path());
    const int other = HoldLock(run.Path() + "/cairnfall.lock");
    ASSERT_EQ(::fchown(other, kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(win32::AnotherInstanceRunning(run.Path() + "/cairnfall.lock"));
    EXPECT_FALSE(win32::AnotherInstanceRunning());
    EXPECT_TRUE(fs::exists(home_.Path() + "/.cache/cairnfall/cairnfall.lock"));
    ::close(other);
}

TEST_F(InstanceLock, NoUsablePlaceMeansNoLockAndNoRefusal) {
    // The temp folder's own folder taken by a file, no home: nothing to lock, nothing refuses.
    tmp_.Write("cairnfall-" + std::to_string(::geteuid()), "x");
    EnvVar home("HOME", "");
    EXPECT_TRUE(win32::InstanceLockCandidates().empty());
    EXPECT_EQ(win32::InstanceLockPath(), "");
    EXPECT_FALSE(win32::AnotherInstanceRunning());
}

} // namespace
