/*
 * Binds a recorder view to a stored entry. Construction saves the view's current shortcut and
 * loads the stored one into it. While observing, shortcutValueDidChange writes each non-empty
 * shortcut to KestruneStorage. Destruction puts the saved shortcut back. The observing_ flag is
 * set only after the initial load, so that load and the final restore both reach
 * shortcutValueDidChange without being written.
 */
#include "common/Kestrune/KestruneDefaultsObserver.h"

#include "common/Kestrune/KestruneStorage.h"

KestruneDefaultsObserver::KestruneDefaultsObserver(
    const std::weak_ptr<KestruneShortcutValueHolder>& shortcutView,
    const std::string& userDefaultsKey)
    : userDefaultsKey_(userDefaultsKey), shortcutView_(shortcutView) {
  if (auto view = shortcutView_.lock()) originalShortcut_ = view->shortcutValue();
  startObservingShortcutView();
}

KestruneDefaultsObserver::~KestruneDefaultsObserver() {
  stopObservingShortcutView();
}

void KestruneDefaultsObserver::startObservingShortcutView() {
  auto view = shortcutView_.lock();
  if (!view) return;
  auto data = KestruneStorage::sharedStorage().dataForKey(userDefaultsKey_);
  // Showing the stored shortcut is not a change to store.
  view->setShortcutValue(data ? Kestrune::shortcutWithData(&*data) : std::nullopt);
  observing_ = true;
}

void KestruneDefaultsObserver::stopObservingShortcutView() {
  if (!observing_) return;
  // Cleared before the restore below, so the restored value reaches shortcutValueDidChange while
  // observing_ is false and is not written.
  observing_ = false;
  if (auto view = shortcutView_.lock()) view->setShortcutValue(originalShortcut_);
}

void KestruneDefaultsObserver::shortcutValueDidChange(const std::optional<Kestrune>& value) {
  // A cleared recorder leaves the stored entry alone.
  if (!observing_ || !value) return;
  KestruneStorage::sharedStorage().setObject(platform::PlistValue(value->data()), userDefaultsKey_);
}
