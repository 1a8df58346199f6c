/*
 * Checks the platform identifier generator in two ways. Each string must have the 8-4-4-4-12
 * uppercase hex layout with the version and variant digits fixed, and a thousand strings in a row
 * must all differ. A process forked after the parent has drawn random bytes must also produce a
 * different identifier than the parent's next one. The child's identifier comes back over a pipe.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <set>
#include <string>

#include "platform/UUID.h"
#include "support/TestEnvironment.h"

namespace u_u_i_d_tests {

namespace {

class UUIDTest : public QuorvantTest {};

// Far more than one batch of random bytes, so refills are crossed.
TEST_F(UUIDTest, RandomVersionFourIdentifiersNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = platform::generateUUIDString();
    ASSERT_EQ(id.size(), 36u) << id;
    for (std::size_t k = 0; k < id.size(); ++k) {
      // Positions 8, 13, 18 and 23 are the hyphens: the first group's eight digits fill 0 to 7, so
      // its hyphen sits at 8.
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        ASSERT_EQ(id[k], '-') << id;
      } else {
        ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(id[k])) &&
                    !std::islower(static_cast<unsigned char>(id[k])))
            << id;
      }
    }
    // Index 14 is the first digit of the third group, the version digit.
    EXPECT_EQ(id[14], '4') << id;
    // Index 19 starts the fourth group, whose top two bits are 10, so only 8, 9, A or B can
    // appear.
    EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
    // std::set::insert leaves .second false when the string was already present.
    EXPECT_TRUE(seen.insert(id).second) << "repeated: " << id;
  }
}

// A forked child must not hand out the identifiers its parent will.
TEST_F(UUIDTest, AForkedChildMakesOtherIdentifiersThanItsParent) {
  (void)platform::generateUUIDString();  // the parent has bytes in reserve
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The child returns through _exit so the test framework's teardown and atexit handlers do not
  // run in the child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string id = platform::generateUUIDString();
    const ssize_t written = ::write(fds[1], id.data(), id.size());
    ::_exit(written == static_cast<ssize_t>(id.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string fromChild(36, '\0');
  ssize_t got = 0;
  // A pipe read may return fewer bytes than asked, so the loop gathers until 36. A result of 0 or
  // less ends it early, and the ASSERT below then fails.
  while (got < 36) {
    const ssize_t n = ::read(fds[0], fromChild.data() + got, 36 - static_cast<std::size_t>(got));
    if (n <= 0) break;
    got += n;
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(got, 36);
  // This is the parent's next identifier, drawn from the same reserve the child inherited.
  EXPECT_NE(fromChild, platform::generateUUIDString());
}

}  // namespace

}  // namespace u_u_i_d_tests
