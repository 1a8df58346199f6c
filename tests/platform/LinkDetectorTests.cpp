#include <gtest/gtest.h>

#include "platform/LinkDetector.h"

namespace link_detector_tests {

using platform::linksInText;

namespace {

TEST(LinkDetector, FindsWebAndMailLinksInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> links;
  };
  // Worth noting: the balanced "(bar)" stays inside its URL but the bracket closing the sentence
  // does not. An address inside a link stays part of that link. A repeated address is reported
  // each time it occurs. www counts only at the start of a word.
  const Case cases[] = {
      {"", {}},
      {"no links here, just text.", {}},
      {"Agenda: https://example.com/a?b=1&c=2.", {"https://example.com/a?b=1&c=2"}},
      {"HTTP://EXAMPLE.COM", {"HTTP://EXAMPLE.COM"}},
      {"see www.example.org/page, then", {"http://www.example.org/page"}},
      {"mail ann.lee+cal@mail.example.co.uk.", {"mailto:ann.lee+cal@mail.example.co.uk"}},
      {"(see http://example.com/wiki/Foo_(bar)) and (http://x.org)",
       {"http://example.com/wiki/Foo_(bar)", "http://x.org"}},
      {"bob@example.com then http://a.io then bob@example.com",
       {"mailto:bob@example.com", "http://a.io", "mailto:bob@example.com"}},
      {"<https://zoom.example/j/123>", {"https://zoom.example/j/123"}},
      {"an address in a link: http://x.org/u@y.org/ stays the link", {"http://x.org/u@y.org/"}},
      {"not links: http:// www. a@b @example.com user@host user@host.c x@y..com", {}},
      {"swww.example.com is no link, nor mywww.example.com", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(linksInText(c.text), c.links);
  }
}

TEST(LinkDetector, LongRunsStayLinear) {
  std::string text(200000, '@');
  EXPECT_TRUE(linksInText(text).empty());
  // Every one of the closing brackets after the slash is dropped, leaving only the address.
  std::string brackets = "http://a.io/" + std::string(200000, ')');
  EXPECT_EQ(linksInText(brackets), std::vector<std::string>{"http://a.io/"});
}

}  // namespace

}  // namespace link_detector_tests
