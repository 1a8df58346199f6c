// A cubbyhole's recording of the clipboard and the preview of its payloads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "ClipboardManager/ClipboardManager.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Quorvant/Quorvant.h"
#include "common/Clipboard/Cubby.h"
#include "common/Timer.h"
#include "platform/Color.h"
#include "platform/Dispatch.h"
#include "platform/ImageView.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace {

// The preview's pictures, oldest at the bottom. Given less room than it was
// made for (the panel scales a box too tall for it), every picture shrinks
// with the view, so the newest on top stays whole.
class PreviewStackView : public platform::View {
 public:
  // made_ keeps the size the stack was built for. Picture frames are given in that space and
  // rescaled from it on each setFrame.
  explicit PreviewStackView(platform::Rect frame) : View(frame), made_(frame.size) {}

  void addPicture(std::shared_ptr<platform::Image> picture, platform::Rect frame) {
    auto view = std::make_shared<platform::ImageView>(std::move(picture));
    view->setFrame(frame);
    addSubview(view);
    // Each picture keeps its original frame, so repeated resizes scale from it instead of
    // compounding.
    pictures_.emplace_back(view, frame);
  }

  // Back to the size it was made at: each show fits it anew.
  void restoreMadeSize() { setFrame(platform::Rect(frame().origin, made_)); }

  // A stack made 200×600 and set to 200×300 gets scale 0.5, so it is drawn 100×300 at x 50, y 0.
  // The scale is capped at 1, so a larger frame centres the stack without enlarging it.
  void setFrame(platform::Rect frame) override {
    View::setFrame(frame);
    // A zero-sized stack skips the rescale, which would divide by zero.
    if (made_.width <= 0 || made_.height <= 0) return;
    // One scale for both sides, the stack centred in what is left over: the
    // box's margins do not shrink with it.
    const double scale =
        std::min({1.0, frame.width() / made_.width, frame.height() / made_.height});
    const double x = (frame.width() - made_.width * scale) / 2;
    const double y = (frame.height() - made_.height * scale) / 2;
    for (const auto& [view, placed] : pictures_)
      view->setFrame(platform::Rect(x + placed.minX() * scale, y + placed.minY() * scale,
                                    placed.width() * scale, placed.height() * scale));
  }

 private:
  platform::Size made_;
  std::vector<std::pair<std::shared_ptr<platform::ImageView>, platform::Rect>> pictures_;
};

}  // namespace

// ---------------------------------------------------------------- recording

const std::vector<std::string>& CubbyholeItem::disallowedActionsWithClipboardHistoryCapture() {
  // historyItemsSelected replaces action_ with kNewDocumentAction when it matches any of these
  // names.
  static const std::vector<std::string> names = {
      "addCubbyholeToClipboardSelected:",
      "copyClipboardToCubbyholeSelected:",
      "addClipboardToCubbyholeSelected:",
      "swapClipboardWithCubbyholeSelected:",
  };
  return names;
}

void CubbyholeItem::maintainClipboardCapture() {
  // Any previous poll timer is ended before a new one is made; a count of 0 leaves it ended.
  if (clipboardPollTimer_) clipboardPollTimer_ = clipboardPollTimer_->done();
  if (clipboardHistoryCountToCapture_ == 0) return;
  // The timer holds the item weakly, so it does not keep a released item polling.
  std::weak_ptr<CubbyholeItem> weak = self();
  clipboardPollTimer_ =
      Timer::timerWithName("Cubbyhole Pasteboard Poll", kPasteboardPollInterval, [weak](const auto&) {
        if (auto item = weak.lock()) item->pollClipboard();
      });
}

void CubbyholeItem::permitClipboardCapture() {
  --captureSuppression_;
  // Storing the change count here makes every change written while suppressed count as already
  // seen.
  if (clipboard_) previousPasteboardChangeCount_ = clipboard_->changeCount();
}

void CubbyholeItem::setEnableClipboardHistory(bool enable, long historyCount) {
  // A count of zero or below, or enable false, gives 0 and turns capture off: (true, -1) gives 0.
  clipboardHistoryCountToCapture_ = enable && historyCount > 0 ? historyCount : 0;
  // The bracket makes the poll start from the clipboard as it is now, instead of recording what
  // was there before enabling.
  suppressClipboardCapture();
  maintainClipboardCapture();
  permitClipboardCapture();
}

void CubbyholeItem::historyItemsSelected(const Sender& sender) {
  // A null sender or a tag of 0 or below turns capture off.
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
  // Choosing an action to take turns history capture off.
  clipboardHistoryCountToCapture_ = 0;
  maintainClipboardCapture();
}

void CubbyholeItem::pollClipboard() {
  // Polls skipped while suppressed leave no trace, since permitClipboardCapture stores the change
  // count afterwards.
  if (captureSuppression_ > 0 || !clipboard_) return;
  const long count = clipboard_->changeCount();
  if (count == previousPasteboardChangeCount_) return;
  // Passwords and passing content are seen but never kept.
  std::vector<std::shared_ptr<platform::PasteboardItem>> items;
  for (const auto& item : clipboard_->pasteboardItems())
    if (item && !pasteboardItemCarriesMark(*item)) items.push_back(item);
  (void)addCubbiesToCubbyhole(createCubbiesFromPasteboardItems(items));
  // The count is stored after the add, even when every item carried a mark and nothing was kept,
  // so each change is looked at once.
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
  // The view appears only if the item still exists and is still selected after kPopUpDelay.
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
  // The view is built once and reused until releasePopUpView drops it.
  if (!privatePopUpView_) privatePopUpView_ = generatePopUpView();
  if (auto* stack = dynamic_cast<PreviewStackView*>(privatePopUpView_.get()))
    stack->restoreMadeSize();
  if (privatePopUpView_ && quorvant) quorvant->presentPopUpView(privatePopUpView_, self());
  // An existing expiration timer is pushed back instead of a second one being made.
  if (popUpExpirationTimer_) {
    popUpExpirationTimer_->resetTimeInterval(kPopUpViewAutoExpirationInterval);
    return;
  }
  std::weak_ptr<CubbyholeItem> weak = self();
  popUpExpirationTimer_ = Timer::timerWithName(
      "Cubbyhole PopUpView Expiration", kPopUpViewAutoExpirationInterval, [weak](const auto&) {
        auto item = weak.lock();
        if (!item) return;
        // On expiry the view is released. The timer itself is ended later on the main run loop
        // after kPopUpReleaseCancelDelay, not inside this callback.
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
  // Locking weak_from_this yields null when no owner holds the item, and then nothing is
  // dismissed.
  if (auto held = std::static_pointer_cast<CubbyholeItem>(weak_from_this().lock()))
    quorvant->dismissPopUpViewForItem(held);
}

void CubbyholeItem::releasePopUpView() {
  hidePopUpView();
  if (privatePopUpView_) privatePopUpView_->removeFromSuperview();
  // With the view dropped, the next show builds one again through generatePopUpView.
  privatePopUpView_.reset();
}

void CubbyholeItem::cancelPopUpViewAutoExpirationTimer() {
  if (popUpExpirationTimer_) popUpExpirationTimer_ = popUpExpirationTimer_->done();
}


namespace {

// A payload's content: its type and bytes.
std::uint64_t previewKey(const Cubby& cubby) {
  const auto& data = cubby.data();
  // Missing data hashes as an empty byte range.
  const std::string_view bytes =
      data ? std::string_view(reinterpret_cast<const char*>(data->data()), data->size())
           : std::string_view();
  std::uint64_t key = std::hash<std::string_view>{}(bytes);
  const std::uint64_t type = std::hash<std::string>{}(cubby.type().value_or(std::string()));
  // Mixing in the type's hash gives equal bytes under different types different keys.
  // preparePreview also compares byte counts before reusing a kept entry.
  return key ^ (type + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2));
}

// Each decoding thread holds a whole decoded picture for a moment: more
// threads would pass the preview's memory budget. A preparation in the
// background has the time to decode on one, at half the memory.
constexpr std::size_t kPreviewDecodingThreads = 2;
constexpr std::size_t kPreparationDecodingThreads = 1;
// Pictures at their own size kept while a build learns every size; past
// this the rest are made again once the size shown is known.
constexpr std::size_t kPreviewFullPictureBudget = 16u << 20;

// Counts every picture drawn by any build on any thread, hence atomic; previewPicturesMade reads
// it.
std::atomic<std::size_t> picturesMade{0};

}  // namespace

CubbyholeItem::PreparedPreview CubbyholeItem::preparePreview(const Contents& list,
                                                             PreviewPictures kept,
                                                             std::size_t decodingThreads) {
  struct Picture {
    std::shared_ptr<Cubby> cubby;
    std::uint64_t key = 0;
    std::size_t bytes = 0;
    bool made = false;
    platform::Size size;
    // At its own size, when this build made it and the budget held it.
    std::shared_ptr<platform::Image> image;
    // Else a smaller copy made with it, when that is surely large enough.
    std::shared_ptr<platform::Image> copy;
  };
  std::vector<Picture> pictures;  // oldest first
  // Null cubbies are dropped, and bytes is 0 for a cubby without data.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it) pictures.push_back({*it, previewKey(**it), (*it)->data() ? (*it)->data()->size() : 0});

  // Makes each picture at its own size and hands it to `use`; pictures are
  // decoded on a few threads, the rest drawn here.
  using Use = std::function<void(Picture&, std::shared_ptr<platform::Image>)>;
  // use may run on several threads at once, so whatever it touches must be guarded, as the
  // measuring callback does with knownMutex and the atomic budget.
  auto make = [decodingThreads](const std::vector<Picture*>& wanted, const Use& use) {
    auto one = [&](Picture& p) {
      ++picturesMade;
      use(p, p.cubby->popUpViewImageWithMaximumSize(kPreviewPictureSize, kPreviewTextLength,
                                                     platform::Color::white()));
    };
    std::vector<Picture*> decoded;
    for (Picture* p : wanted) {
      // Only images go to the decoding threads; everything else is drawn on the calling thread
      // first.
      if (p->cubby->isImage())
        decoded.push_back(p);
      else
        one(*p);
    }
    std::atomic<std::size_t> next{0};
    auto decode = [&] {
      // Each thread takes the next unclaimed index from the shared counter until it passes the
      // end, so no picture is drawn twice.
      for (std::size_t i = next++; i < decoded.size(); i = next++) one(*decoded[i]);
    };
    std::vector<std::thread> threads;
    // t starts at 1 because the calling thread decodes too: two threads and five images start one
    // extra thread, and one image starts none.
    for (std::size_t t = 1; t < std::min(decodingThreads, decoded.size()); ++t)
      threads.emplace_back(decode);
    decode();
    for (auto& thread : threads) thread.join();
  };
  // At four bytes per pixel, a 1000×800 picture costs 3,200,000 bytes of budget.
  auto pixelCost = [](const platform::Image& image) {
    return static_cast<std::size_t>(image.pixelsWide()) *
           static_cast<std::size_t>(image.pixelsHigh()) * 4;
  };

  // The sizes: kept ones, else from the picture made now.
  std::vector<Picture*> unknown;
  for (auto& p : pictures) {
    auto found = kept.find(p.key);
    // A kept entry is reused only when its byte count also matches; otherwise the picture is drawn
    // and measured again.
    if (found != kept.end() && found->second.bytes == p.bytes) {
      p.size = found->second.natural;
      p.made = true;
    } else {
      unknown.push_back(&p);
    }
  }
  std::atomic<std::size_t> budget{kPreviewFullPictureBudget};
  // The heights known so far bound the stack's from below, so past the
  // budget a picture keeps a copy no smaller than twice its size shown.
  std::mutex knownMutex;
  double known = 0;
  make(unknown, [&](Picture& p, std::shared_ptr<platform::Image> image) {
    if (!image) return;
    p.made = true;
    p.size = image->size();
    double lowest;
    {
      std::lock_guard lock(knownMutex);
      known += p.size.height;
      // One is taken off per picture because the total below is truncated after each height, so
      // this value stays a lower bound on that total.
      lowest = known - static_cast<double>(pictures.size());
    }
    const std::size_t cost = pixelCost(*image);
    std::size_t left = budget.load();
    // The loop reserves cost only while enough remains, and retries with the fresh value when
    // another thread changed it. With 3 MB left and a cost of 3.2 MB, nothing is reserved.
    while (left >= cost && !budget.compare_exchange_weak(left, left - cost)) {
    }
    if (left >= cost) {
      p.image = std::move(image);
      return;
    }
    // The shown height is at most the own height times kPreviewMaximumHeight over lowest, so this
    // copy is at least 2.5 times the shown height. With lowest at ten times kPreviewMaximumHeight,
    // factor is 0.25, and a picture 2000 high keeps a copy 500 high. At 0.5 or more, no copy is
    // made.
    const double factor = lowest > 0 ? 2.5 * kPreviewMaximumHeight / lowest : 1;
    if (factor < 0.5)
      p.copy = image->scaledToSize({std::max(1.0, std::ceil(p.size.width * factor)),
                                    std::max(1.0, std::ceil(p.size.height * factor))});
  });
  // Only newly measured pictures update kept, and their copy may be null.
  for (Picture* p : unknown)
    if (p->made) kept[p->key] = {p->bytes, p->size, std::move(p->copy)};
  // Payloads that gave no picture are left out of the stack.
  std::erase_if(pictures, [](const Picture& p) { return !p.made; });
  if (pictures.empty()) return {};

  double total = 0;
  // Truncating at each step matches the sum in generatePopUpView: heights 10.6 and 10.6 give 10,
  // then 20.
  for (const auto& p : pictures) total = std::trunc(total + p.size.height);
  const bool shrunk = total > kPreviewMaximumHeight;
  if (shrunk) {
    // Every size is scaled by the same float factor, so the stack's height comes to about
    // kPreviewMaximumHeight.
    const float factor = static_cast<float>(kPreviewMaximumHeight) / static_cast<float>(total);
    for (auto& p : pictures)
      p.size = {static_cast<double>(static_cast<float>(p.size.width) * factor),
                static_cast<double>(static_cast<float>(p.size.height) * factor)};
  }
  // Each picture is shown from its own-size picture when this build made
  // it. A copy of up to twice the size shown (at least a pixel) is kept, so
  // later builds shrink that and make a picture again only when the stack
  // lost so much that it is shown larger.
  auto pixelsOf = [&](const Picture& p) {
    // Only a shrunk picture is held to at least one pixel per side.
    return shrunk ? platform::Size{std::max(p.size.width, 1.0), std::max(p.size.height, 1.0)}
                  : p.size;
  };
  auto roomOf = [&](const Picture& p, platform::Size own) {
    const platform::Size shown = pixelsOf(p);
    // Room is at least the shown size and at most twice it, capped by the own size: shown 100×50
    // and own 400×300 give 200×100.
    return platform::Size{std::max(shown.width, std::min(own.width, 2 * shown.width)),
                          std::max(shown.height, std::min(own.height, 2 * shown.height))};
  };
  auto fits = [](const std::shared_ptr<platform::Image>& image, platform::Size wanted) {
    return image && image->size().width >= wanted.width && image->size().height >= wanted.height;
  };
  auto scaled = [](const std::shared_ptr<platform::Image>& image, platform::Size size) {
    return image->size() == size ? image : image->scaledToSize(size);
  };
  struct Made {
    std::shared_ptr<platform::Image> shown, kept;
  };
  std::vector<Made> made(pictures.size());
  auto fromOwn = [&](Picture& p, const std::shared_ptr<platform::Image>& own) {
    // The picture's index is its offset in pictures, which no longer changes from here on.
    Made& m = made[static_cast<std::size_t>(&p - pictures.data())];
    m.shown = scaled(own, pixelsOf(p));
    m.kept = scaled(own, roomOf(p, own->size()));
  };
  std::vector<Picture*> again;
  // A picture drawn at its own size in this build gives both images from that picture. One whose
  // kept copy is at least the shown size needs nothing new, and the rest are drawn again below.
  // Each own-size picture is freed once used.
  for (auto& p : pictures) {
    if (p.image)
      fromOwn(p, p.image);
    else if (!fits(kept[p.key].image, pixelsOf(p)))
      again.push_back(&p);
    p.image.reset();
  }
  make(again, [&](Picture& p, std::shared_ptr<platform::Image> image) {
    if (image) fromOwn(p, image);
  });
  std::unordered_map<std::uint64_t, PreviewPicture> held;  // only what is held now
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    // kept[p.key] inserts an empty entry when none exists.
    PreviewPicture entry = kept[p.key];
    if (made[i].kept) {
      entry.image = made[i].kept;
      entry.shown = made[i].shown;
    } else if (entry.image) {
      // A cached shown image is reused only while its size still matches.
      if (!entry.shown || entry.shown->size() != pixelsOf(p))
        entry.shown = scaled(entry.image, pixelsOf(p));
      made[i].shown = entry.shown;
      const platform::Size room = roomOf(p, entry.natural);
      // A kept image is shrunk to its room only when it is more than twice that room on either
      // side, so small changes do not rescale it on every build.
      if (entry.image->size().width > 2 * room.width || entry.image->size().height > 2 * room.height)
        entry.image = scaled(entry.image, room);
    }
    // Only current payloads enter held, so entries for payloads no longer present drop out of the
    // returned cache.
    held[p.key] = entry;
  }
  PreparedPreview prepared{std::move(held), {}};
  // The stack pairs each size with its shown image, oldest first.
  for (std::size_t i = 0; i < pictures.size(); ++i)
    prepared.stack.emplace_back(pictures[i].size, made[i].shown);
  return prepared;
}

std::size_t CubbyholeItem::previewPicturesMade() {
  return picturesMade.load();
}

// Shared between the main thread and the background build: the worker fills result under mutex and
// sets finished, and the main thread waits on done.
struct CubbyholeItem::PreviewPreparation {
  std::uint64_t generation = 0;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  PreparedPreview result;
};

void CubbyholeItem::preparePreviewLater() {
  // Requests made before the queued start runs collapse into one.
  if (preparationQueued_) return;
  preparationQueued_ = true;
  std::weak_ptr<CubbyholeItem> weak = self();
  platform::dispatchMainAsync([weak] {
    if (auto item = weak.lock()) item->startPreviewPreparation();
  });
}

void CubbyholeItem::startPreviewPreparation() {
  preparationQueued_ = false;
  // Only one build runs at a time. A request during a build sets preparationAgain_, so another
  // build is queued when this one is adopted.
  if (preparation_) {
    preparationAgain_ = true;
    return;
  }
  if (contentCount_ == 0) return;
  loadContents();
  auto job = std::make_shared<PreviewPreparation>();
  // The generation taken here tells adoption whether the contents changed during the build.
  job->generation = contentsGeneration_;
  preparation_ = job;
  std::weak_ptr<CubbyholeItem> weak = self();
  // The worker builds from copies of the contents and the picture cache, using one decoding
  // thread.
  platform::dispatchGlobalAsync([weak, job, list = *contents_, kept = previewPictures_] {
    PreparedPreview result = preparePreview(list, kept, kPreparationDecodingThreads);
    {
      std::lock_guard lock(job->mutex);
      job->result = std::move(result);
      job->finished = true;
    }
    job->done.notify_all();
    // Adoption happens on the main thread, and only while the item still exists.
    platform::dispatchMainAsync([weak, job] {
      if (auto item = weak.lock()) item->adoptPreviewPreparation(job);
    });
  });
}

void CubbyholeItem::adoptPreviewPreparation(std::shared_ptr<PreviewPreparation> job) {
  // Only the current job is adopted; a stale or null one is ignored.
  if (!job || job != preparation_) return;
  preparation_.reset();
  PreviewPictures pictures;
  {
    std::unique_lock lock(job->mutex);
    // When called from generatePopUpView before the worker finishes, this blocks the main thread
    // until the worker is done.
    job->done.wait(lock, [&] { return job->finished; });
    pictures = std::move(job->result.pictures);
    // The stack is taken only if the contents did not change. Otherwise the new pictures are
    // merged into the cache, and the older stack stays.
    if (job->generation == contentsGeneration_) {
      previewStack_ = PreparedPreview{{}, std::move(job->result.stack)};
      previewStackGeneration_ = job->generation;
    }
    job->result.stack.clear();
  }
  if (job->generation == contentsGeneration_)
    previewPictures_ = std::move(pictures);
  else
    for (auto& [key, picture] : pictures) previewPictures_.insert_or_assign(key, std::move(picture));
  if (preparationAgain_) {
    preparationAgain_ = false;
    preparePreviewLater();
  }
}

std::shared_ptr<platform::View> CubbyholeItem::generatePopUpView() {
  // A preparation under way is waited for rather than done twice.
  adoptPreviewPreparation(preparation_);
  // With no stack, or one built for older contents, a build runs now on the main thread with
  // kPreviewDecodingThreads.
  if (!previewStack_ || previewStackGeneration_ != contentsGeneration_) {
    loadContents();
    PreparedPreview prepared =
        preparePreview(*contents_, std::move(previewPictures_), kPreviewDecodingThreads);
    previewPictures_ = std::move(prepared.pictures);
    previewStack_ = PreparedPreview{{}, std::move(prepared.stack)};
    previewStackGeneration_ = contentsGeneration_;
  }
  const auto& stack = previewStack_->stack;
  if (stack.empty()) return nullptr;
  double total = 0;
  double width = 0;
  for (const auto& [size, picture] : stack) {
    // Heights are summed with the same truncation as in preparePreview, so the view's height
    // matches what was laid out.
    total = std::trunc(total + size.height);
    width = std::max(width, std::trunc(size.width));
  }
  auto view = std::make_shared<PreviewStackView>(platform::Rect(0, 0, width, total));
  double y = 0;
  for (const auto& [size, picture] : stack) {
    view->addPicture(picture, platform::Rect(0, y, size.width, size.height));
    // Each picture starts where the previous one ended, truncated the same way.
    y = std::trunc(y + size.height);
  }
  return view;
}
