#pragma once
// A drawing context over a Cairo context. It knows whether its current user
// space runs y down (flipped) or y up, so images and text come out upright
// either way.
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

// Cairo's own types, declared as Cairo declares them, so that users of this
// header do not parse Cairo.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Image;

// Text alignment numbers as the desktop's text system uses them.
inline constexpr int kTextAlignmentLeft = 0;
inline constexpr int kTextAlignmentRight = 1;
inline constexpr int kTextAlignmentCenter = 2;
inline constexpr int kTextAlignmentJustified = 3;
inline constexpr int kTextAlignmentNatural = 4;

// How drawn pixels combine with those already there.
enum class CompositingOperation { Copy, SourceOver, SourceAtop, DestinationOver };
enum class ImageInterpolation { Default, None, Low, High };

class GraphicsContext {
 public:
  // Takes its own reference to `cr`. `flipped`: y grows downwards in the
  // current user space (Cairo's own convention).
  explicit GraphicsContext(cairo_t* cr, bool flipped = true);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  cairo_t* cairo() const { return cr_; }
  bool isFlipped() const { return flipped_; }

  void save();
  void restore();
  void translate(double dx, double dy);
  void scale(double sx, double sy);
  // Mirrors everything drawn next within a box of `size`, images and text
  // included: unlike a negative scale, the context's idea of up is kept.
  void mirror(Size size, bool horizontally, bool vertically);
  // Turns the y axis over within a box of `height`: y becomes height - y.
  void flipVertically(double height);
  void clipToRect(Rect rect);

  void setColor(Color color);
  void setLineWidth(double width);
  double lineWidth() const;

  void fillRect(Rect rect);
  // Fills the rectangle with a gradient from `start` to `end` along the
  // angle (degrees, from +x towards +y of the current user space), spanning
  // the rectangle from edge to edge.
  void fillRectWithLinearGradient(Rect rect, Color start, Color end, double angleDegrees);
  void strokeRect(Rect rect);
  // Makes the rectangle transparent.
  void clearRect(Rect rect);

  // Paths: arcs run in increasing angle (radians, measured from +x towards +y
  // of the current user space); an arc starts with a line from the current
  // point. fillPath and strokePath use up the path.
  void beginPath();
  void moveTo(Point p);
  void lineTo(Point p);
  void arc(Point center, double radius, double startAngle, double endAngle);
  void closePath();
  void addRect(Rect rect);
  // A closed rounded rectangle; the radius is limited to half the shorter side.
  void addRoundedRect(Rect rect, double radius);
  void fillPath();
  void strokePath();

  // Everything drawn until the matching end is composited at `alpha`.
  void beginTransparencyLayer();
  void endTransparencyLayer(double alpha);

  // Part of the saved state, like the shadow and the interpolation.
  void setCompositingOperation(CompositingOperation operation);
  void setImageInterpolation(ImageInterpolation quality);
  ImageInterpolation imageInterpolation() const { return state_.interpolation; }
  // Whatever is drawn next (fills, images, text) casts this shadow until the
  // state is restored. The offset is in pixels with y up; `blurRadius` 0
  // gives a hard shadow.
  void setShadow(Color color, Size offset, double blurRadius);
  // How far, in pixels, a shadow of that blur spreads past its shape.
  static int shadowReach(double blurRadius);
  void clearShadow();

  // Scales the image to fill `rect`, upright.
  void drawImage(const Image& image, Rect rect, double opacity = 1);

  // Draws text from the top of `rect` (its visual top in either orientation),
  // aligned within its width.
  void drawText(const std::string& text, Rect rect, const Font& font, Color color,
                int alignment = kTextAlignmentLeft);
  // Text wrapped at words within `rect`'s width, from its top.
  void drawWrappedText(const std::string& text, Rect rect, const Font& font, Color color,
                       int alignment = kTextAlignmentLeft);
  // The size of text wrapped at `width` (lines' height and widest line).
  static Size sizeOfWrappedText(const std::string& text, const Font& font, double width);

 private:
  // Moves the user space so `rect`'s visual top left is the origin with y down.
  void enterUprightBox(Rect rect);

  struct Shadow {
    Color color;
    Size offset;
    double blurRadius = 0;
  };
  struct State {
    bool hasShadow = false;
    Shadow shadow;
    ImageInterpolation interpolation = ImageInterpolation::Default;
  };
  // Runs `drawing` once into a mask for the shadow, then for real.
  template <class Drawing>
  void drawWithShadow(const Drawing& drawing);
  void paintShadowOf(void* mask);

  cairo_t* cr_;
  bool flipped_;
  std::vector<bool> savedFlipped_;
  State state_;
  std::vector<State> savedStates_;
};

}  // namespace platform
