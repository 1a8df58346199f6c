// The Decorate submenu of an item's configure menu (badge and tint grids and
// the custom label entry), its actions, and the removal entry's action.
#include "Item/ItemDecorationMenu.h"

#include <utility>

#include "DecorationManager/DecorationManager.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/GridView.h"
#include "TabRow/TabRow.h"
#include "Views/RoundedRectangleView.h"
#include "maker-common/Threads.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/GraphicsContext.h"
#include "platform/ImageView.h"
#include "platform/TextField.h"
#include "platform/Window.h"

namespace {

// One Decorate submenu is open at a time; these point at the latest one
// until its tracking finishes.
std::weak_ptr<platform::Menu> s_decorationMenu;
std::weak_ptr<platform::MenuItem> s_badgesMenuItem;
std::weak_ptr<platform::MenuItem> s_tintMenuItem;
std::weak_ptr<GridView> s_badgesGridView;
std::weak_ptr<GridView> s_tintsGridView;

// This is a function-local static, so the override exists on first use. While it is empty,
// decorationBadgeNames lists the bundle's images.
std::optional<std::vector<std::string>>& badgeNamesOverride() {
  static std::optional<std::vector<std::string>> names;
  return names;
}

// kGridColumns is a double, so cellCount / kGridColumns in makeGrid divides in floating point
// before the cast: 12 cells give 2.0, which becomes 2 rows.
constexpr double kGridColumns = 6;
// These are the delays passed to executeBlockOnMainThread in itemWasSelected. In increasing order
// they show the highlight again, hide it, and then close the menu.
constexpr double kFlashShow = 0.1;
constexpr double kFlashHide = 0.2;
constexpr double kMenuClose = 0.3;

// Each call makes a fresh view, so the badge grid and the tint grid each get their own highlight
// in setContentItems.
std::shared_ptr<RoundedRectangleView> makeHighlightView() {
  auto view = std::make_shared<RoundedRectangleView>(platform::Rect(0, 0, 40, 40));
  view->setCornerRadius(10);
  view->setBackgroundColor(platform::Color{198 / 255.0, 220 / 255.0, 235 / 255.0, 0.5});
  view->setAlphaValue(1.0);
  view->setRenderBackground(true);
  view->setRenderBorder(true);
  view->setBorderWidth(3);
  view->setBorderColor(platform::Color{5 / 255.0, 177.7 / 255.0, 249 / 255.0, 1.0});
  return view;
}

std::shared_ptr<GridView> makeGrid(platform::Size size, platform::Point highlightOffset,
                                   std::size_t cellCount) {
  GridViewGeometry geometry;
  geometry.rowCount = static_cast<std::int64_t>(cellCount / kGridColumns);
  geometry.columnCount = static_cast<std::int64_t>(kGridColumns);
  geometry.leftMargin = 15;
  geometry.topMargin = 15;
  geometry.highlightViewOffset = highlightOffset;
  return std::make_shared<GridView>(platform::Rect(0, 0, size.width, size.height), geometry);
}

std::shared_ptr<GridViewItem> imageCell(const std::string& imageName, const std::string& info) {
  auto view = std::make_shared<platform::ImageView>(platform::Bundle::main().imageNamed(imageName));
  // A badge that cannot be loaded leaves an empty cell that can still be chosen.
  view->setFrame(platform::Rect(0, 0, 30, 30));
  auto cell = std::make_shared<GridViewItem>();
  cell->setView(view);
  cell->setUserInfo(info);
  return cell;
}

std::shared_ptr<platform::MenuItem> headerEntry(const std::string& title,
                                                const std::weak_ptr<Item>& item) {
  // The action holds the item weakly, so choosing an entry after its item is gone does nothing.
  auto entry =
      platform::MenuItem::make(title, [item](const std::shared_ptr<platform::MenuItem>& s) {
        if (auto target = item.lock()) target->decorate(s);
      });
  entry->setTarget(item);
  // Headers are disabled so they cannot be chosen. With autoenabling off in getDecorationMenu, the
  // state stays as it is set here. gridEntry turns the same kind of entry back on to host a grid.
  entry->setEnabled(false);
  return entry;
}

std::shared_ptr<platform::MenuItem> gridEntry(const std::shared_ptr<GridView>& grid,
                                              const std::weak_ptr<Item>& item) {
  auto entry = headerEntry("Decorate", item);
  entry->setEnabled(true);
  entry->setView(grid);
  // The entry holds the grid as its view and the grid is told which entry owns it, so each can
  // reach the other.
  grid->setOwningMenuItem(entry);
  return entry;
}

std::shared_ptr<platform::TextField> headerLabel(const std::string& text) {
  auto label = std::make_shared<platform::TextField>(platform::Rect(0, 0, 282, 16));
  label->setStringValue(text);
  label->setAlignment(platform::kTextAlignmentCenter);
  label->setTextColor(platform::Color{0.5, 0.5, 0.5, 1});
  label->setBezeled(false);
  label->setEditable(false);
  label->setDrawsBackground(false);
  label->setBackgroundColor(platform::Color::clear());
  return label;
}

// This gives nullopt with no controller, no decoration manager, no label or an empty label, so an
// empty stored label reads as no label everywhere.
std::optional<std::string> currentLabel(const Item& item) {
  auto decorations = quorvant ? quorvant->decorationManager() : nullptr;
  if (!decorations) return std::nullopt;
  auto label = decorations->labelForItem(item);
  if (!label || label->empty()) return std::nullopt;
  return label;
}

// Each change is both announced to the controller and queued for saving; with no controller,
// neither happens.
void noteDecorationChanged(const std::shared_ptr<Item>& item) {
  if (!quorvant) return;
  quorvant->itemDecorationChanged(item);
  quorvant->saveStateCoallesced();
}

}  // namespace

std::vector<std::string> decorationBadgeNames() {
  // A test override replaces the bundle listing completely, even when its list is empty.
  if (badgeNamesOverride()) return *badgeNamesOverride();
  std::vector<std::string> names;
  for (const auto& name : platform::Bundle::main().imageNamesOfType("png"))
    if (name.rfind("Badge", 0) == 0) names.push_back(name);
  return names;
}

void setDecorationBadgeNamesForTesting(std::optional<std::vector<std::string>> names) {
  badgeNamesOverride() = std::move(names);
}

std::shared_ptr<platform::Menu> Item::getDecorationMenu() {
  std::weak_ptr<Item> self = weak_from_this();
  // The item itself is the delegate of both grids, so a choice in either grid arrives in
  // itemWasSelected.
  auto delegate = std::static_pointer_cast<GridViewDelegate>(shared_from_this());
  auto menu = platform::Menu::make("Decorate");
  menu->setAutoenablesItems(false);

  auto badgesHeader = headerEntry("Badge", self);
  menu->addItem(badgesHeader);
  // The header is kept weakly so menuTrackingWillBegin can swap its title for a grey label once
  // tracking starts.
  s_badgesMenuItem = badgesHeader;

  const auto badges = decorationBadgeNames();
  auto badgeGrid = makeGrid(platform::Size{280, 390}, platform::Point{-5, -5}, badges.size());
  badgeGrid->setDelegate(delegate);
  std::vector<std::shared_ptr<GridViewItem>> badgeCells;
  // The badge's name is both the image and the userInfo, so a choice hands setBadgeName the image
  // name.
  for (const auto& name : badges) badgeCells.push_back(imageCell(name, name));
  badgeGrid->setContentItems(badgeCells, makeHighlightView());
  menu->addItem(gridEntry(badgeGrid, self));
  // itemWasSelected tells the two grids apart by comparing addresses with this pointer and
  // s_tintsGridView.
  s_badgesGridView = badgeGrid;

  menu->addItem(platform::MenuItem::separatorItem());

  auto tintHeader = headerEntry("Tints", self);
  menu->addItem(tintHeader);
  s_tintMenuItem = tintHeader;

  // Without a decoration manager, the tint grid holds only the no-badge cell added below.
  auto decorations = quorvant ? quorvant->decorationManager() : nullptr;
  std::vector<std::shared_ptr<GridViewItem>> tintCells;
  if (decorations) {
    for (const auto& [name, color] : decorations->tints()) {
      auto swatch = std::make_shared<RoundedRectangleView>(platform::Rect(0, 0, 28, 28));
      swatch->setCornerRadius(5);
      // The swatch is drawn at alpha 0.8 whatever the tint's own alpha is.
      swatch->setBackgroundColor(platform::Color{color.red, color.green, color.blue, 0.8});
      swatch->setAlphaValue(1.0);
      swatch->setRenderBackground(true);
      swatch->setRenderBorder(false);
      swatch->setBorderWidth(3);
      swatch->setBorderColor(platform::Color::white());
      auto cell = std::make_shared<GridViewItem>();
      cell->setView(swatch);
      cell->setUserInfo(name);
      tintCells.push_back(cell);
    }
  }
  // This cell always comes last and carries kNoBadgeName, which goes to setTintName when the cell
  // is chosen.
  tintCells.push_back(imageCell("BadgeZNone", kNoBadgeName));
  auto tintGrid = makeGrid(platform::Size{280, 50}, platform::Point{-6, -6}, badges.size());
  tintGrid->setDelegate(delegate);
  tintGrid->setContentItems(tintCells, makeHighlightView());
  menu->addItem(gridEntry(tintGrid, self));
  s_tintsGridView = tintGrid;

  // The label entry, after its separator, appears only when labelDecorationStyle is nonzero.
  if (labelDecorationStyle() != 0) {
    menu->addItem(platform::MenuItem::separatorItem());
    auto label = currentLabel(*this);
    // The label is text, never a format.
    const std::string title =
        label ? "Change \"" + *label + "\" Label..." : std::string("Set Custom Label...");
    auto entry =
        platform::MenuItem::make(title, [self](const std::shared_ptr<platform::MenuItem>& s) {
          if (auto item = self.lock()) item->setCustomLabel(s);
        });
    entry->setTarget(self);
    entry->setEnabled(true);
    menu->addItem(entry);
  }
  // The menu is stored last, so the delayed close in itemWasSelected cancels tracking of this
  // menu.
  s_decorationMenu = menu;
  return menu;
}

void Item::menuTrackingWillBegin(const std::shared_ptr<platform::Menu>&) {
  // When tracking starts, each stored header is given a centred grey label view as its title:
  // "Badge" and "Tint".
  if (auto header = s_badgesMenuItem.lock()) header->setView(headerLabel("Badge"));
  if (auto header = s_tintMenuItem.lock()) header->setView(headerLabel("Tint"));
}

void Item::menuTrackingDidFinish(const std::shared_ptr<platform::Menu>&) {
  // All five pointers are cleared. A selection that arrives afterwards matches neither grid, so no
  // badge or tint is set, though the change is still announced and saved.
  s_decorationMenu.reset();
  s_badgesMenuItem.reset();
  s_tintMenuItem.reset();
  s_badgesGridView.reset();
  s_tintsGridView.reset();
}

void Item::itemWasSelected(const std::shared_ptr<GridViewItem>&, GridView& grid) {
  auto decorations = quorvant ? quorvant->decorationManager() : nullptr;
  auto highlighted = grid.highlightedItem();
  // any_cast on a pointer gives null instead of throwing when userInfo holds no string. With no
  // highlighted cell or no string, nothing is set.
  const auto* name = highlighted ? std::any_cast<std::string>(&highlighted->userInfo()) : nullptr;
  if (decorations && name) {
    if (&grid == s_badgesGridView.lock().get())
      decorations->setBadgeName(*name, *this);
    else if (&grid == s_tintsGridView.lock().get())
      decorations->setTintName(*name, *this);
  }
  // The change is announced and saved even when nothing was set above.
  noteDecorationChanged(shared_from_this());

  // The highlight is held weakly, so if the grid goes away before the delayed blocks run, they do
  // nothing.
  std::weak_ptr<platform::View> highlight = grid.highlightView();
  if (auto view = highlight.lock()) view->setHidden(true);
  executeBlockOnMainThread(
      [highlight] {
        if (auto view = highlight.lock()) view->setHidden(false);
      },
      kFlashShow);
  executeBlockOnMainThread(
      [highlight] {
        if (auto view = highlight.lock()) view->setHidden(true);
      },
      kFlashHide);
  executeBlockOnMainThread(
      [] {
        if (auto menu = s_decorationMenu.lock()) menu->cancelTracking();
      },
      kMenuClose);
}

void Item::setCustomLabel(const std::shared_ptr<platform::MenuItem>&) {
  // A strong reference keeps the item alive through the modal alert and the final
  // noteDecorationChanged.
  auto self = shared_from_this();
  // beginUserInteraction and endUserInteraction bracket the modal alert, whatever button is
  // pressed.
  if (quorvant) quorvant->beginUserInteraction();
  const std::string label = currentLabel(*this).value_or("");

  auto alert = platform::Alert::make();
  alert->setAlertStyle(platform::AlertStyle::Informational);
  alert->setIcon(platform::Bundle::main().imageNamed("QuorvantLogo.png"));
  alert->setMessageText("Custom Label");
  alert->setInformativeText("Please enter the custom label for this Item:");
  auto field = std::make_shared<platform::TextField>(platform::Rect(0, 0, 240, 22));
  field->setStringValue(label);
  alert->setAccessoryView(field);
  const long ok = alert->addButtonWithTitle("OK");
  alert->addButtonWithTitle("Cancel");
  // The Remove button is added only when a label is already set. A value of 0 marks it as absent,
  // which is why the check below also needs remove != 0.
  const long remove = label.empty() ? 0 : alert->addButtonWithTitle("Remove Label");
  std::weak_ptr<platform::TextField> weakField = field;
  // This is scheduled before runModal, so after 0.01 the field is inside the alert's window and
  // takes keyboard focus. If the field or window is gone, nothing happens.
  executeBlockOnMainThread(
      [weakField] {
        auto field = weakField.lock();
        auto window = field ? field->window() : nullptr;
        if (window) window->makeFirstResponder(field);
      },
      0.01);

  const long answer = alert->runModal();
  auto decorations = quorvant ? quorvant->decorationManager() : nullptr;
  // OK stores the field's text as it is; an empty text is stored too, and currentLabel then
  // reports it as no label. Cancel changes nothing, though the change is still announced.
  if (decorations && answer == ok) {
    decorations->setLabelForItem(field->stringValue(), *this);
  } else if (decorations && remove != 0 && answer == remove) {
    decorations->setLabelForItem(std::nullopt, *this);
  }
  if (quorvant) quorvant->endUserInteraction();
  noteDecorationChanged(self);
}

void Item::removeItemFromTabRowSelected(const std::shared_ptr<platform::MenuItem>&) {
  // Nothing happens when the item is not in a tab row.
  if (auto row = tabRow()) row->removeItemFromTabRow(shared_from_this(), true);
}
