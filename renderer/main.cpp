// lumoscribe: renders requested web pages into images for the application's
// web page items. Started hidden by the application; quits after 20 s idle.
//
//   lumoscribe [--map-host HOST=127.0.0.1:PORT]... [--only-mapped-hosts]
//
// The host options serve the simulated desktop, whose runs never reach the
// network.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/DistributedNotificationCenter.h"
#include "platform/RunLoop.h"
#include "renderer/AppDelegate.h"
#include "renderer/ChromiumEngine.h"
#include "common/LumoscribeDefinitions.h"
#include "renderer/WebPageSnapshot.h"

using namespace lumoscribe;

int main(int argc, char** argv) {
  ChromiumOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--map-host" && i + 1 < argc) {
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
                   "usage: lumoscribe [--map-host HOST=127.0.0.1:PORT]... [--only-mapped-hosts]\n");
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
    if (!posted) std::fprintf(stderr, "lumoscribe: the reply could not be posted\n");
  };
  ports.terminate = [&loop] { loop.terminate(); };
  ports.echo = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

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
  delegate->applicationDidFinishLaunching();
  loop.run();
  delegate->applicationWillTerminate();
  center.shutdown();
  WebPageSnapshot::shutDownAll();
  engine.reset();
  return 0;
}
