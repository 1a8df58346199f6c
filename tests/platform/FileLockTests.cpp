// The exclusive lock that keeps a second program off a home: held while the
// object lives, refused to every other holder meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/FileLock.h"
#include "support/TestEnvironment.h"

namespace file_lock_tests {

using namespace platform;

namespace {

class FileLockTest : public QuorvantTest {};

TEST_F(FileLockTest, OneHolderAtATimeUntilItGoes) {
  const std::string path = home + "/quorvant.lock";
  auto first = FileLock::tryLock(path);
  ASSERT_TRUE(first) << first.error().description;
  ASSERT_TRUE(first->has_value());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Another open of the same file is another holder, as another process is.
  auto second = FileLock::tryLock(path);
  ASSERT_TRUE(second) << second.error().description;
  EXPECT_FALSE(second->has_value());

  // Moved, it is still held; gone, it is free.
  std::optional<FileLock> moved = std::move(*first);
  first->reset();
  EXPECT_FALSE(FileLock::tryLock(path)->has_value());
  moved.reset();
  auto third = FileLock::tryLock(path);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->has_value());
}

TEST_F(FileLockTest, AFileThatCannotBeALockIsAnError) {
  std::filesystem::create_directories(home + "/folder");
  std::filesystem::create_symlink(home + "/elsewhere", home + "/link");
  for (const std::string name : {"/folder", "/link", "/missing/quorvant.lock"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FileLock::tryLock(home + name));
  }
  EXPECT_FALSE(std::filesystem::exists(home + "/elsewhere")) << "a link is not followed";
}

}  // namespace

}  // namespace file_lock_tests
