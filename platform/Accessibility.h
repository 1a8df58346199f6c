#pragma once
// Accessibility: whether the user lets this program watch and drive other
// applications, and the element tree through which it reads their windows
// and presses their buttons. Every call is safe from any thread.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

bool isProcessTrusted();
// The global switch for assistive devices of systems up to 10.8; the desktop
// answers it with its trust.
bool AXAPIEnabled();

// A handle to one user-interface element of another process. Handles are
// values: two handles are equal when they denote the same element, which is
// the only identity the accessibility interface offers.
class AXElement {
 public:
  // A List is an element that holds others (the Dock's tile list); an Item
  // is one of its entries, numbered from 1 in the window number's place.
  enum class Kind { None, Application, Window, CloseButton, List, Item };
  AXElement() = default;
  AXElement(Kind kind, int pid, long windowNumber)
      : kind_(kind), pid_(pid), windowNumber_(windowNumber) {}
  Kind kind() const { return kind_; }
  int processIdentifier() const { return pid_; }
  // The window the element belongs to; 0 for an application element.
  long windowNumber() const { return windowNumber_; }
  explicit operator bool() const { return kind_ != Kind::None; }
  bool operator==(const AXElement&) const = default;

 private:
  Kind kind_ = Kind::None;
  int pid_ = 0;
  long windowNumber_ = 0;
};

enum class AXError {
  Success = 0,
  // This process is not trusted for accessibility.
  NotTrusted,
  // The element's process quit or the element went away.
  InvalidElement,
  // The attribute exists but holds nothing now.
  NoValue,
  AttributeUnsupported,
  ActionUnsupported,
};

using AXValue = std::variant<std::monostate, bool, std::string, AXElement, std::vector<AXElement>>;

inline const std::string kAXWindowsAttribute = "AXWindows";
inline const std::string kAXTitleAttribute = "AXTitle";
inline const std::string kAXMinimizedAttribute = "AXMinimized";
inline const std::string kAXHiddenAttribute = "AXHidden";
inline const std::string kAXCloseButtonAttribute = "AXCloseButton";
inline const std::string kAXMainWindowAttribute = "AXMainWindow";
inline const std::string kAXChildrenAttribute = "AXChildren";
// A URL attribute's value is the URL's text.
inline const std::string kAXURLAttribute = "AXURL";
inline const std::string kAXStatusLabelAttribute = "AXStatusLabel";
inline const std::string kAXRaiseAction = "AXRaise";
inline const std::string kAXPressAction = "AXPress";

// The element of a process; its calls fail once the process has quit.
AXElement axApplicationElement(int pid);
AXError axCopyAttributeValue(const AXElement& element, const std::string& attribute,
                             AXValue& value);
// At most `maxValues` entries of an array attribute, from `index` on.
AXError axCopyAttributeValues(const AXElement& element, const std::string& attribute, long index,
                              long maxValues, std::vector<AXElement>& values);
AXError axPerformAction(const AXElement& element, const std::string& action);
// The window server's number of a window element.
AXError axWindowNumber(const AXElement& element, std::uint32_t& windowNumber);

}  // namespace platform
