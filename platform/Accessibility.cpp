/*
 * Forwards accessibility calls to the backend after rejecting empty elements. Each output is
 * cleared before the call, so a failure leaves it empty or zero.
 */
#include "platform/Accessibility.h"

#include "platform/backend/Backend.h"

namespace platform {

bool isProcessTrusted() {
  return backend::accessibility().isAccessibilityTrusted();
}

// Gives the same trust answer as isProcessTrusted.
bool AXAPIEnabled() {
  return backend::accessibility().isAccessibilityTrusted();
}

AXElement axApplicationElement(int pid) {
  // A pid of 0 or less gives an empty element, which every later call here rejects as
  // InvalidElement.
  if (pid <= 0) return {};
  return AXElement(AXElement::Kind::Application, pid, 0);
}

AXError axCopyAttributeValue(const AXElement& element, const std::string& attribute,
                             AXValue& value) {
  value = std::monostate{};
  if (!element) return AXError::InvalidElement;
  return backend::accessibility().copyAttributeValue(element, attribute, value);
}

AXError axCopyAttributeValues(const AXElement& element, const std::string& attribute, long index,
                              long maxValues, std::vector<AXElement>& values) {
  values.clear();
  if (!element) return AXError::InvalidElement;
  AXValue value;
  AXError error = backend::accessibility().copyAttributeValue(element, attribute, value);
  if (error != AXError::Success) return error;
  auto* all = std::get_if<std::vector<AXElement>>(&value);
  if (!all) return AXError::AttributeUnsupported;
  // The range is checked only after a successful fetch, so a negative index on a gone element
  // still reports InvalidElement.
  if (index < 0 || maxValues < 0) return AXError::NoValue;
  // Example: with 5 children, index 3 and maxValues 10, entries 3 and 4 are copied. An index past
  // the end copies nothing and still succeeds.
  for (long i = index; i < static_cast<long>(all->size()) && i - index < maxValues; ++i)
    values.push_back((*all)[static_cast<std::size_t>(i)]);
  return AXError::Success;
}

AXError axPerformAction(const AXElement& element, const std::string& action) {
  if (!element) return AXError::InvalidElement;
  return backend::accessibility().performAction(element, action);
}

AXError axWindowNumber(const AXElement& element, std::uint32_t& windowNumber) {
  windowNumber = 0;
  if (!element) return AXError::InvalidElement;
  return backend::accessibility().windowNumber(element, windowNumber);
}

}  // namespace platform
