#pragma once
// A plain container view with its origin at the top left.
#include "platform/View.h"

class FlippedView : public platform::View {
 public:
  using View::View;
  bool isFlipped() const override { return true; }
};
