// Where the icon of a path comes from: the trash images, the preference
// pane, capture files, and previews of real PDF and video files.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ImageManager/ImageManager.h"
#include "ImageManagerFixture.h"
#include "platform/Bundle.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedArchive.h"
#include "platform/Paths.h"
#include "platform/VideoReader.h"
#include "platform/Workspace.h"
#include "platform/sim/SimWorkspace.h"
#include "support/SimDesktopTest.h"

namespace icon_sources_tests {

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

// Yields an empty string for a null image or an image whose PNG encoding gives no value, so icons
// are compared by their encoded bytes.
std::string pngOf(const std::shared_ptr<Image>& image) {
  return image ? image->pngData().valueOr("") : "";
}

// Each channel within 0.1, to allow for scaling and for colours decoded from a PDF or a video.
bool near(Color a, Color b) {
  return std::abs(a.red - b.red) < 0.1 && std::abs(a.green - b.green) < 0.1 &&
         std::abs(a.blue - b.blue) < 0.1 && std::abs(a.alpha - b.alpha) < 0.1;
}

// A 64 x 48 MPEG-4 movie of `seconds` at 4 frames a second: red frames
// before 3 s, blue ones from 3 s on. False when no encoder is at hand.
bool writeMovie(const std::string& path, int seconds) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  // Falls back to Motion JPEG; with neither encoder the caller gets false.
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) return false;
  AVFormatContext* format = nullptr;
  // Always a QuickTime ("mov") container, whatever extension the path has, including short.mp4
  // below.
  if (avformat_alloc_output_context2(&format, nullptr, "mov", path.c_str()) < 0) return false;
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = 64;
  encoder->height = 48;
  // A time base of 1/4 s makes frame i's timestamp i, that is i × 0.25 s.
  encoder->time_base = AVRational{1, 4};
  encoder->framerate = AVRational{4, 1};
  // Every frame is coded on its own, with no frames predicted from others.
  encoder->gop_size = 1;
  encoder->max_b_frames = 0;
  // The Motion JPEG encoder takes full-range YUVJ420P; MPEG-4 takes ordinary YUV420P.
  encoder->pix_fmt = codec->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Each later step runs only while `ok` holds, and the cleanup at the end runs either way.
  bool ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
            avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
  // Writing the header may change the stream's time base, which is why drain rescales every
  // packet.
  stream->time_base = encoder->time_base;
  ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(format, nullptr) >= 0;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  frame->format = encoder->pix_fmt;
  frame->width = 64;
  frame->height = 48;
  ok = ok && av_frame_get_buffer(frame, 0) >= 0;
  // Writes out every packet the encoder has ready, converting timestamps from the encoder's time
  // base to the stream's.
  auto drain = [&] {
    while (avcodec_receive_packet(encoder, packet) >= 0) {
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(format, packet);
    }
  };
  // Frame count is seconds × 4: for 4 s that is 16 frames, timestamps 0 to 15.
  for (int i = 0; ok && i < seconds * 4; ++i) {
    ok = av_frame_make_writable(frame) >= 0;
    // Frame 12 is at 12 / 4 = 3 s, so frames from 3 s on are blue and earlier ones red.
    const bool blue = i >= 12;
    // Full-range-ish YUV of pure red and pure blue.
    const int y = blue ? 41 : 81, u = blue ? 240 : 90, v = blue ? 110 : 240;
    // The luma plane is the full 64 x 48; the 4:2:0 chroma planes below are half size, 32 x 24.
    for (int row = 0; row < 48; ++row)
      std::memset(frame->data[0] + row * frame->linesize[0], y, 64);
    for (int row = 0; row < 24; ++row) {
      std::memset(frame->data[1] + row * frame->linesize[1], u, 32);
      std::memset(frame->data[2] + row * frame->linesize[2], v, 32);
    }
    frame->pts = i;
    ok = ok && avcodec_send_frame(encoder, frame) >= 0;
    drain();
  }
  // A null frame puts the encoder into flushing, and the second drain writes the packets it was
  // still holding.
  avcodec_send_frame(encoder, nullptr);
  drain();
  if (ok) av_write_trailer(format);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&encoder);
  // The file handle exists only if avio_open succeeded.
  if (format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  return ok;
}

// One-page PDF of the given size in points, painted in one colour, with its bytes gathered into a
// string.
std::string pdfOf(double width, double height, Color color) {
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &pdf, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, color.red, color.green, color.blue);
  cairo_paint(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  // Destroying the surface finishes the PDF stream, so `pdf` is complete only after this line.
  cairo_surface_destroy(surface);
  return pdf;
}

class IconSourcesTest : public ImageManagerFixture {
 protected:
  // Returns an update block that appends each delivered image and its key to `received`.
  IconUpdateBlock record() {
    return [this](const std::shared_ptr<Image>& image, const std::string& key) {
      received.emplace_back(image, key);
    };
  }

  std::vector<std::pair<std::shared_ptr<Image>, std::string>> received;
};

// Covers both the trash directory and a ".Trash" folder under the test folder. Each shows the
// empty image until a file lies in the trash directory, then the full one, and the empty one again
// once the file is removed.
TEST_F(IconSourcesTest, TheEmptyAndFullTrashImagesEachInTheirPlace) {
  const std::string emptyPNG = pngOf(platform::Bundle::main().imageNamed("trashempty"));
  const std::string fullPNG = pngOf(platform::Bundle::main().imageNamed("trashfull"));
  ASSERT_FALSE(emptyPNG.empty());
  ASSERT_TRUE(emptyPNG != fullPNG);
  const std::string trash = platform::trashDirectory();
  std::filesystem::create_directories(trash);
  std::filesystem::create_directories(folder + "/.Trash");
  EXPECT_TRUE(pngOf(manager->iconForFile(folder + "/.Trash")) == emptyPNG);
  EXPECT_TRUE(pngOf(manager->imageForTrashFolderAtPath(trash)) == emptyPNG);
  std::ofstream(trash + "/old.txt") << "x";
  EXPECT_TRUE(pngOf(manager->iconForFile(folder + "/.Trash")) == fullPNG);
  EXPECT_TRUE(pngOf(manager->imageForTrashFolderAtPath(trash)) == fullPNG);
  std::filesystem::remove(trash + "/old.txt");
  EXPECT_TRUE(pngOf(manager->iconForFile(trash)) == emptyPNG);
}

TEST_F(IconSourcesTest, TheOwnPreferencePaneShowsTheApplicationsIcon) {
  // The name contains "QuorvantPrefrences.prefPane" as spelled there.
  const std::string pane = write("Copy of QuorvantPrefrences.prefPane", "x");
  const std::string own =
      pngOf(platform::Workspace::shared().iconForFile(platform::Bundle::main().bundlePath()));
  // The workspace icon for the pane must differ from the application's, or the comparison below
  // would prove nothing.
  ASSERT_TRUE(own != pngOf(platform::Workspace::shared().iconForFile(pane)));
  auto icon = manager->iconForFile(pane, record());
  EXPECT_TRUE(pngOf(icon) == own);
  // The icon is returned at once and cached under the path, and the update block is never called.
  EXPECT_TRUE(received.empty());
  ASSERT_EQ(manager->iconCache().count(pane), 1u);
  EXPECT_EQ(manager->iconCache().at(pane)->image, icon);
  // Another pane is an ordinary file.
  const std::string other = write("Other.prefPane", "x");
  EXPECT_TRUE(pngOf(manager->iconForFile(other)) ==
              pngOf(platform::Workspace::shared().iconForFile(other)));
}

TEST_F(IconSourcesTest, ACaptureFileShowsItsPictureOnACardAtOnce) {
  const std::string png = pngOf(solid({40, 40}, Color{0, 1, 0, 1}));
  // A keyed archive whose "imageRepData" entry holds the PNG bytes of a 40 x 40 green square.
  const platform::PlistValue root(platform::PlistDictionary{
      {"imageRepData", platform::PlistValue(platform::PlistData(png.begin(), png.end()))}});
  const platform::PlistData archive = *platform::archivedDataWithRootObject(root);
  const std::string path = write("shot.snagproj", std::string(archive.begin(), archive.end()));
  // Both calls build the card on the spot. Afterwards nothing is cached or queued and no update is
  // delivered.
  for (int i = 0; i < 2; ++i) {
    auto icon = manager->iconForFile(path, record());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (Size{128, 128}));
    EXPECT_EQ(icon->colorAt({64, 64}), (Color{0, 1, 0, 1}));
    EXPECT_EQ(icon->colorAt({2, 2}).alpha, 0);  // outside the card
  }
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(manager->iconCache().empty());
  EXPECT_TRUE(manager->imageIconQueue().empty());
  // One without a picture gets the workspace icon.
  const std::string blank = write("blank.snagproj", "junk");
  EXPECT_TRUE(pngOf(manager->iconForFile(blank)) ==
              pngOf(platform::Workspace::shared().iconForFile(blank)));
}

TEST_F(IconSourcesTest, AValidPDFIsPreviewedOnACard) {
  const std::string path = write("page.pdf", pdfOf(200, 100, Color{1, 0, 0, 1}));
  // The first answer is the workspace icon; the card arrives later through the update block once
  // time is advanced and pending work settles.
  auto interim = manager->iconForFile(path, record());
  EXPECT_TRUE(pngOf(interim) == pngOf(platform::Workspace::shared().iconForFile(path)));
  advance(0.1);
  settle();
  ASSERT_EQ(received.size(), 1u);
  const auto& [card, key] = received[0];
  EXPECT_EQ(key, path);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->size(), (Size{128, 128}));
  // The page, 115.2 x 57.6, centred; clear above and below it.
  EXPECT_TRUE(near(card->colorAt({64, 64}), Color{1, 0, 0, 1}));
  EXPECT_TRUE(near(card->colorAt({8, 64}), Color{1, 0, 0, 1}));
  EXPECT_EQ(card->colorAt({64, 4}).alpha, 0);
  // Once delivered, the card is the same object that later calls return.
  EXPECT_EQ(manager->iconForFile(path), card);
}

TEST_F(IconSourcesTest, AVideoIsPreviewedWithItsFrameAtThreeSeconds) {
  const std::string path = folder + "/clip.mov";
  ASSERT_TRUE(writeMovie(path, 4));
  ASSERT_EQ(platform::videoNaturalSize(path), (Size{64, 48}));
  manager->iconForFile(path, record());
  // The video is queued for a preview rather than read at once.
  ASSERT_EQ(manager->imageIconQueue().size(), 1u);
  advance(0.1);
  settle();
  ASSERT_EQ(received.size(), 1u);
  const auto& [card, key] = received[0];
  EXPECT_EQ(key, path);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->size(), (Size{128, 128}));
  // A 64 x 48 frame fills a 115.2 x 86.4 card: blue, the frame from 3 s.
  const Color centre = card->colorAt({64, 64});
  EXPECT_LT(centre.red, 0.25);
  EXPECT_GT(centre.blue, 0.75);
  EXPECT_GT(card->colorAt({10, 64}).blue, 0.75);
  EXPECT_EQ(card->colorAt({64, 4}).alpha, 0);
  EXPECT_EQ(manager->iconForFile(path), card);
  // A video shorter than 3 s has no frame to show and keeps its icon.
  const std::string shortClip = folder + "/short.mp4";
  // Two seconds gives frames 0 to 7, all red, with none at 3 s.
  ASSERT_TRUE(writeMovie(shortClip, 2));
  received.clear();
  manager->iconForFile(shortClip, record());
  advance(0.1);
  settle();
  EXPECT_TRUE(received.empty());
}

TEST_F(IconSourcesTest, FlippingWithEachFlagAlone) {
  // Red in the top left quarter of a 4 x 2 image.
  auto image = Image::make({4, 2});
  image->draw([](platform::GraphicsContext& context) {
    context.setColor(Color{1, 0, 0, 1});
    context.fillRect({{0, 0}, {2, 1}});
  });
  struct Case {
    bool vertically, horizontally;
    // Centre of the pixel where the red quarter's top-left pixel lands.
    platform::Point red;  // where the red quarter ends up
  } cases[] = {{false, false, {0.5, 0.5}},
               {true, false, {0.5, 1.5}},
               {false, true, {3.5, 0.5}},
               {true, true, {3.5, 1.5}}};
  for (const Case& c : cases) {
    auto flipped = ImageManager::flippedImage(image, c.vertically, c.horizontally);
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->size(), (Size{4, 2}));
    for (double x : {0.5, 1.5, 2.5, 3.5}) {
      for (double y : {0.5, 1.5}) {
        // A pixel is red when it lies in the same half, left or right, as the expected red pixel
        // and in the same row as that pixel.
        const bool inQuarter = (x < 2) == (c.red.x < 2) && y == c.red.y;
        EXPECT_EQ(flipped->colorAt({x, y}).red, inQuarter ? 1 : 0)
            << c.vertically << c.horizontally << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace

}  // namespace icon_sources_tests
