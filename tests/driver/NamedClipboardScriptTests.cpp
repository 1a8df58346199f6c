// `expect clipboard "NAME"` on the cubbies example's seeded cubbyhole: from
// the very start (before the rows are made from the saved state), after it,
// and by a name given from its menu.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace named_clipboard_script_tests {

namespace {

// Fixture whose runs each play a script against the cubbies example desktop, in a home of its own.
class NamedClipboardScriptTest : public QuorvantTest {
 protected:
  // Hands the case name to playInOwnHome along with the cubbies example from the source tree, and
  // returns the run's exit status and output.
  RunOutcome play(const std::string& name, const std::string& script) {
    return playInOwnHome(home, name, std::string(QUORVANT_SOURCE_DIR) + "/examples/cubbies.json",
                         script);
  }
};

// The expectation every passing case shares: the cubbyhole named "Snippets" holds these two texts,
// in this order.
const std::string kSeeded =
    "expect clipboard \"Snippets\" holds \"Meeting moved to Thursday, 10:30\" "
    "\"Kind regards, Ana\"\n";

TEST_F(NamedClipboardScriptTest, TheSeededCubbyholeIsFoundByNameFromTheStart) {
  struct Case {
    const char* name;
    std::string script;
  };
  // The same expectation at different times: as the only line, after 0.1 s, and twice, at 7 s and
  // again 31 s later.
  const Case cases[] = {
      {"first-line", kSeeded},
      {"after-rows", "wait 0.1\n" + kSeeded},
      {"after-start", "wait 7\n" + kSeeded + "wait 31\n" + kSeeded},
  };
  for (const auto& c : cases) {
    auto [status, output] = play(c.name, c.script);
    EXPECT_EQ(status, 0) << c.name << "\n" << output;
  }
  // A name that matches no named clipboard or cubbyhole fails the run, and the message lists the
  // names that do exist.
  auto [status, output] = play("unknown", "expect clipboard \"Notes\" holds\n");
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("no named clipboard or cubbyhole \"Notes\" (named clipboards and "
                        "cubbyholes: \"Snippets\")"),
            std::string::npos)
      << output;
}

TEST_F(NamedClipboardScriptTest, ANameGivenFromTheMenuIsTheOneLookedUp) {
  // The script holds command, tabs, moves to row 2 item 1 and releases, then renames that
  // cubbyhole to "Notes" through its context menu. The same two texts must then be found under the
  // new name.
  auto [status, output] = play("renamed",
                               "wait 7\n"
                               "key down command\ntap tab\nwait 0.5\n"
                               "move row 2 item 1\nwait 0.3\nkey up command\n"
                               "click row 2 item 1 right\n"
                               "choose menu \"Change Cubbyhole Name...\"\n"
                               "type \"Notes\"\n"
                               "answer \"OK\"\n"
                               "wait 0.3\n"
                               "expect clipboard \"Notes\" holds \"Meeting moved to Thursday, "
                               "10:30\" \"Kind regards, Ana\"\n");
  EXPECT_EQ(status, 0) << output;
}

}  // namespace

}  // namespace named_clipboard_script_tests
