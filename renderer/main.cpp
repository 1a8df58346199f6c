// lumoscribe: renders requested web pages into images for the application's
// web page items. Started hidden by the application; quits after 20 s idle,
// when asked to terminate, or when the application named by --application
// has ended.
//
//   lumoscribe [--application PID] [--map-host HOST=127.0.0.1:PORT]... [--only-mapped-hosts]
//
// The host options serve the simulated desktop, whose runs never reach the
// network. Status lines go to the log at the Info level, under its own name.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/DistributedNotificationCenter.h"
#include "platform/Log.h"
#include "platform/LogOutput.h"
#include "platform/RunLoop.h"
#include "renderer/AppDelegate.h"
#include "renderer/ChromiumEngine.h"
#include "common/LumoscribeDefinitions.h"
#include "renderer/QuitWatch.h"
#include "renderer/WebPageSnapshot.h"

using namespace lumoscribe;

int main(int argc, char** argv) {
  platform::setLogProcessName("Lumoscribe");
  // Log lines to a reader that has gone are dropped, not fatal.
  signal(SIGPIPE, SIG_IGN);
  ChromiumOptions options;
  int application = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--application" && i + 1 < argc) {
      char* end = nullptr;
      const long pid = std::strtol(argv[++i], &end, 10);
      if (!end || *end || pid <= 0 || pid > INT_MAX) {
        std::fprintf(stderr, "lumoscribe: --application takes a process id\n");
        return 2;
      }
      application = static_cast<int>(pid);
    } else if (argument == "--map-host" && i + 1 < argc) {
      const std::string mapping = argv[++i];
      const auto equals = mapping.find('=');
      if (equals == std::string::npos) {
        std::fprintf(stderr, "lumoscribe: --map-host takes HOST=ADDRESS\n");
        return 2;
      }
      options.hostMap[mapping.substr(0, equals)] = mapping.substr(equals + 1);
    } else if (argument == "--only-mapped-hosts") {
      options.onlyMappedHosts = true;
    } else {
      std::fprintf(stderr,
                   "usage: lumoscribe [--application PID] [--map-host HOST=127.0.0.1:PORT]... "
                   "[--only-mapped-hosts]\n");
      return 2;
    }
  }

  auto& loop = platform::RunLoop::main();
  auto& center = platform::DistributedNotificationCenter::defaultCenter();

  AppDelegate::Ports ports;
  ports.observe = [&center](std::function<void(const platform::PlistDictionary&)> handler) {
    return center.addObserver(
        std::string(LumoscribeRequestNotification), "",
        [handler](const std::string&, const std::string&,
                  const platform::PlistDictionary& userInfo) { handler(userInfo); });
  };
  ports.unobserve = [&center](long token) { center.removeObserver(token); };
  ports.postReply = [&center](const platform::PlistDictionary& userInfo) {
    auto posted = center.post(std::string(WebPageImageCompleteNotification), "", userInfo);
    if (!posted)
      platform::systemLog(platform::LogLevel::Error,
                          "The reply could not be posted: " + posted.error().description);
  };
  ports.terminate = [&loop] { loop.terminate(); };
  ports.echo = [](const std::string& line) { platform::systemLog(platform::LogLevel::Info, line); };

  // What a killed renderer left in the runtime folder goes before this one
  // adds its own.
  if (auto runtime = platform::privateRuntimeDirectory()) removeAbandonedProfiles(*runtime);
  platform::removeAbandonedNotificationSockets();

  auto engine = std::make_shared<ChromiumEngine>(options);
  // The client posts its request 2 s after launching us: the browser starts
  // meanwhile. Failing here, it is tried again at the first request.
  engine->start();
  auto delegate = std::make_shared<AppDelegate>(ports);
  WebPageSnapshot::setEngine(engine);
  std::weak_ptr<AppDelegate> weak = delegate;
  WebPageSnapshot::setStatusSink([weak](const std::string& line) {
    if (auto d = weak.lock()) d->updateStatus(line);
  });
  QuitWatch quitWatch(application, [weak, &loop](const std::string& why) {
    if (auto d = weak.lock()) d->updateStatus(why);
    loop.terminate();
  });
  delegate->applicationDidFinishLaunching();
  loop.run();
  delegate->applicationWillTerminate();
  center.shutdown();
  WebPageSnapshot::shutDownAll();
  engine.reset();
  return 0;
}
