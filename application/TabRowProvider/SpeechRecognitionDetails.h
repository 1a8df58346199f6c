/*
 * A plain holder with no logic: setters store their values, and the non-const phrases() returns
 * the list itself so callers can fill it in place.
 */
#pragma once
// One group of speakable phrases and the responder told when one of them is
// recognised.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "TabRowProvider/VoiceControlResponder.h"

class SpeechRecognitionDetails {
 public:
  std::shared_ptr<VoiceControlResponder> responder() const { return responder_.lock(); }
  void setResponder(const std::shared_ptr<VoiceControlResponder>& responder) {
    responder_ = responder;
  }
  const std::string& scope() const { return scope_; }
  void setScope(const std::string& scope) { scope_ = scope; }
  std::vector<std::string>& phrases() { return phrases_; }
  const std::vector<std::string>& phrases() const { return phrases_; }
  const std::any& userData() const { return userData_; }
  void setUserData(std::any data) { userData_ = std::move(data); }

 private:
  // Held weakly, so these details never keep their responder alive; responder() yields null once
  // the responder is gone.
  std::weak_ptr<VoiceControlResponder> responder_;
  std::string scope_;
  std::vector<std::string> phrases_;
  std::any userData_;
};
