#pragma once
// Drawing steps that several pictures share.
#include <string>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/GraphicsContext.h"

namespace platform {

// One line of text centred both ways in `box`.
void drawCentredText(GraphicsContext& gc, const std::string& text, Rect box, const Font& font,
                     Color color);

// How far apart two opaque colours stand, as the ratio of their relative
// luminances (each plus 0.05): 1 for the same colour, 21 for black on white.
double contrastRatio(Color a, Color b);
// The colour of letters on a filled tile: white while it stands out enough
// for large letters (a ratio of 3), else a near black.
Color inkOnFill(Color fill);

// A page whose top right corner (in a flipped context) is folded in by `fold`:
// the page's closed outline, and the open path of the fold's two inner edges.
void addPageOutline(GraphicsContext& gc, Rect page, double fold);
void addPageFold(GraphicsContext& gc, Rect page, double fold);

// The face of an alert or dialog: a light rounded box with a thin edge.
void drawDialogBox(GraphicsContext& gc, Rect bounds);
// A dialog's push button; the default one is filled with the highlight colour.
void drawPushButton(GraphicsContext& gc, Rect frame, const std::string& title, const Font& font,
                    bool isDefault);

}  // namespace platform
