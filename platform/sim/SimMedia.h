#pragma once
// The simulated desktop's video players and compose-mail service. Players
// that start are "video" events ("play PATH", "play PATH muted"), players
// that stop "video pause PATH"; a composed mail is a "mail" event with the
// quoted subject and the attached files' paths: mail "SUBJECT" PATH ...
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/backend/SharingBackend.h"
#include "platform/backend/VideoBackend.h"

namespace platform::sim {

class SimVideo : public VideoBackend {
 public:
  static SimVideo& shared();
  void playerDidPlay(std::uint64_t player, const std::string& path, bool muted) override;
  void playerDidPause(std::uint64_t player, const std::string& path) override;

  enum class State { Stopped, Muted, Playing };
  // Playing when a player plays with its sound, Muted when players play
  // only without it.
  State state() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::uint64_t, bool> playing_;  // player -> muted
};

class SimSharing : public SharingBackend {
 public:
  static SimSharing& shared();
  void perform(const std::string& serviceName, const PlistDictionary& parameters,
               const std::vector<SharingItem>& items) override;
};

}  // namespace platform::sim
