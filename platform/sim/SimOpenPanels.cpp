/*
 * Runs the simulated desktop's open panel as a modal window and settles it from the user's acts.
 * runModal builds the window and its drawing view, pushes a Running record onto running_ (the back
 * is the innermost panel), installs a modal input handler with SimInput and takes any answers
 * already queued, and only then enters the application's modal loop. Escape, a click released on
 * Cancel, a queued "Cancel" answer, or an accepted chooseAndOpen all end in close. close records
 * the event once and stops the modal run when this panel's window is the modal one. After the
 * loop, runModal removes the handler, hides the window, drops the record and gives the key back to
 * the window that held it.
 */
#include "platform/sim/SimOpenPanels.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "platform/Application.h"
#include "platform/Drawing.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWorkspace.h"

namespace platform::sim {

namespace {

// Panel geometry in points, y down from the panel's top. runModal places the buttons from these
// values: Open starts at x 560 - 20 - 82 = 458 and Cancel at 458 - 12 - 82 = 364, both at y 380 -
// 18 - 21 = 341.
constexpr double kWidth = 560;
constexpr double kHeight = 380;
constexpr double kMargin = 20;
constexpr double kListTop = 66;
constexpr double kRowHeight = 20;
// At most 11 entries are listed; entriesOf stops there, and the drawing names the rest in the last
// row.
constexpr std::size_t kListedRows = 11;
constexpr double kButtonWidth = 82;
constexpr double kButtonHeight = 21;
// Indices into Running::buttonFrames and into the view's button list, in the order runModal builds
// them.
constexpr std::size_t kOpenButton = 0;
constexpr std::size_t kCancelButton = 1;

// Compares byte by byte with case folded; strings of different length never match.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string lowercase(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What the panel offers, in words: "Choose a file or folder of type "app"".
std::string choiceText(const OpenPanel& panel) {
  const bool files = panel.canChooseFiles(), folders = panel.canChooseDirectories();
  const bool several = panel.allowsMultipleSelection();
  std::string what;
  if (files && folders)
    what = several ? "files and folders" : "a file or folder";
  else if (folders)
    what = several ? "folders" : "a folder";
  else if (files)
    what = several ? "files" : "a file";
  else
    return "Nothing can be chosen";
  std::string text = "Choose " + what;
  // Example: with files only, one at a time, and allowed types {"app"}, this gives `Choose a file
  // of type "app"`. An empty type list gives `of type (none)`. Types are named only when files can
  // be chosen.
  if (files && panel.allowedFileTypes()) {
    std::string types;
    for (const auto& t : *panel.allowedFileTypes())
      types += (types.empty() ? "" : ", ") + std::string("\"") + t + "\"";
    text += " of type " + (types.empty() ? std::string("(none)") : types);
  }
  return text;
}

struct Entry {
  std::string name;
  bool folder = false;
  bool choosable = false;
};

// The start folder's visible entries, sorted without case; the desktop's
// installed bundles count as entries of their folders.
std::vector<Entry> entriesOf(const std::string& folder, const OpenPanel& panel,
                             std::size_t& total) {
  // The set drops a bundle name that the folder listing already produced.
  std::set<std::string> names;
  std::error_code ec;
  // Any error while opening or stepping through the folder ends the listing quietly, so an
  // unreadable folder still shows the installed bundles that live in it.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') names.insert(name);
  }
  for (const auto& app : SimWorkspace::shared().installedApplications()) {
    const std::filesystem::path bundle(app.bundlePath);
    if (bundle.parent_path() == std::filesystem::path(folder))
      names.insert(bundle.filename().string());
  }
  std::vector<std::string> sorted(names.begin(), names.end());
  // The set orders names with case, where "C" comes before "b", so they are sorted again by their
  // lowercase forms, which puts "b" before "C".
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& a, const std::string& b) { return lowercase(a) < lowercase(b); });
  // total counts every name, including those past the listed rows, for the "(and N more)" note.
  total = sorted.size();
  std::vector<Entry> entries;
  for (const auto& name : sorted) {
    if (entries.size() == kListedRows) break;
    const std::string path = (std::filesystem::path(folder) / name).string();
    Entry e;
    e.name = name;
    // Each listed entry asks the panel about that one path; an empty refusal means it is
    // choosable, and rows that are not choosable are drawn dimmed.
    e.folder = OpenPanel::isFolderToTheUser(path);
    e.choosable = panel.refusalForPaths({path}).empty();
    entries.push_back(std::move(e));
  }
  return entries;
}

class OpenPanelView : public View {
 public:
  // Everything shown is computed once here, so the listing does not follow later changes to the
  // folder or the panel. With no start folder, the home directory is shown.
  OpenPanelView(Rect frame, const OpenPanel& panel, std::vector<Rect> buttons)
      : View(frame), buttons_(std::move(buttons)) {
    choice_ = choiceText(panel);
    folder_ = panel.directoryPath().value_or(homeDirectory());
    entries_ = entriesOf(folder_, panel, total_);
  }
  bool isFlipped() const override { return true; }

  // The view is flipped, so every y below grows downward from the panel's top.
  void drawRect(GraphicsContext& context, Rect) override {
    drawDialogBox(context, bounds());

    const Color ink{0.1, 0.1, 0.1, 1};
    drawCentredText(context, "Open", Rect(0, 8, kWidth, 20), Font::boldSystemFontOfSize(13), ink);
    // The folder shown, as a path bar.
    context.addRoundedRect(Rect(kMargin, 36, kWidth - 2 * kMargin, 22), 5);
    context.setColor(Color::white());
    context.fillPath();
    drawFolderGlyph(context, Rect(kMargin + 8, 41, 16, 12));
    context.drawText(abbreviateWithTilde(folder_),
                     Rect(kMargin + 32, 39, kWidth - 2 * kMargin - 40, 18),
                     Font::systemFontOfSize(12), ink);

    // The folder's entries; those the panel does not take are dimmed.
    const Rect list(kMargin, kListTop, kWidth - 2 * kMargin, kRowHeight * kListedRows + 8);
    context.setColor(Color::white());
    context.fillRect(list);
    context.setColor({0, 0, 0, 0.2});
    context.strokeRect(list.insetBy(0.5, 0.5));
    const Font font = Font::systemFontOfSize(12);
    double y = list.minY() + 4;
    for (std::size_t i = 0; i < entries_.size(); ++i, y += kRowHeight) {
      const Entry& e = entries_[i];
      const Color color = e.choosable ? ink : Color{0.62, 0.62, 0.62, 1};
      const Rect glyph(list.minX() + 10, y + 3, 14, 14);
      if (e.folder) {
        drawFolderGlyph(context, Rect(glyph.minX(), glyph.minY() + 2, 16, 11));
      } else {
        // The outline is built once for the white fill and again for the stroke in the row's
        // colour.
        addPageOutline(context, glyph.insetBy(2, 0), 4);
        context.setColor(Color::white());
        context.fillPath();
        addPageOutline(context, glyph.insetBy(2, 0), 4);
        context.setColor(color);
        context.strokePath();
      }
      std::string name = e.name;
      // Only the last listed row carries the overflow note. With 15 names, 11 rows show and the
      // last reads "name   (and 4 more)".
      if (i + 1 == entries_.size() && total_ > entries_.size())
        name += "   (and " + std::to_string(total_ - entries_.size()) + " more)";
      context.drawText(name, Rect(list.minX() + 32, y + 2, list.width() - 40, kRowHeight), font,
                       color);
    }
    if (entries_.empty())
      drawCentredText(context, "This folder is empty", list, font, {0.55, 0.55, 0.55, 1});

    context.drawText(choice_, Rect(kMargin, list.maxY() + 10, kWidth - 2 * kMargin, 18),
                     Font::systemFontOfSize(11), {0.3, 0.3, 0.3, 1});

    const Font buttonFont = Font::systemFontOfSize(13);
    // Button 0 (Open) is drawn as the default button.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
      drawPushButton(context, buttons_[i], i == kOpenButton ? "Open" : "Cancel", buttonFont,
                     i == kOpenButton);
  }

 private:
  // Draws a tab 45% of r's width that rises 2 points above r, then the folder body.
  static void drawFolderGlyph(GraphicsContext& context, Rect r) {
    context.setColor({0.36, 0.62, 0.9, 1});
    context.addRoundedRect(Rect(r.minX(), r.minY() - 2, r.width() * 0.45, 4), 1);
    context.fillPath();
    context.addRoundedRect(r, 2);
    context.fillPath();
  }

  std::vector<Rect> buttons_;
  std::string choice_;
  std::string folder_;
  std::vector<Entry> entries_;
  std::size_t total_ = 0;
};

// Gives two renderings of the same list, joined by spaces: plain double quotes for the event's
// text and SimEvents::quote for its printable form.
std::string quotedPaths(const std::vector<std::string>& paths, bool forPrinting) {
  std::string text;
  for (const auto& p : paths)
    text += (text.empty() ? "" : " ") + (forPrinting ? SimEvents::quote(p) : "\"" + p + "\"");
  return text;
}

}  // namespace

SimOpenPanels& SimOpenPanels::shared() {
  static NeverDestroyed<SimOpenPanels> instance;
  return instance.get();
}

std::shared_ptr<OpenPanel> SimOpenPanels::runningPanel() const {
  // The OpenPanel is held only weakly, so this is null once the caller has released it.
  return running_.empty() ? nullptr : running_.back()->panel.lock();
}

std::shared_ptr<Window> SimOpenPanels::windowOfRunningPanel() const {
  return running_.empty() ? nullptr : running_.back()->window;
}

std::optional<Rect> SimOpenPanels::globalFrameOfButton(std::size_t index) const {
  // Button frames are y down inside the window while the window frame is global, so the button's
  // bottom is measured down from the window's top. For Open, b.maxY() is 362, so its global minY
  // is w.maxY() - 362.
  if (running_.empty() || index >= running_.back()->buttonFrames.size()) return std::nullopt;
  const Rect w = running_.back()->window->frame();
  const Rect b = running_.back()->buttonFrames[index];
  return Rect(w.minX() + b.minX(), w.maxY() - b.maxY(), b.width(), b.height());
}

std::string SimOpenPanels::chooseAndOpen(const std::vector<std::string>& paths) {
  if (running_.empty()) return "no open panel is open";
  auto& run = *running_.back();
  auto panel = run.panel.lock();
  // A panel that has expired, or one already answered, cannot take a choice.
  if (!panel || run.answer) return "no open panel is open";
  // A dialog run above the panel has the user's attention.
  if (Application::shared().modalWindow() != run.window) return "the open panel is not in front";
  // A refusal goes back to the caller and the panel stays up. Only an accepted choice is stored on
  // the panel before closing, so runModal's caller finds the paths.
  if (auto refusal = panel->refusalForPaths(paths); !refusal.empty()) return refusal;
  panel->setChosenPaths(paths);
  close(run, kOpenPanelOKButton, paths);
  return {};
}

void SimOpenPanels::close(Running& run, long code, const std::vector<std::string>& paths) {
  // Guards against a second close: the first answer wins and only it is recorded.
  if (run.answer) return;
  run.answer = code;
  if (code == kOpenPanelOKButton)
    SimEvents::shared().record("open panel closed", quotedPaths(paths, false),
                               quotedPaths(paths, true));
  else
    SimEvents::shared().record("open panel closed", "");
  auto& application = Application::shared();
  // A close that comes before runModalForWindow has started only sets answer, which runModal
  // checks before entering the loop.
  if (application.modalWindow() == run.window) application.stopModalWithCode(code);
}

void SimOpenPanels::takeQueuedAnswers(Running& run) {
  // Drains the queue until an answer closes the panel or none is left. Each answer other than
  // Cancel is consumed and recorded as an error, so it does not block the answers behind it.
  while (!run.answer) {
    auto answer = SimInput::shared().takeAnswer();
    if (!answer) return;
    if (sameIgnoringCase(*answer, "Cancel")) {
      close(run, kOpenPanelCancelButton, {});
      return;
    }
    // An "Open" answer gets a hint toward choosing items, because pressing Open here needs paths.
    const std::string hint = sameIgnoringCase(*answer, "Open")
                                 ? " (Open takes the items: choose file \"PATH\"...)"
                                 : " (buttons: \"Open\", \"Cancel\")";
    SimEvents::shared().record("error", "answer " + SimEvents::quote(*answer) +
                                            " names no button of the open panel it can press" +
                                            hint);
  }
}

long SimOpenPanels::runModal(const std::shared_ptr<OpenPanel>& panel) {
  auto run = std::make_shared<Running>();
  run->panel = panel;
  const double buttonsTop = kHeight - 18 - kButtonHeight;
  const double openLeft = kWidth - kMargin - kButtonWidth;
  run->buttonFrames = {Rect(openLeft, buttonsTop, kButtonWidth, kButtonHeight),
                       Rect(openLeft - 12 - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight)};
  run->window = Window::make(Rect(0, 0, kWidth, kHeight), kTitledWindowMask);
  run->window->setTitle("Open");
  run->window->setLevel(kModalPanelWindowLevel);
  run->window->setOpaque(false);
  run->window->setBackgroundColor(Color::clear());
  run->window->setHasShadow(true);
  run->window->setContentView(
      std::make_shared<OpenPanelView>(Rect(0, 0, kWidth, kHeight), *panel, run->buttonFrames));
  run->window->center();
  // The key window is saved before the panel takes the key, so it can be restored after the panel
  // closes.
  auto previousKeyWindow = Window::keyWindow();
  run->window->makeKeyAndOrderFront();
  running_.push_back(run);

  const auto start = panel->directoryPath();
  if (start)
    SimEvents::shared().record("open panel", "\"" + *start + "\"", SimEvents::quote(*start));
  else
    SimEvents::shared().record("open panel", "");

  // The handlers hold the run weakly, so they do nothing once runModal has dropped it.
  std::weak_ptr<Running> weak = run;
  SimInput::ModalInputHandler handler;
  handler.event = [this, weak](const InputEvent& event) { return handleEvent(weak, event); };
  // Typed text goes nowhere while the panel is up: it has no field.
  handler.text = [](const std::string&) { return true; };
  handler.answerQueued = [this, weak] {
    if (auto r = weak.lock()) takeQueuedAnswers(*r);
  };
  // The token is kept so this handler can be removed after the modal run.
  run->handlerToken = SimInput::shared().addModalInputHandler(std::move(handler));

  // Answers given before the panel showed are taken as an alert's are.
  takeQueuedAnswers(*run);
  // If a queued answer already closed the panel, the modal loop is skipped and that answer is the
  // result.
  long code = run->answer ? *run->answer : Application::shared().runModalForWindow(run->window);
  // Ended by the program or aborted: closed without a choice.
  if (!run->answer) close(*run, kOpenPanelCancelButton, {});
  // Any code but OK, including one the program passed to stop the modal run, is reported as
  // Cancel.
  if (code != kOpenPanelOKButton) code = kOpenPanelCancelButton;

  // The handler goes first so no input reaches a closing panel; then the window hides and the
  // record leaves running_.
  SimInput::shared().removeModalInputHandler(run->handlerToken);
  run->window->orderOut();
  running_.erase(std::remove(running_.begin(), running_.end(), run), running_.end());
  // The key goes back only to a previous window that is still visible and is not the panel itself.
  if (previousKeyWindow && previousKeyWindow != run->window && previousKeyWindow->isVisible())
    previousKeyWindow->makeKeyWindow();
  return code;
}

bool SimOpenPanels::handleEvent(const std::weak_ptr<Running>& weak, const InputEvent& event) {
  auto run = weak.lock();
  // Returning false passes the event on; a closed run, or one not in front, takes nothing.
  if (!run || run->answer) return false;
  if (Application::shared().modalWindow() != run->window) return false;
  switch (event.type) {
    case InputEvent::Type::KeyDown:
      if (event.keyCode == kVK_Escape) {
        close(*run, kOpenPanelCancelButton, {});
        return true;
      }
      // Nothing is selected, so Return opens nothing; the panel keeps the keys.
      return true;
    case InputEvent::Type::KeyUp:
    case InputEvent::Type::FlagsChanged:
      return false;
    case InputEvent::Type::MouseDown:
    case InputEvent::Type::MouseUp: {
      // Clicks outside the panel pass on. Inside it, every click is swallowed, and only a release
      // within Cancel's global frame cancels; a press alone does nothing.
      if (!run->window->frame().contains(event.location)) return false;
      if (event.type == InputEvent::Type::MouseUp) {
        auto cancel = globalFrameOfButton(kCancelButton);
        if (cancel && cancel->contains(event.location)) close(*run, kOpenPanelCancelButton, {});
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace platform::sim
