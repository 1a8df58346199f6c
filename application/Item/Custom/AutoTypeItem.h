#pragma once
// An item that types into the front application: a run builds one script
// from the item's elements and has the desktop run it. Besides the ways
// every item is invoked, typing the item's abbreviation anywhere, followed
// by a word-ending key, replaces the abbreviation with what the item types.
// An item limited to one application brings it forward first. Main thread
// only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppDelegate/EventMonitorProtocol.h"
#include "Item/Custom/AutoTypeElement.h"
#include "Item/Custom/CustomItem.h"

inline const std::string kAutoTypeItemName = "AutoType";
// Saved-state keys.
inline const std::string AutoTypeItemInvocationAbbreviationKey = "AutoTypeAbbreviation";
inline const std::string AutoTypeItemInvocationAbbreviationActiveKey = "AutoTypeAbbreviationActive";
inline const std::string AutoTypeItemApplicationBundleIdentifierKey =
    "AutoTypeItemApplicationBundleIdentifier";
inline const std::string AutoTypeItemInApplicationKey = "AutoTypeItemInApplication";
inline const std::string AutoTypeItemElementsKey = "AutoTypeElements";

class AutoTypeItem : public CustomItem, public EventMonitorProtocol {
 public:
  // Delays before a run, in seconds, and the wait for a chosen application.
  static constexpr double kAbbreviationRunDelay = 0.25;
  static constexpr double kRunDelay = 0.75;
  static constexpr double kApplicationWaitLimit = 15.0;
  // Launch the application and bring it forward now.
  static constexpr std::int32_t kApplicationWaitFlags = 3;
  // The recorded characters: at most 29, zero-terminated.
  static constexpr std::size_t kAbbreviationBufferSize = 31;
  static constexpr std::int16_t kMaximumRecordedCharacters = 29;

  // The auto-type dialog: edits the item and answers whether it ended with
  // OK. Set by the dialog; without one `configure` shows nothing.
  using DialogRunner = std::function<bool(const std::shared_ptr<AutoTypeItem>& item)>;
  static void setDialogRunner(DialogRunner runner);

  // A new item named "AutoType": no elements, no abbreviation, no
  // application, no key monitor.
  static std::shared_ptr<AutoTypeItem> itemWithFrame(platform::Rect frame);
  static std::shared_ptr<AutoTypeItem> itemWithFrame(platform::Rect frame,
                                                     const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() { return ItemInformation(kAutoTypeItemName, &itemClass()); }

  std::int32_t type() const override { return kItemTypeAutoType; }
  std::string description() const override { return "Auto Type Item"; }
  bool decorateable() const override { return true; }
  bool configurable() const override { return true; }
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  void updateIcon() override;
  bool mayUseInherentLabel() const override;
  std::int32_t labelDecorationStyle() const override { return 4; }
  std::optional<std::string> inherentLabel() const override { return name(); }
  platform::PlistDictionary state() const override;
  std::vector<std::string> writableTypesForPasteboard() const override;

  void invoke() override { invokeByAbbreviation(false); }
  // Schedules a run: in the chosen application once it is in front, else
  // after a short delay.
  void invokeByAbbreviation(bool byAbbreviation);

  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  void configure() override;

  // Listens for the abbreviation while it is enabled and at least two
  // characters long; starts the next word afresh.
  void maintainKeyEventMonitor();
  // Never swallows a key.
  bool monitorKeyEvent(const platform::Event& event, platform::EventType type,
                       std::uint16_t keyCode, std::uint64_t flags) override;
  static bool keyCodeIndicatesWordCompletion(std::uint16_t keyCode);
  // The unshifted ASCII character of a US-layout key; 0 for other keys.
  static char characterForKeyCode(std::uint16_t keyCode);

  // --- fields
  bool invocationAbbreviationEnabled() const { return invocationAbbreviationEnabled_; }
  void setInvocationAbbreviationEnabled(bool flag) { invocationAbbreviationEnabled_ = flag; }
  bool inSpecificApplication() const { return inSpecificApplication_; }
  void setInSpecificApplication(bool flag) { inSpecificApplication_ = flag; }
  std::vector<std::shared_ptr<AutoTypeElement>>& elements() { return elements_; }
  const std::vector<std::shared_ptr<AutoTypeElement>>& elements() const { return elements_; }
  void setElements(std::vector<std::shared_ptr<AutoTypeElement>> elements) {
    elements_ = std::move(elements);
  }
  const std::optional<std::string>& invocationAbbreviation() const {
    return invocationAbbreviation_;
  }
  void setInvocationAbbreviation(const std::optional<std::string>& abbreviation) {
    invocationAbbreviation_ = abbreviation;
  }
  const std::optional<std::string>& applicationBundleIdentifier() const {
    return applicationBundleIdentifier_;
  }
  void setApplicationBundleIdentifier(const std::optional<std::string>& identifier) {
    applicationBundleIdentifier_ = identifier;
  }

  // The script a run executes; the item's texts are in it, so it is never
  // logged.
  std::string scriptSource(bool byAbbreviation) const;

 private:
  bool initNew(platform::Rect frame);
  bool initFromState(platform::Rect frame, const platform::PlistDictionary& savedState);
  void addLinesToAppleScript(AppleScript& script, bool byAbbreviation) const;
  void run(bool byAbbreviation);
  std::shared_ptr<AutoTypeItem> self();

  std::array<char, kAbbreviationBufferSize> abbreviationUnderConstruction_{};
  std::int16_t abbreviationUnderConstructionIndex_ = 0;
  bool invocationAbbreviationEnabled_ = false;
  bool inSpecificApplication_ = false;
  std::vector<std::shared_ptr<AutoTypeElement>> elements_;
  std::optional<std::string> invocationAbbreviation_;
  std::optional<std::string> applicationBundleIdentifier_;
};
