// A cubbyhole's recording of the clipboard and the preview of its payloads.
#include <algorithm>
#include <cmath>

#include "ClipboardManager/ClipboardManager.h"
#include "Item/CubbyholeItem.h"
#include "Quorvant/Quorvant.h"
#include "common/Clipboard/Cubby.h"
#include "common/Timer.h"
#include "platform/Color.h"
#include "platform/ImageView.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

// ---------------------------------------------------------------- recording

const std::vector<std::string>& CubbyholeItem::disallowedActionsWithClipboardHistoryCapture() {
  static const std::vector<std::string> names = {
      "addCubbyholeToClipboardSelected:",
      "copyClipboardToCubbyholeSelected:",
      "addClipboardToCubbyholeSelected:",
      "swapClipboardWithCubbyholeSelected:",
  };
  return names;
}

void CubbyholeItem::maintainClipboardCapture() {
  if (clipboardPollTimer_) clipboardPollTimer_ = clipboardPollTimer_->done();
  if (clipboardHistoryCountToCapture_ == 0) return;
  std::weak_ptr<CubbyholeItem> weak = self();
  clipboardPollTimer_ =
      Timer::timerWithName("Cubbyhole Pasteboard Poll", kPasteboardPollInterval, [weak](const auto&) {
        if (auto item = weak.lock()) item->pollClipboard();
      });
}

void CubbyholeItem::permitClipboardCapture() {
  --captureSuppression_;
  if (clipboard_) previousPasteboardChangeCount_ = clipboard_->changeCount();
}

void CubbyholeItem::setEnableClipboardHistory(bool enable, long historyCount) {
  clipboardHistoryCountToCapture_ = enable && historyCount > 0 ? historyCount : 0;
  suppressClipboardCapture();
  maintainClipboardCapture();
  permitClipboardCapture();
}

void CubbyholeItem::historyItemsSelected(const Sender& sender) {
  const long tag = sender ? sender->tag() : 0;
  clipboardHistoryCountToCapture_ = tag > 0 ? static_cast<std::uint64_t>(tag) : 0;
  maintainClipboardCapture();
  const auto& forbidden = disallowedActionsWithClipboardHistoryCapture();
  if (action_ && std::find(forbidden.begin(), forbidden.end(), *action_) != forbidden.end()) {
    action_ = kNewDocumentAction;
    updateNameWithAction();
  }
}

void CubbyholeItem::actionToTakeSelected(const Sender&) {
  clipboardHistoryCountToCapture_ = 0;
  maintainClipboardCapture();
}

void CubbyholeItem::pollClipboard() {
  if (captureSuppression_ > 0 || !clipboard_) return;
  const long count = clipboard_->changeCount();
  if (count == previousPasteboardChangeCount_) return;
  // Passwords and passing content are seen but never kept.
  std::vector<std::shared_ptr<platform::PasteboardItem>> items;
  for (const auto& item : clipboard_->pasteboardItems())
    if (item && !pasteboardItemCarriesMark(*item)) items.push_back(item);
  (void)addCubbiesToCubbyhole(createCubbiesFromPasteboardItems(items));
  previousPasteboardChangeCount_ = count;
}

void CubbyholeItem::logContents() {
  loadContents();
  platform::logFormat(" ---------- Cubbyhole Contents ------------");
  const Contents list = *contents_;
  for (const auto& cubby : list)
    if (cubby) cubby->log();
  platform::logFormat(" ------------------------------------------");
}

void CubbyholeItem::logClipboard() {
  platform::logFormat(" ---------- Clipboard Contents ------------");
  for (const auto& cubby : createCubbiesFromClipboard())
    if (cubby) cubby->log();
  platform::logFormat(" ------------------------------------------");
}

// ---------------------------------------------------------------- preview

void CubbyholeItem::wasSelected() {
  Item::wasSelected();
  std::weak_ptr<CubbyholeItem> weak = self();
  platform::RunLoop::main().enqueue(
      [weak] {
        auto item = weak.lock();
        if (item && item->selected()) item->showPopUpView();
      },
      kPopUpDelay);
}

void CubbyholeItem::wasDeselected() {
  Item::wasDeselected();
  hidePopUpView();
}

void CubbyholeItem::menuTrackingDidFinish(const std::shared_ptr<platform::Menu>& menu) {
  CustomItem::menuTrackingDidFinish(menu);
  hidePopUpView();
}

void CubbyholeItem::showPopUpView() {
  if (contentCount_ == 0) return;
  if (!privatePopUpView_) privatePopUpView_ = generatePopUpView();
  if (privatePopUpView_ && quorvant) quorvant->presentPopUpView(privatePopUpView_, self());
  if (popUpExpirationTimer_) {
    popUpExpirationTimer_->resetTimeInterval(kPopUpViewAutoExpirationInterval);
    return;
  }
  std::weak_ptr<CubbyholeItem> weak = self();
  popUpExpirationTimer_ = Timer::timerWithName(
      "Cubbyhole PopUpView Expiration", kPopUpViewAutoExpirationInterval, [weak](const auto&) {
        auto item = weak.lock();
        if (!item) return;
        item->releasePopUpView();
        platform::RunLoop::main().enqueue(
            [weak] {
              if (auto held = weak.lock()) held->cancelPopUpViewAutoExpirationTimer();
            },
            kPopUpReleaseCancelDelay);
      });
}

void CubbyholeItem::hidePopUpView() {
  if (!quorvant) return;
  if (auto held = std::static_pointer_cast<CubbyholeItem>(weak_from_this().lock()))
    quorvant->dismissPopUpViewForItem(held);
}

void CubbyholeItem::releasePopUpView() {
  hidePopUpView();
  if (privatePopUpView_) privatePopUpView_->removeFromSuperview();
  privatePopUpView_.reset();
}

void CubbyholeItem::cancelPopUpViewAutoExpirationTimer() {
  if (popUpExpirationTimer_) popUpExpirationTimer_ = popUpExpirationTimer_->done();
}

std::shared_ptr<platform::View> CubbyholeItem::generatePopUpView() {
  loadContents();
  struct Picture {
    std::shared_ptr<platform::Image> image;
    platform::Size size;
  };
  std::vector<Picture> pictures;  // oldest first
  const Contents list = *contents_;
  for (const auto& cubby : list) {
    if (!cubby) continue;
    auto image = cubby->popUpViewImageWithMaximumSize(kPreviewPictureSize, kPreviewTextLength,
                                                      platform::Color::white());
    if (image) pictures.insert(pictures.begin(), {image, image->size()});
  }
  if (pictures.empty()) return nullptr;
  double total = 0;
  for (const auto& p : pictures) total = std::trunc(total + p.size.height);
  if (total > kPreviewMaximumHeight) {
    const float factor = static_cast<float>(kPreviewMaximumHeight) / static_cast<float>(total);
    for (auto& p : pictures) {
      p.size = {static_cast<double>(static_cast<float>(p.size.width) * factor),
                static_cast<double>(static_cast<float>(p.size.height) * factor)};
      // Kept at the size shown: a long list's full pictures would hold
      // hundreds of megabytes for as long as the preview is cached.
      if (p.size.width >= 1 && p.size.height >= 1)
        if (auto smaller = p.image->scaledToSize(p.size)) p.image = smaller;
    }
  }
  total = 0;
  double width = 0;
  for (const auto& p : pictures) {
    total = std::trunc(total + p.size.height);
    width = std::max(width, std::trunc(p.size.width));
  }
  auto view = std::make_shared<platform::View>(platform::Rect(0, 0, width, total));
  double y = 0;
  for (const auto& p : pictures) {
    auto imageView = std::make_shared<platform::ImageView>(p.image);
    imageView->setFrame(platform::Rect(0, y, p.size.width, p.size.height));
    view->addSubview(imageView);
    y = std::trunc(y + p.size.height);
  }
  return view;
}
