// Any process of the user can post page requests and replies. The input is a
// property list read as a request's and as a reply's user info (or, when it
// is none, three lines: address, width, height). An accepted request is
// answered exactly once, with the address it came with; a dropped one never.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzHome.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "renderer/AppDelegate.h"
#include "common/LumoscribeDefinitions.h"
#include "renderer/RequestIntake.h"
#include "renderer/WebPageSnapshot.h"
#include "renderer/testing/FakePageEngine.h"

namespace {

// Turns the input into user info: a property list that parses to a dictionary is used as it is;
// any other bytes become address, width and height strings.
platform::PlistDictionary userInfoOf(const std::uint8_t* data, std::size_t size) {
  auto parsed = platform::plistFromBytes(data, size);
  if (parsed && parsed->dictionary()) return *parsed->dictionary();
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    // Only the first two newlines split the input, so later ones stay in the height. For example,
    // "a\nb\nc\nd" gives "a", "b" and "c\nd".
    if (data[i] == '\n' && lines.size() < 3) {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  // Pads with empty strings when the input has fewer than two newlines, so all three keys are
  // always present.
  lines.resize(3);
  return {{std::string(LumoscribeRequestURLStringKey), platform::PlistValue(lines[0])},
          {std::string(LumoscribeRequestWidthKey), platform::PlistValue(lines[1])},
          {std::string(LumoscribeRequestHeightKey), platform::PlistValue(lines[2])}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  platform::setStderrLogLevel(platform::LogLevel::Error);
  // A manual clock means timers only fire when the run loop is advanced, so each input's timing is
  // set by the advances below.
  platform::setClock(std::make_shared<platform::ManualClock>());
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::PlistDictionary info = userInfoOf(data, size);
  // Parsing the input as a reply is done only to show that any dictionary can be read as one; the
  // result is not checked.
  const auto reply = lumoscribe::pageReplyFromUserInfo(info);
  (void)reply;

  auto engine = std::make_shared<lumoscribe::FakePageEngine>();
  lumoscribe::WebPageSnapshot::setEngine(engine);
  std::vector<platform::PlistDictionary> replies;
  lumoscribe::AppDelegate::Ports ports;
  ports.postReply = [&replies](const platform::PlistDictionary& r) { replies.push_back(r); };
  auto delegate = std::make_shared<lumoscribe::AppDelegate>(ports);
  delegate->applicationDidFinishLaunching();

  const auto request = lumoscribe::pageRequestFromUserInfo(info);
  // Worked out from the same user info before the delegate sees it, so that the page and reply
  // counts can be checked against it.
  const bool acceptable = lumoscribe::isAcceptable(request);
  delegate->processLumoscribeRequest(info);
  fuzzing::check(engine->pages.size() == (acceptable ? 1u : 0u));
  if (acceptable) {
    fuzzing::check(request.address->size() <= lumoscribe::kMaximumAddressLength);
    // Finishing the one fake page is what lets the delegate answer within the ten seconds advanced
    // next.
    engine->pages[0]->finish();
  }
  platform::RunLoop::main().advanceBy(10);
  fuzzing::check(replies.size() == (acceptable ? 1u : 0u));
  if (acceptable) {
    const auto answered = lumoscribe::pageReplyFromUserInfo(replies[0]);
    fuzzing::check(answered.address == request.address);
    fuzzing::check(answered.message == std::string("success") && answered.imageData);
  }
  // Tears down the delegate and snapshots, then runs timers, so nothing from this input reaches
  // the next.
  delegate->applicationWillTerminate();
  lumoscribe::WebPageSnapshot::shutDownAll();
  delegate.reset();
  platform::RunLoop::main().advanceBy(30);
  return 0;
}
