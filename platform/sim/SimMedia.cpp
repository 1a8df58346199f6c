/*
 * Records the simulated desktop's video playback and composed mail as events. SimVideo keeps,
 * under a mutex, a map from player id to its muted flag. A player's first play records a "video"
 * event, and a pause records one only for a player in the map, so repeated plays or pauses add no
 * more lines. state() folds the map into Stopped, Muted or Playing. SimSharing acts only on the
 * compose-email service: it records one "mail" line with the subject, file paths and recipients,
 * then one line per text or image item.
 */
#include "platform/sim/SimMedia.h"

#include "platform/FileURL.h"
#include "platform/Format.h"
#include "platform/Image.h"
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
    // The check runs before the assignment, so a second play of a playing player only updates its
    // muted flag and records nothing.
    started = !playing_.count(player);
    playing_[player] = muted;
  }
  // The event is recorded after the lock is released.
  if (started) SimEvents::shared().record("video", "play " + path + (muted ? " muted" : ""));
}

void SimVideo::playerDidPause(std::uint64_t player, const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    // erase returns how many entries it removed; zero means the player was not playing, so no
    // pause is recorded.
    if (!playing_.erase(player)) return;
  }
  SimEvents::shared().record("video", "pause " + path);
}

SimVideo::State SimVideo::state() const {
  std::lock_guard lock(mutex_);
  State state = State::Stopped;
  // Any unmuted player returns at once. For example, {1: muted, 2: unmuted} gives Playing, {1:
  // muted} gives Muted, and an empty map gives Stopped.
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
  // Two forms are built in step and both are passed to record: text keeps the raw quoted strings,
  // and printed uses SimEvents' quote and escape.
  std::string text = "\"" + subject + "\"";
  std::string printed = SimEvents::quote(subject);
  for (const auto& item : items) {
    if (item.kind != SharingItem::Kind::FileURL) continue;
    // A file URL that pathOfFileURL cannot turn into a path is shown as its raw text.
    const std::string path = pathOfFileURL(item.text).value_or(item.text);
    text += " " + path;
    printed += " " + SimEvents::escape(path);
  }
  if (const PlistValue* value = find(parameters, kSharingServiceParametersDefaultRecipientsKey);
      value && value->array()) {
    text += " to";
    printed += " to";
    for (const auto& address : *value->array()) {
      // Recipients that are not strings are skipped, but " to" has already been added, even for an
      // empty array.
      if (!address.string()) continue;
      text += " \"" + *address.string() + "\"";
      printed += " " + SimEvents::quote(*address.string());
    }
  }
  SimEvents::shared().record("mail", text, printed);
  // Then one line per text or image the message holds, in order.
  for (const auto& item : items) {
    switch (item.kind) {
      case SharingItem::Kind::Text:
        SimEvents::shared().recordQuoted("mail", "text", item.text);
        break;
      case SharingItem::Kind::AttributedText:
        SimEvents::shared().recordQuoted("mail", "text", item.attributedText.string());
        break;
      case SharingItem::Kind::Image:
        if (item.image) {
          const Size size = item.image->size();
          SimEvents::shared().record("mail", format("image %@ x %@", size.width, size.height));
        }
        break;
      case SharingItem::Kind::FileURL:
        break;
    }
  }
}

}  // namespace platform::sim
