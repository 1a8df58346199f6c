// File items: their previews, their own menu entries, copying to the
// pasteboard and sharing by e-mail, on real files in the test's home.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Item/Files/FileItem.h"
#include "ItemFixture.h"
#include "Views/RoundedRectangleView.h"
#include "common/Settings.h"
#include "platform/Clock.h"
#include "platform/FileURL.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/ImageView.h"
#include "platform/Pasteboard.h"
#include "platform/RtfReader.h"
#include "platform/TextView.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimMedia.h"
#include "platform/testing/VideoPlayerTesting.h"

namespace file_item_preview_tests {

using platform::Size;
using platform::sim::SimEvents;
using platform::sim::SimVideo;

namespace {

// Fixture for file item previews. It resets the shared simulated video before and after each test,
// so player state from one test never reaches the next.
class FileItemPreviewTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    SimVideo::shared().reset();
  }
  void TearDown() override {
    // Drops any size loader a video test installed, so later tests fall back to the default load.
    platform::VideoPlayerTesting::setSizeLoader(nullptr);
    ItemTest::TearDown();
    SimVideo::shared().reset();
  }
  // The item's name is the last path component, so "/home/x/a.png" gets the name "a.png".
  std::shared_ptr<FileItem> itemFor(const std::string& path) {
    return FileItem::itemWithFrame(kFrame, std::filesystem::path(path).filename().string(), path);
  }
  // Writes a PNG of the given size, filled entirely in opaque red, into the test's home and
  // returns its path. The copy test later checks that red at one pixel.
  std::string picture(const std::string& name, Size size) {
    auto image = platform::Image::make(size);
    image->draw([&](platform::GraphicsContext& gc) {
      gc.setColor(platform::Color{1, 0, 0, 1});
      gc.fillRect(platform::Rect({0, 0}, size));
    });
    return makeFile(name, *image->pngData());
  }
  // Writes a one-page PDF, painted blue, of the given page size straight to home with cairo.
  // Destroying the surface finishes and flushes the file, so the path is complete once this
  // returns.
  std::string pdf(const std::string& name, Size page) {
    const std::string path = home + "/" + name;
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), page.width, page.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
  }
  // The preview's size, or none when no preview is made.
  std::optional<Size> previewSize(const std::string& path) {
    // A null view from generatePopUpView means the item makes no preview, and it maps to nullopt.
    auto view = itemFor(path)->generatePopUpView();
    if (!view) return std::nullopt;
    return view->frame().size;
  }
  // A view that is not a text view yields a marker string instead of crashing, so the string
  // comparison fails with a readable value.
  static std::string textOf(const std::shared_ptr<platform::View>& view) {
    auto text = std::dynamic_pointer_cast<platform::TextView>(view);
    return text ? text->textStorage().string() : "(no text view)";
  }
};

// Concatenates `piece` `times` times; zero times gives an empty string.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each case is fitted inside 768 by 512 with its aspect kept and never scaled up. For example,
// 1536×1024 is halved to 768×512, 400×1024 is halved to 200×512, and 2000×100 scales by 768/2000 =
// 0.384 to 768×38.4. The 300×200 picture already fits, so it stays as it is.
TEST_F(FileItemPreviewTest, PicturesAreFittedAndNeverEnlarged) {
  struct Case {
    const char* name;
    Size picture;
    Size shown;
  } cases[] = {
      {"large.png", {1536, 1024}, {768, 512}},
      {"small.png", {300, 200}, {300, 200}},
      {"tall.png", {400, 1024}, {200, 512}},
      {"wide.png", {2000, 100}, {768, 38.4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = itemFor(picture(c.name, c.picture))->generatePopUpView();
    auto imageView = std::dynamic_pointer_cast<platform::ImageView>(view);
    ASSERT_TRUE(imageView);
    EXPECT_NEAR(view->frame().width(), c.shown.width, 1);
    EXPECT_NEAR(view->frame().height(), c.shown.height, 1);
    // The picture sits at the pop-up's top-left corner, with no margin.
    EXPECT_EQ(view->frame().origin, (platform::Point{0, 0}));
  }
}

// The 1000×500 page scales by 768/1000 to 768×384. The first page is drawn as an image that fills
// the card's bounds exactly.
TEST_F(FileItemPreviewTest, APDFShowsItsFirstPageOnAWhiteRoundedCard) {
  auto view = itemFor(pdf("paper.pdf", {1000, 500}))->generatePopUpView();
  auto card = std::dynamic_pointer_cast<RoundedRectangleView>(view);
  ASSERT_TRUE(card);
  EXPECT_NEAR(card->frame().width(), 768, 1);
  EXPECT_NEAR(card->frame().height(), 384, 1);
  EXPECT_TRUE(card->renderBackground());
  EXPECT_EQ(card->backgroundColor(), platform::Color::white());
  EXPECT_EQ(card->cornerRadius(), 5);
  ASSERT_EQ(card->subviews().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::ImageView>(card->subviews()[0]));
  EXPECT_EQ(card->subviews()[0]->frame(), card->bounds());
}

// The limit counts characters, not bytes. A leading "x" plus 1999 emoji makes 2000 characters. The
// invalid byte 0xFF becomes one replacement character, and the truncated sequence E2 82 becomes
// two.
TEST_F(FileItemPreviewTest, TextIsCutAfterTwoThousandCharactersOnACharacterBoundary) {
  struct Case {
    const char* name;
    std::string contents;
    std::string shown;
  } cases[] = {
      {"short.txt", "hello", "hello"},
      {"ascii.txt", repeated("a", 5000), repeated("a", 2000)},
      // Two-byte and four-byte characters: whole characters, never bytes.
      {"accents.txt", repeated("é", 2500), repeated("é", 2000)},
      {"emoji.txt", "x" + repeated("😀", 2500), "x" + repeated("😀", 1999)},
      {"exact.txt", repeated("b", 2000), repeated("b", 2000)},
      // Bad bytes show as replacement characters, the rest as it is.
      {"bad.txt",
       "ab\xff"
       "cd\xe2\x82",
       "ab\xEF\xBF\xBD"
       "cd\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = itemFor(makeFile(c.name, c.contents))->generatePopUpView();
    ASSERT_TRUE(view);
    EXPECT_EQ(textOf(view), c.shown);
    // Whatever the input, the shown text must be valid UTF-8, replacements included.
    EXPECT_TRUE(platform::isValidUTF8(textOf(view)));
    // The text view is always 768 wide; only its height depends on the text.
    EXPECT_EQ(view->frame().width(), 768);
    EXPECT_GT(view->frame().height(), 0);
  }
}

TEST_F(FileItemPreviewTest, TextViewIsAsHighAsItsText) {
  auto one = itemFor(makeFile("one.txt", "line"))->generatePopUpView();
  auto many = itemFor(makeFile("many.txt", repeated("line\n", 60)))->generatePopUpView();
  ASSERT_TRUE(one && many);
  // Not limited to 512: the panel scales a pop-up that is too large.
  EXPECT_LT(one->frame().height(), 40);
  // Sixty lines must exceed 512, showing that the height is not capped by the preview limit.
  EXPECT_GT(many->frame().height(), 512);
}

// The RTF text is 1500 bold "B"s followed by 1000 plain "p"s. Cutting at 2000 characters of the
// text, not of the RTF source, keeps 1500 "B"s and 500 "p"s. Index 0 stays bold and index 1999,
// the last "p", stays plain.
TEST_F(FileItemPreviewTest, RichTextKeepsItsStylesWhenCut) {
  const std::string rtf =
      "{\\rtf1\\ansi {\\b " + repeated("B", 1500) + "}" + repeated("p", 1000) + "}";
  auto view = itemFor(makeFile("styled.rtf", rtf))->generatePopUpView();
  auto text = std::dynamic_pointer_cast<platform::TextView>(view);
  ASSERT_TRUE(text);
  const auto& storage = text->textStorage();
  EXPECT_EQ(storage.string(), repeated("B", 1500) + repeated("p", 500));
  EXPECT_TRUE(storage.fontAt(0)->isBold());
  EXPECT_FALSE(storage.fontAt(1999)->isBold());
}

// Each path is unreadable in its own way: missing, empty, damaged, of an unknown kind,
// unterminated RTF, a directory that looks like a text file, or a FIFO.
TEST_F(FileItemPreviewTest, NothingReadableGivesNoPreview) {
  std::filesystem::create_directories(home + "/folder.txt");
  // Pipes would hold the reader up until someone writes to them.
  for (const char* name : {"/pipe.txt", "/pipe.mov"})
    ASSERT_EQ(mkfifo((home + name).c_str(), 0600), 0);
  const std::string cases[] = {
      home + "/missing.png",
      makeFile("empty.txt", ""),
      makeFile("damaged.png", "\x89PNG\r\n\x1a\nnot really"),
      makeFile("damaged.pdf", "%PDF-1.4 nothing"),
      makeFile("notes.dat", "data"),
      makeFile("script.scpt", "tell me"),
      makeFile("broken.rtf", "{\\rtf1 never closed"),
      home + "/folder.txt",
      home + "/pipe.txt",
      home + "/pipe.mov",
  };
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(previewSize(path));
  }
  // Every failure is silent: no notice event is raised for any of them.
  EXPECT_TRUE(SimEvents::shared().ofKind("notice").empty());
}

// The delay is an in-out argument. It starts at 3 so the test can see it overwritten with 0.5. A
// .dat file with no preview still asks for one.
TEST_F(FileItemPreviewTest, PreviewsAreWantedAfterHalfASecond) {
  double delay = 3;
  EXPECT_TRUE(itemFor(makeFile("a.dat"))->shouldDisplayPopUpViewWithDelay(delay));
  EXPECT_EQ(delay, 0.5);
}

// --- video

class VideoPreviewTest : public FileItemPreviewTest {
 protected:
  // Sizes arrive at once, from another thread, as the real load does.
  void sizeArrives(std::optional<Size> size) {
    // Each call hands the size to the completion from a detached thread, so the item must wait for
    // an answer that arrives off its own thread.
    platform::VideoPlayerTesting::setSizeLoader(
        [size](const std::string&, platform::VideoPlayer::SizeCompletion done) {
          std::thread([size, done] { done(size); }).detach();
        });
  }
  // The load takes `seconds` of clock time before the size arrives.
  void sizeArrivesAfter(double seconds, Size size) {
    // Calls the completion on the calling thread, but only after moving the manual clock forward,
    // so the wait sees `seconds` pass.
    platform::VideoPlayerTesting::setSizeLoader(
        [this, seconds, size](const std::string&, platform::VideoPlayer::SizeCompletion done) {
          manualClock->setNow(manualClock->now() + seconds);
          done(size);
        });
  }
};

// Video previews are at most 600 high. For example, 1920×1080 scales to 1066.67×600. A missing
// size, a zero side, or a size arriving after more than 0.25 s all give the 640×480 fallback.
// Exactly 0.25 s still counts as in time.
TEST_F(VideoPreviewTest, SizesOfTheVideo) {
  struct Case {
    const char* name;
    std::function<void()> load;
    Size shown;
  } cases[] = {
      {"full HD is brought down to 600 high",
       [&] {
         sizeArrives(Size{1920, 1080});
       },
       {1920 * 600.0 / 1080, 600}},
      {"small keeps its size",
       [&] {
         sizeArrives(Size{640, 360});
       },
       {640, 360}},
      {"exactly 600 high",
       [&] {
         sizeArrives(Size{800, 600});
       },
       {800, 600}},
      {"no video track", [&] { sizeArrives(std::nullopt); }, {640, 480}},
      {"a zero side is no size",
       [&] {
         sizeArrives(Size{1280, 0});
       },
       {640, 480}},
      {"in time at 0.25 s",
       [&] {
         sizeArrivesAfter(0.25, Size{320, 240});
       },
       {320, 240}},
      {"late",
       [&] {
         sizeArrivesAfter(0.3, Size{320, 240});
       },
       {640, 480}},
  };
  const std::string path = makeFile("clip.mov", "movie");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Installs this case's loader before the item exists, so its generatePopUpView uses it.
    c.load();
    auto item = itemFor(path);
    auto view = item->generatePopUpView();
    ASSERT_TRUE(view);
    EXPECT_NEAR(view->frame().width(), c.shown.width, 0.01);
    EXPECT_NEAR(view->frame().height(), c.shown.height, 0.01);
    auto rounded = std::dynamic_pointer_cast<RoundedRectangleView>(view);
    ASSERT_TRUE(rounded);
    EXPECT_FALSE(rounded->renderBackground());
    ASSERT_EQ(rounded->subviews().size(), 1u);
    auto playerView = std::dynamic_pointer_cast<platform::VideoPlayerView>(rounded->subviews()[0]);
    ASSERT_TRUE(playerView);
    // The player view's frame equals the card's frame.
    EXPECT_EQ(playerView->frame(), rounded->frame());
    // The view plays the item's own player object, not a second one.
    EXPECT_EQ(playerView->player(), item->videoPlayer());
    // Releases this case's player before the next case builds a new item on the same file.
    item->dismissPopUpView();
  }
}

// The loader keeps the completion and moves the clock a full second, so the preview gives up
// waiting and uses 640×480. Calling the kept completion afterwards must not resize the view or
// touch freed state.
TEST_F(VideoPreviewTest, ASizeArrivingAfterThePreviewWasMadeIsDropped) {
  platform::VideoPlayer::SizeCompletion held;
  platform::VideoPlayerTesting::setSizeLoader(
      [&](const std::string&, platform::VideoPlayer::SizeCompletion done) {
        held = std::move(done);
        manualClock->setNow(manualClock->now() + 1);
      });
  auto item = itemFor(makeFile("slow.mp4", "movie"));
  auto view = item->generatePopUpView();
  ASSERT_TRUE(view && held);
  EXPECT_EQ(view->frame().size, (Size{640, 480}));
  // The wait has long ended: the answer lands in state the wait no longer owns.
  held(Size{1920, 1080});
  // Releasing the completion also drops whatever state it captured.
  held = nullptr;
  EXPECT_EQ(view->frame().size, (Size{640, 480}));
}

// The player's mute state follows the audio setting: muted exactly when audio is off. Deselecting
// the item must release the player, so the weak pointer expires and the simulated video stops.
TEST_F(VideoPreviewTest, SoundFollowsTheSettingAndDismissalStopsThePlayer) {
  sizeArrives(Size{640, 360});
  const std::string path = makeFile("clip.mp4", "movie");
  for (bool audio : {true, false}) {
    SCOPED_TRACE(audio);
    // Clears events per iteration so the "video" log holds only this run's play and pause.
    SimEvents::shared().clear();
    quorvant->settings()->setPlayAudioForVideoPreviews(audio);
    auto item = itemFor(path);
    ASSERT_TRUE(item->generatePopUpView());
    ASSERT_TRUE(item->videoPlayer());
    EXPECT_TRUE(item->videoPlayer()->isPlaying());
    EXPECT_EQ(item->videoPlayer()->isMuted(), !audio);
    EXPECT_EQ(SimVideo::shared().state(),
              audio ? SimVideo::State::Playing : SimVideo::State::Muted);
    std::weak_ptr<platform::VideoPlayer> player = item->videoPlayer();
    item->wasDeselected();
    EXPECT_FALSE(item->videoPlayer());
    EXPECT_TRUE(player.expired());
    EXPECT_EQ(SimVideo::shared().state(), SimVideo::State::Stopped);
    // The log is exactly one play, tagged " muted" when audio is off, followed by one pause of the
    // same path.
    EXPECT_EQ(
        SimEvents::shared().textsOfKind("video"),
        (std::vector<std::string>{"play " + path + (audio ? "" : " muted"), "pause " + path}));
  }
}

// No loader is installed here, because TearDown cleared it, so the built-in load runs against
// bytes that are not a movie.
TEST_F(VideoPreviewTest, TheDefaultLoadReadsTheFileOnAnotherThread) {
  // Not a movie: the load finds no video track and the preview keeps its size.
  auto view = itemFor(makeFile("fake.mov", "not a movie"))->generatePopUpView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->frame().size, (Size{640, 480}));
}

// --- menu entries

TEST_F(FileItemPreviewTest, EntriesAfterTheInheritedOnesByKind) {
  // Own entries depend on the file's kind. The uppercase ".JPG" still counts as a picture, and
  // every kind ends with "Share via Email...".
  struct Case {
    const char* name;
    std::vector<std::string> own;
  } cases[] = {
      {"run.scpt", {"Open in AppleScript Editor...", "Share via Email..."}},
      {"photo.JPG", {"Copy to Clipboard...", "Share via Email..."}},
      {"capture.snagproj", {"Copy to Clipboard...", "Share via Email..."}},
      {"notes.txt", {"Copy Contents to Clipboard...", "Share via Email..."}},
      {"letter.rtf", {"Copy Contents to Clipboard...", "Share via Email..."}},
      {"movie.mov", {"Share via Email..."}},
      {"paper.pdf", {"Share via Email..."}},
      {"archive.zip", {"Share via Email..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = itemFor(makeFile(c.name));
    // The qualified call bypasses FileItem's override and yields the base class's entries, giving
    // the expected prefix.
    const auto inherited = item->FileSystemItem::configureMenuItems();
    const auto entries = item->configureMenuItems();
    // Own entries come after all inherited ones, in the listed order, and each is enabled.
    ASSERT_EQ(entries.size(), inherited.size() + c.own.size());
    for (std::size_t i = 0; i < inherited.size(); ++i)
      EXPECT_EQ(entries[i]->title(), inherited[i]->title());
    for (std::size_t i = 0; i < c.own.size(); ++i) {
      const auto& entry = entries[inherited.size() + i];
      EXPECT_EQ(entry->title(), c.own[i]);
      EXPECT_TRUE(entry->isEnabled());
    }
  }
}

// --- copying and sharing

class FileItemCopyTest : public FileItemPreviewTest {
 protected:
  // Seeds the pasteboard with the string "before", so tests can tell whether a copy replaced it,
  // then clears the events setup produced.
  void SetUp() override {
    FileItemPreviewTest::SetUp();
    board = platform::Pasteboard::general();
    board->clearContents();
    board->setString("before", platform::kPasteboardTypeString);
    SimEvents::shared().clear();
  }
  // Runs the action of the first entry whose title matches exactly. A missing entry records a
  // failure but lets the test continue.
  void choose(const std::shared_ptr<FileItem>& item, const std::string& title) {
    for (const auto& entry : item->configureMenuItems())
      if (entry->title() == title) return entry->action()(entry);
    ADD_FAILURE() << "no entry " << title;
  }
  std::vector<std::string> notices() { return SimEvents::shared().textsOfKind("notice"); }
  std::shared_ptr<platform::Pasteboard> board;
};

TEST_F(FileItemCopyTest, APictureGoesOnThePasteboardAsPNGAndTIFF) {
  auto item = itemFor(picture("photo.png", {30, 20}));
  choose(item, "Copy to Clipboard...");
  // The copy writes exactly two types, PNG then TIFF, replacing the seeded string.
  EXPECT_EQ(board->types(), (std::vector<std::string>{"public.png", "public.tiff"}));
  for (const auto& type : {"public.png", "public.tiff"}) {
    SCOPED_TRACE(type);
    auto data = board->dataForType(type);
    ASSERT_TRUE(data);
    auto image = platform::readImageData(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{30, 20}));
    // Both encodings decode back to the 30×20 red picture.
    EXPECT_EQ(image->colorAt({5, 5}), (platform::Color{1, 0, 0, 1}));
  }
  // The notice comes half a second later and stays for one.
  EXPECT_TRUE(notices().empty());
  // Moving the clock half a second makes the pending notice fire.
  advance(0.5);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Copied to System Clipboard"}));
}

TEST_F(FileItemCopyTest, ATextGoesOnThePasteboardAsRTFAndPlainText) {
  auto item = itemFor(makeFile("letter.rtf", "{\\rtf1\\ansi {\\b Dear} you\\par}"));
  choose(item, "Copy Contents to Clipboard...");
  EXPECT_EQ(board->types(), (std::vector<std::string>{"public.rtf", "public.utf8-plain-text"}));
  // The plain text drops the styling, and \par turns into a trailing newline.
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "Dear you\n");
  auto rtf = platform::readRTF(*board->stringForType("public.rtf"));
  ASSERT_TRUE(rtf);
  EXPECT_EQ(rtf->string(), "Dear you\n");
  EXPECT_TRUE(rtf->fontAt(0)->isBold());
  // "Dear" at index 0 is bold and "you" at index 5 is not, so the styles survive in the RTF copy.
  EXPECT_FALSE(rtf->fontAt(5)->isBold());
  advance(0.5);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Copied to System Clipboard"}));
}

TEST_F(FileItemCopyTest, WhatCannotBeReadIsNotCopiedAndNotMentioned) {
  for (const auto& path : {makeFile("damaged.png", "not a picture"),
                           makeFile("bad.txt", "\xff\xfe"), home + "/gone.txt"}) {
    SCOPED_TRACE(path);
    itemFor(path)->copyToClipboardSelected();
  }
  // A full second passes, so any notice scheduled at 0.5 s would already have appeared.
  advance(1);
  // Each failed copy leaves the pasteboard untouched, still holding only the seeded string.
  EXPECT_EQ(board->types(), (std::vector<std::string>{"public.utf8-plain-text"}));
  EXPECT_EQ(board->stringForType("public.utf8-plain-text"), "before");
  EXPECT_TRUE(notices().empty());
}

// The file name "Quarterly%20Report.pdf" is shown percent-decoded and without its extension, as
// "Quarterly Report", in both the mail event and the greeting, which ends in two CRLFs.
TEST_F(FileItemCopyTest, SharingComposesAMailWithTheFile) {
  const std::string path = makeFile("Quarterly%20Report.pdf");
  choose(itemFor(path), "Share via Email...");
  EXPECT_EQ(SimEvents::shared().textsOfKind("mail"),
            (std::vector<std::string>{"\"Quarterly Report\" " + path,
                                      "text \"Hi, here is a copy of Quarterly Report:\r\n\r\n\""}));
  // A name is data: the printed line stays one line with the quote escaped.
  SimEvents::shared().clear();
  // The file name holds a quote, a newline and "%s", to check that it is printed as data.
  const std::string odd = makeFile("say \"hi\"\n%s.txt");
  itemFor(odd)->shareViaEmail();
  const auto mails = SimEvents::shared().ofKind("mail");
  ASSERT_EQ(mails.size(), 2u) << "the mail and its greeting";
  const std::string line = SimEvents::formatLine(mails[0]);
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  // In the printed line, the quote is escaped as \" and the newline as \n, "%s" stays literal, and
  // the extension is dropped.
  EXPECT_NE(line.find("mail \"say \\\"hi\\\"\\n%s\" "), std::string::npos) << line;
}

}  // namespace

}  // namespace file_item_preview_tests
