#pragma once
// Ties a recorder view to a hot key identifier. Made, it remembers the view's
// shortcut and shows the stored one; while it observes, every shortcut the
// view takes is stored at once (a cleared view writes nothing, so the file
// keeps the entry); gone, it gives the view its earlier shortcut back.
//
// A recorder view holds its observer and binds like this:
//
//   void setAssociatedUserDefaultsKey(const std::string& key) {
//     observer_.reset();  // gives back the earlier shortcut
//     if (!key.empty())
//       observer_ = std::make_unique<KestruneDefaultsObserver>(weak_from_this(), key);
//   }
//   void setShortcutValue(const std::optional<Kestrune>& value) {
//     shortcutValue_ = value;
//     if (observer_) observer_->shortcutValueDidChange(value);
//   }
//
// (unique_ptr::reset lets go of the observer before it is destroyed, and the
// observer is not yet held while it is made, so neither writes.)
#include <memory>
#include <optional>
#include <string>

#include "common/Kestrune/Kestrune.h"

// What a recorder view offers its binding.
class KestruneShortcutValueHolder {
 public:
  virtual ~KestruneShortcutValueHolder() = default;
  virtual std::optional<Kestrune> shortcutValue() const = 0;
  virtual void setShortcutValue(const std::optional<Kestrune>& value) = 0;
};

class KestruneDefaultsObserver {
 public:
  KestruneDefaultsObserver(const std::weak_ptr<KestruneShortcutValueHolder>& shortcutView,
                           const std::string& userDefaultsKey);
  ~KestruneDefaultsObserver();
  KestruneDefaultsObserver(const KestruneDefaultsObserver&) = delete;
  KestruneDefaultsObserver& operator=(const KestruneDefaultsObserver&) = delete;

  const std::optional<Kestrune>& originalShortcut() const { return originalShortcut_; }
  const std::string& userDefaultsKey() const { return userDefaultsKey_; }
  std::shared_ptr<KestruneShortcutValueHolder> shortcutView() const { return shortcutView_.lock(); }

  // The view's shortcut changed.
  void shortcutValueDidChange(const std::optional<Kestrune>& value);

 private:
  void startObservingShortcutView();
  void stopObservingShortcutView();

  std::optional<Kestrune> originalShortcut_;
  std::string userDefaultsKey_;
  std::weak_ptr<KestruneShortcutValueHolder> shortcutView_;
  bool observing_ = false;
};
