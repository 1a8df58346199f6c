#pragma once
// A preference pane: a module the preferences host loads from its bundle.
// The host makes the pane, has it load its main view once, and tells it when
// it is about to be shown and hidden.
#include <memory>
#include <optional>
#include <string>

#include "platform/Bundle.h"
#include "platform/View.h"

namespace platform {

class PreferencePane : public std::enable_shared_from_this<PreferencePane> {
 public:
  explicit PreferencePane(std::optional<Bundle> bundle) : bundle_(std::move(bundle)) {}
  virtual ~PreferencePane() = default;
  PreferencePane(const PreferencePane&) = delete;
  PreferencePane& operator=(const PreferencePane&) = delete;

  // The bundle the pane came from; the main bundle when it was made without.
  const Bundle& bundle() const { return bundle_ ? *bundle_ : Bundle::main(); }

  // Makes the main view (once) and then calls mainViewDidLoad.
  std::shared_ptr<View> loadMainView();
  std::shared_ptr<View> mainView() const { return mainView_; }

  virtual void mainViewDidLoad() {}
  virtual void willSelect() {}
  virtual void didSelect() {}
  virtual void willUnselect() {}
  virtual void didUnselect() {}

 protected:
  // The pane's views, built in code.
  virtual std::shared_ptr<View> makeMainView() = 0;

 private:
  std::optional<Bundle> bundle_;
  std::shared_ptr<View> mainView_;
};

// The C entry a pane module exports under its principal class's name: it
// makes the pane for the bundle it was loaded from.
using PreferencePaneEntry = void (*)(const Bundle* bundle, std::shared_ptr<PreferencePane>* out);

}  // namespace platform
