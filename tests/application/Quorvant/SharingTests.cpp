// Mail composed for a calendar event, a text and an image: the subjects and
// greetings as the mail program receives them, recipients only when there
// are some, and nothing at all for a missing text or image.
#include <gtest/gtest.h>

#include "application/AppFixture.h"
#include "platform/Image.h"

namespace sharing_tests {

using platform::sim::SimEvents;

namespace {

class SharingTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(3);
  }
  // Shows the panel, shares, and tells whether the panel went away.
  bool shareWhileShown(const std::function<void()>& share) {
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    advance(0.5);
    EXPECT_TRUE(delegate->windowIsBeingPresented());
    SimEvents::shared().clear();
    share();
    advance(0.5);
    return !delegate->windowIsBeingPresented();
  }
};

TEST_F(SharingTest, SubjectsGreetingsAndRecipientsAreExact) {
  struct Case {
    const char* what;
    std::function<void()> share;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"event",
       [] { quorvant->sendEmailWithSubject("Lunch", std::string("At noon"), {}); },
       {"\"Lunch\"", "text \"At noon\""}},
      {"event without a title or text",
       [] { quorvant->sendEmailWithSubject("", std::nullopt, {}); },
       {"\"Regarding this Event\""}},
      {"event with recipients",
       [] {
         quorvant->sendEmailWithSubject("Lunch", std::nullopt, {"a@example.com", "b@example.com"});
       },
       {"\"Lunch\" to \"a@example.com\" \"b@example.com\""}},
      {"text",
       [] { quorvant->shareTextViaEmail(std::string("%@ 50% \"quoted\"")); },
       {"\"Information\"", "text \"Hi, here is a copy of the following information: \r\r\"",
        "text \"%@ 50% \"quoted\"\""}},
      {"image",
       [] {
         quorvant->shareImageViaEmail(platform::Image::make(platform::Size{40, 30}));
       },
       {"\"Image for You\"", "text \"Hi, here is an image for you: \r\r\n\n \"", "image 40 x 30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(shareWhileShown(c.share)) << "the panel makes way for the mail";
    EXPECT_EQ(SimEvents::shared().textsOfKind("mail"), c.lines);
  }
}

TEST_F(SharingTest, NoTextOrImageComposesNothingAndKeepsThePanel) {
  EXPECT_FALSE(shareWhileShown([] { quorvant->shareTextViaEmail(std::nullopt); }));
  EXPECT_FALSE(shareWhileShown([] { quorvant->shareImageViaEmail(nullptr); }));
  EXPECT_TRUE(SimEvents::shared().textsOfKind("mail").empty());
}

}  // namespace

}  // namespace sharing_tests
