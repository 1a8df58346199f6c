#include "platform/sim/SimMedia.h"

#include "platform/FileURL.h"
#include "platform/NeverDestroyed.h"
#include "platform/sim/SimEvents.h"

namespace platform::sim {

SimVideo& SimVideo::shared() {
  static NeverDestroyed<SimVideo> instance;
  return instance.get();
}

void SimVideo::playerDidPlay(std::uint64_t player, const std::string& path, bool muted) {
  bool started = false;
  {
    std::lock_guard lock(mutex_);
    started = !playing_.count(player);
    playing_[player] = muted;
  }
  if (started) SimEvents::shared().record("video", "play " + path + (muted ? " muted" : ""));
}

void SimVideo::playerDidPause(std::uint64_t player, const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    if (!playing_.erase(player)) return;
  }
  SimEvents::shared().record("video", "pause " + path);
}

SimVideo::State SimVideo::state() const {
  std::lock_guard lock(mutex_);
  State state = State::Stopped;
  for (const auto& [player, muted] : playing_) {
    if (!muted) return State::Playing;
    state = State::Muted;
  }
  return state;
}

void SimVideo::reset() {
  std::lock_guard lock(mutex_);
  playing_.clear();
}

SimSharing& SimSharing::shared() {
  static NeverDestroyed<SimSharing> instance;
  return instance.get();
}

void SimSharing::perform(const std::string& serviceName, const PlistDictionary& parameters,
                         const std::vector<SharingItem>& items) {
  if (serviceName != kSharingServiceNameComposeEmail) return;
  std::string subject;
  if (const PlistValue* value = find(parameters, kSharingServiceParametersDefaultSubjectKey);
      value && value->string())
    subject = *value->string();
  std::string text = "\"" + subject + "\"";
  std::string printed = SimEvents::quote(subject);
  for (const auto& item : items) {
    if (item.kind != SharingItem::Kind::FileURL) continue;
    const std::string path = pathOfFileURL(item.text).value_or(item.text);
    text += " " + path;
    printed += " " + SimEvents::escape(path);
  }
  SimEvents::shared().record("mail", text, printed);
}

}  // namespace platform::sim
