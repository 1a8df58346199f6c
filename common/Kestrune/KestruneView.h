#pragma once
// The control in which the user records a hot key: a button-like field that
// shows the shortcut, records the next acceptable key combination when
// clicked, refuses combinations that are not allowed or already in use, and
// clears the shortcut with the strip at its right end. One view records at a
// time. Bound to a hot key identifier (setAssociatedUserDefaultsKey), it
// shows the stored shortcut and stores each one it records.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneDefaultsObserver.h"
#include "platform/ButtonCell.h"
#include "platform/View.h"

// What the two tool-tip rectangles are added with.
inline constexpr std::intptr_t kUserDataShortcut = 1;
inline constexpr std::intptr_t kUserDataHint = 2;

class KestruneView : public platform::View,
                     public KestruneShortcutValueHolder,
                     public platform::ToolTipOwner {
 public:
  // Widths of the clear strip for the appearances 0 (default), 1 (textured)
  // and 2 (rounded).
  static constexpr double kHintWidthDefault = 23;
  static constexpr double kHintWidthTextured = 25;
  static constexpr double kHintWidthRounded = 26;

  // Made through initWithFrame (the view needs its own shared pointer).
  explicit KestruneView(platform::Rect frame);
  static std::shared_ptr<KestruneView> initWithFrame(platform::Rect frame);
  ~KestruneView() override;

  std::optional<Kestrune> shortcutValue() const override { return shortcutValue_; }
  void setShortcutValue(const std::optional<Kestrune>& value) override;
  const std::string& shortcutPlaceholder() const { return shortcutPlaceholder_; }
  void setShortcutPlaceholder(const std::string& placeholder);
  // Called with the view after every setShortcutValue.
  using ShortcutValueChange = std::function<void(KestruneView& view)>;
  void setShortcutValueChange(ShortcutValueChange change) {
    shortcutValueChange_ = std::move(change);
  }

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isHinting() const { return hinting_; }
  void setHinting(bool hinting);
  bool isRecording() const { return recording_; }
  void setRecording(bool recording);
  bool previewMode() const { return previewMode_; }
  void setPreviewMode(bool previewMode);
  int appearance() const { return appearance_; }
  void setAppearance(int appearance);

  // The identifier this view is bound to; empty when unbound.
  std::string associatedUserDefaultsKey() const;
  // Binds the view to the identifier (empty: unbinds), giving back the
  // shortcut the view had before any earlier binding.
  void setAssociatedUserDefaultsKey(const std::string& key);

  // The clear strip at the right end and the rest of the bounds.
  void getShortcutRect(platform::Rect* shortcutRect, platform::Rect* hintRect) const;
  // A point in window coordinates.
  bool locationInShortcutRect(platform::Point location) const;
  bool locationInHintRect(platform::Point location) const;
  // The title the shortcut area shows now (the clear glyph aside).
  std::string shortcutTitle() const;

  // The cell with which every part is drawn.
  const platform::ButtonCell& shortcutCell() const { return shortcutCell_; }
  void drawInRect(platform::GraphicsContext& context, platform::Rect rect, const std::string& title,
                  int alignment, int state);

  bool isFlipped() const override { return true; }
  void drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) override;
  void mouseDown(const platform::Event& event) override;
  void mouseEntered(const platform::Event& event) override;
  void mouseExited(const platform::Event& event) override;
  void updateTrackingAreas() override;
  std::string viewStringForToolTip(platform::View& view, long tag, platform::Point point,
                                   std::intptr_t userData) override;

  // Switch the one key monitor and window observer that all recorder views
  // share; asking for the current state does nothing.
  static void activateEventMonitoring(bool on);
  static void activateResignObserver(bool on);
  // The view recording now, if any.
  static std::shared_ptr<KestruneView> currentRecorder();

 private:
  double hintWidth() const;
  void resetShortcutCellStyle();
  void resetToolTips();
  // The key monitor's look at a key-down or flags-changed event; none
  // swallows it.
  std::optional<platform::Event> handleRecordingEvent(const platform::Event& event);

  platform::ButtonCell shortcutCell_;
  long shortcutToolTipTag_ = 0;
  long hintToolTipTag_ = 0;
  std::shared_ptr<platform::TrackingArea> hintArea_;
  bool enabled_ = true;
  bool hinting_ = false;
  bool recording_ = false;
  bool previewMode_ = false;
  int appearance_ = 0;
  std::optional<Kestrune> shortcutValue_;
  std::string shortcutPlaceholder_;
  ShortcutValueChange shortcutValueChange_;
  std::unique_ptr<KestruneDefaultsObserver> defaultsObserver_;
};

// Never takes clicks: used in preview mode to draw a shortcut into a picture.
class KestruneViewNonSelectable : public KestruneView {
 public:
  explicit KestruneViewNonSelectable(platform::Rect frame) : KestruneView(frame) {}
  static std::shared_ptr<KestruneViewNonSelectable> initWithFrame(platform::Rect frame);
  std::shared_ptr<platform::View> hitTest(platform::Point) override { return nullptr; }
};
