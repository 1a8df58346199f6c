#pragma once
// Small controls the pane's window and its More sheet both lay out.
#include <memory>
#include <string>

#include "platform/ButtonCell.h"
#include "platform/TextField.h"
#include "platform/View.h"

namespace prefpane {

class FlippedView : public platform::View {
 public:
  using View::View;
  bool isFlipped() const override { return true; }
};

// A borderless, read-only text placed in `view`.
inline std::shared_ptr<platform::TextField> label(platform::View& view, const std::string& text,
                                                  platform::Rect frame, const std::string& name = {}) {
  auto field = std::make_shared<platform::TextField>(frame);
  field->setStringValue(text);
  field->setAccessibilityLabel(name);
  field->setBezeled(false);
  field->setDrawsBackground(false);
  field->setEditable(false);
  view.addSubview(field);
  return field;
}

inline int stateOf(bool on) {
  return on ? platform::kCellStateOn : platform::kCellStateOff;
}

}  // namespace prefpane
