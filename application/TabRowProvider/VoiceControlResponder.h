#pragma once
// What voice control tells when one of a group's phrases was recognised.
#include <string>

class VoiceControlResponder {
 public:
  virtual ~VoiceControlResponder() = default;
  virtual void invokeByVoiceCommand(const std::string& command) = 0;
};
