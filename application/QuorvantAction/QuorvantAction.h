#pragma once
// One user action on the panel (move the selection, change rows, invoke...),
// carried from where the input is recognised to the host view.
#include <memory>

inline constexpr int kActionSelectNextItem = 1;
inline constexpr int kActionSelectPreviousItem = 2;
inline constexpr int kActionSelectNextTabRow = 3;
inline constexpr int kActionSelectPreviousTabRow = 4;
inline constexpr int kActionPreviewItem = 5;
inline constexpr int kActionInvokeItem = 6;
inline constexpr int kActionInvokeItemWithoutDismissal = 7;
inline constexpr int kActionCycleItemData = 8;
inline constexpr int kActionRemoveItem = 9;
inline constexpr int kActionCloseItem = 10;
inline constexpr int kActionCopyItem = 11;
inline constexpr int kActionPasteToItem = 12;
inline constexpr int kActionCutItem = 13;

class QuorvantAction {
 public:
  static std::shared_ptr<QuorvantAction> actionWithCode(int code);
  static std::shared_ptr<QuorvantAction> applicationActiviatingActionWithCode(int code);

  bool activatedApplication() const { return activatedApplication_; }
  void setActivatedApplication(bool value) { activatedApplication_ = value; }
  int code() const { return code_; }
  void setCode(int code) { code_ = code; }

 private:
  bool activatedApplication_ = false;
  int code_ = 0;
};
