/*
 * Reads video files with FFmpeg's libraries. videoNaturalSize takes a size from the stream
 * parameters alone. videoFrameAtTime opens the file afresh on each call, seeks, decodes up to the
 * first frame at or after the requested time, and scales it into a cairo-backed Image. Input wraps
 * the format context, so every early return closes the file. The decoder, packet and frame are
 * freed at the end whichever step failed.
 */
#include "platform/VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cairo.h>

#include <cmath>

#include "platform/Image.h"
#include "platform/ImageReader.h"

namespace platform {

namespace {

struct Input {
  AVFormatContext* format = nullptr;
  // Closes whatever open() left open, including after a failed avformat_find_stream_info.
  ~Input() {
    if (format) avformat_close_input(&format);
  }
  bool open(const std::string& path) {
    // Silences the library's logging process-wide, on every open.
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    return avformat_find_stream_info(format, nullptr) >= 0;
  }
};

}  // namespace

std::optional<Size> videoNaturalSize(const std::string& path) {
  Input input;
  if (!input.open(path)) return std::nullopt;
  std::optional<Size> size;
  // Each video stream overwrites size, so the last one wins; it can differ from the stream that
  // av_find_best_stream picks for frames.
  for (unsigned i = 0; i < input.format->nb_streams; ++i) {
    const AVCodecParameters* parameters = input.format->streams[i]->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
      // Unknown dimensions arrive as 0; VideoPlayerView then skips its scaling for such a size.
      size = Size{double(parameters->width), double(parameters->height)};
    }
  }
  return size;
}

std::shared_ptr<Image> videoFrameAtTime(const std::string& path, double seconds, Size size) {
  // Rounded to whole pixels, e.g. 710.9 becomes 711. A size that imageSizeIsAllowed rejects
  // returns null before the file is opened.
  const int width = static_cast<int>(std::lround(size.width));
  const int height = static_cast<int>(std::lround(size.height));
  if (!imageSizeIsAllowed(width, height)) return nullptr;
  Input input;
  if (!input.open(path)) return nullptr;
  const int index = av_find_best_stream(input.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return nullptr;
  AVStream* stream = input.format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  std::shared_ptr<Image> image;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // The decoder's own dimensions are checked before it is opened, and the decoded frame's
  // dimensions are checked again before scaling.
  if (decoder && packet && frame && avcodec_parameters_to_context(decoder, stream->codecpar) >= 0 &&
      imageSizeIsAllowed(decoder->width, decoder->height) &&
      avcodec_open2(decoder, codec, nullptr) >= 0) {
    const double base = av_q2d(stream->time_base);
    // Converts seconds to time-base ticks, e.g. 2.5 s at 1/90000 gives 225000. A non-positive base
    // treats ticks as seconds.
    const auto target = static_cast<int64_t>(seconds / (base > 0 ? base : 1));
    // A backward seek lands on a keyframe at or before the target, so the frames between the two
    // are decoded and skipped below.
    av_seek_frame(input.format, index, target, AVSEEK_FLAG_BACKWARD);
    bool found = false;
    bool draining = false;
    while (!found) {
      if (!draining) {
        // End of file or a read error switches to draining, and the null packet makes the decoder
        // release the frames it still holds.
        const int read = av_read_frame(input.format, packet);
        if (read < 0) {
          draining = true;
          avcodec_send_packet(decoder, nullptr);
        } else {
          // Packets of other streams are dropped without being sent.
          if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
          av_packet_unref(packet);
        }
      }
      int received;
      while ((received = avcodec_receive_frame(decoder, frame)) >= 0) {
        const int64_t pts = frame->best_effort_timestamp;
        // The 1e-6 absorbs rounding in pts*base, so a frame stamped exactly at seconds is kept.
        // Frames without a timestamp are accepted as they are.
        if (pts != AV_NOPTS_VALUE && pts * base + 1e-6 < seconds) {
          av_frame_unref(frame);
          continue;
        }
        found = true;
        break;
      }
      // Draining with no frame left means none reaches the time, and the result stays null.
      if (!found && draining) break;
    }
    if (found && imageSizeIsAllowed(frame->width, frame->height)) {
      SwsContext* scaler = sws_getContext(frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), width, height,
                                          AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (scaler) {
        image = Image::make(Size{double(width), double(height)});
        cairo_surface_t* surface = image->surface();
        cairo_surface_flush(surface);
        // swscale writes BGRA straight into the surface's pixels with the surface's row stride;
        // cairo requires the flush before direct access and the mark_dirty after it.
        uint8_t* planes[4] = {cairo_image_surface_get_data(surface), nullptr, nullptr, nullptr};
        int strides[4] = {cairo_image_surface_get_stride(surface), 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        // Video is opaque; FFmpeg leaves the padding byte as it likes.
        for (int y = 0; y < height; ++y) {
          auto* row = reinterpret_cast<uint32_t*>(planes[0] + static_cast<size_t>(y) * strides[0]);
          // ORing in the top byte of each 32-bit pixel sets full alpha for cairo's ARGB32 layout
          // as read through uint32_t.
          for (int x = 0; x < width; ++x) row[x] |= 0xff000000u;
        }
        cairo_surface_mark_dirty(surface);
        sws_freeContext(scaler);
      }
      av_frame_unref(frame);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  return image;
}

}  // namespace platform
