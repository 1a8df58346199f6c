#include "driver/Driver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "platform/Clock.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"

namespace driver {

namespace {
double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

std::string activationMethodName(int method) {
  static const char* const kNames[] = {"commanddoubletap", "commandtab", "optiontab", "corner",
                                       "voicecontrol",     "script",     "present"};
  std::string number = std::to_string(method);
  return method >= 0 && method < 7 ? std::string(kNames[method]) + " (" + number + ")" : number;
}

std::vector<std::string> textsSince(const std::string& kind, std::size_t mark) {
  std::vector<std::string> texts;
  for (const auto& e : platform::sim::SimEvents::shared().ofKindSince(kind, mark)) texts.push_back(e.text);
  return texts;
}
}  // namespace

Driver::Driver(std::shared_ptr<AppDelegate> delegate, DriverOptions options, std::ostream& out,
               std::ostream& err)
    : delegate_(std::move(delegate)), options_(std::move(options)), out_(out), err_(err) {}

int Driver::run(const std::vector<ScriptCommand>& commands) {
  begin(commands);
  return finish();
}

void Driver::begin(const std::vector<ScriptCommand>& commands) {
  commands_ = &commands;
  next_ = 0;
  failed_ = false;
  platform::RunLoop::main().setIdleHandler([this](double) {
    // Called only by nested runs: the script goes on inside them.
    if (!commands_ || next_ >= commands_->size()) return false;
    if (!execute((*commands_)[next_++])) {
      out_.flush();
      err_.flush();
      std::exit(1);
    }
    return true;
  });
}

int Driver::finish() {
  int status = 0;
  while (commands_ && next_ < commands_->size()) {
    if (!execute((*commands_)[next_++])) {
      status = 1;
      break;
    }
  }
  platform::RunLoop::main().setIdleHandler(nullptr);
  commands_ = nullptr;
  return status;
}

void Driver::wait(double seconds) {
  auto& loop = platform::RunLoop::main();
  if (!options_.realtime) {
    // Background work finishes before time moves, so a script always runs the same way.
    platform::waitUntilIdle();
    loop.advanceBy(seconds);
    platform::waitUntilIdle();
    return;
  }
  loop.runUntil(platform::clock().now() + seconds, loop.currentMode());
}

void Driver::keyEvent(const std::string& name, bool down) {
  auto code = platform::keyCodeForName(name);
  if (!code) return;
  platform::sim::SimInput::shared().postKey(*code, down);
}

bool Driver::execute(const ScriptCommand& c) {
  const auto& w = c.words;
  const std::string& verb = w[0];
  auto& workspace = platform::sim::SimWorkspace::shared();
  if (verb == "key") {
    keyEvent(w[2], w[1] == "down");
  } else if (verb == "tap") {
    keyEvent(w[1], true);
    keyEvent(w[1], false);
  } else if (verb == "type") {
    platform::sim::SimInput::shared().typeText(w[1]);
  } else if (verb == "move") {
    auto& screens = platform::sim::SimScreens::shared();
    auto p = screens.globalPointFromTopLeft({number(w[1]), number(w[2])});
    platform::sim::SimInput::shared().postMouseMove(p);
  } else if (verb == "click") {
    auto& screens = platform::sim::SimScreens::shared();
    auto p = screens.globalPointFromTopLeft({number(w[1]), number(w[2])});
    platform::sim::SimInput::shared().postClick(p, w.size() == 4);
  } else if (verb == "scroll") {
    platform::sim::SimInput::shared().postScroll(number(w[1]), number(w[2]));
  } else if (verb == "wait") {
    wait(number(w[1]));
    return true;
  } else if (verb == "launch" || verb == "quit" || verb == "activate" || verb == "hide") {
    platform::Result<void> done;
    if (verb == "launch") {
      auto launched = workspace.launch(w[1]);
      if (!launched) done = launched.error();
    }
    if (verb == "quit") done = workspace.quit(w[1]);
    if (verb == "activate") done = workspace.activate(w[1]);
    if (verb == "hide") done = workspace.hide(w[1]);
    if (!done) {
      err_ << options_.scriptName << ":" << c.line << ": " << done.error().description << "\n";
      return false;
    }
  } else if (verb == "grant" || verb == "revoke") {
    workspace.setAccessibilityTrusted(verb == "grant");
  } else if (verb == "disable") {
    platform::sim::SimEventPipeline::shared().disableTapsByTimeout();
  } else if (verb == "hold") {
    std::uint32_t modifiers = 0;
    for (std::size_t i = 2; i + 1 < w.size(); ++i)
      modifiers |= static_cast<std::uint32_t>(hotKeyModifierForName(w[i]).value_or(0));
    if (auto code = platform::keyCodeForName(w.back()))
      platform::sim::SimEventPipeline::shared().setHotKeyHeldElsewhere(*code, modifiers, true);
  } else if (verb == "answer") {
    platform::sim::SimInput::shared().queueAnswer(w[1]);
  } else if (verb == "post") {
    platform::DistributedNotificationCenter::defaultCenter().post(w[1], w.size() > 2 ? w[2] : "", {});
    // Delivery crosses a socket; let it arrive before the script moves on.
    platform::TestControls::flushDistributedNotifications();
  } else if (verb == "snapshot") {
    std::string path = options_.outDirectory + "/" + w[1];
    platform::sim::DesktopAppearance appearance = workspace.desktopAppearance();
    auto written = platform::sim::SimWindowServer::shared().renderScreenToPNG(path, appearance);
    if (!written) {
      err_ << options_.scriptName << ":" << c.line << ": cannot write " << path << ": "
           << written.error().description << "\n";
      return false;
    }
    platform::sim::SimEvents::shared().record("snapshot", path);
  } else if (verb == "expect") {
    return expect(c);
  }
  // Input and outside changes are handled before the next command.
  platform::waitUntilIdle();
  platform::RunLoop::main().runDueItems();
  return true;
}

bool Driver::expect(const ScriptCommand& c) {
  const auto& w = c.words;
  const std::string& what = w[1];
  std::string expected, found;
  bool ok = false;
  auto listOf = [](const std::vector<std::string>& texts) {
    std::string s;
    for (const auto& t : texts) s += (s.empty() ? "\"" : ", \"") + t + "\"";
    return s.empty() ? std::string("nothing") : s;
  };
  if (what == "panel") {
    bool visible = delegate_->window()->isVisible() && delegate_->contentViewIsVisible();
    expected = "panel " + w[2];
    found = visible ? "panel visible" : "panel hidden";
    ok = (w[2] == "visible") == visible;
  } else if (what == "front") {
    auto front = platform::Workspace::shared().frontmostApplication();
    expected = "front " + w[2];
    found = "front " + (front ? front->bundleIdentifier() : std::string("nothing"));
    ok = front && front->bundleIdentifier() == w[2];
  } else if (what == "running" || what == "hidden") {
    auto apps = platform::RunningApplication::runningApplicationsWithBundleIdentifier(w[2]);
    bool running = !apps.empty() && !apps.front()->isTerminated();
    bool hidden = running && apps.front()->isHidden();
    expected = what + " " + w[2];
    found = !running ? "not running" : hidden ? "running, hidden" : "running, not hidden";
    ok = what == "running" ? running : hidden;
  } else if (what == "activation") {
    const bool active = delegate_->state() == 1;
    expected = "activation " + w[2];
    found = active ? "activation " + activationMethodName(delegate_->activationMethod())
                   : std::string("activation none");
    ok = w[2] == "none" ? !active
                        : active && activationMethodForName(w[2]) == delegate_->activationMethod();
  } else if (what == "action") {
    auto host = delegate_->hostView();
    const auto& codes = host ? host->handledActionCodes() : std::vector<int>{};
    expected = w[2] == "none" ? std::string("action none")
                              : "action " + std::to_string(std::strtol(w[2].c_str(), nullptr, 10));
    found = codes.empty() ? std::string("action none") : "action " + std::to_string(codes.back());
    ok = found == expected;
  } else if (what == "script") {
    // A script whose text holds TEXT ran since the last `expect script`.
    std::vector<std::string> texts = textsSince("script", scriptMark_);
    expected = "script containing \"" + w[2] + "\"";
    found = listOf(texts);
    ok = std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(w[2]) != std::string::npos; });
    scriptMark_ = platform::sim::SimEvents::shared().count();
  } else if (what == "notice" || what == "alert" || what == "notification") {
    std::size_t& mark = what == "notice" ? noticeMark_ : what == "alert" ? alertMark_ : notificationMark_;
    // System notifications are recorded as "notify TITLE: TEXT".
    auto texts = textsSince(what == "notification" ? "notify" : what, mark);
    expected = what + " \"" + w[2] + "\"";
    found = listOf(texts);
    ok = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
      return what == "notification" ? t.find(w[2]) != std::string::npos : t == w[2];
    });
    mark = platform::sim::SimEvents::shared().count();
  }
  if (!ok) {
    err_ << options_.scriptName << ":" << c.line << ": expectation failed: " << c.text << "\n"
         << "  expected: " << expected << "\n"
         << "  found:    " << found << "\n";
  }
  return ok;
}

}  // namespace driver
