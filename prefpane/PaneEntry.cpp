// The module's entry, named after its principal class.
#include "platform/PreferencePane.h"
#include "prefpane/QuorvantPrefrences.h"

namespace entry {
extern "C" __attribute__((visibility("default"))) void QuorvantPrefrences(
    const platform::Bundle* bundle, std::shared_ptr<platform::PreferencePane>* out) {
  if (!out) return;
  std::optional<platform::Bundle> own;
  if (bundle) own = *bundle;
  *out = std::make_shared<::QuorvantPrefrences>(std::move(own));
}
}  // namespace entry
