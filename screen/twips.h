// Twips (1440 per logical inch of the screen) and placing widgets by them.
#pragma once

class QSize;
class QWidget;

namespace zuduze::twips {

double PerPixelX();
double PerPixelY();
int ToPxX(double twipsValue);
int ToPxY(double twipsValue);
double FromPxX(double px);
double FromPxY(double px);

// Screen size in twips.
double ScreenWidth();
double ScreenHeight();

// Places a child widget by twips relative to its parent's client area.
void Place(QWidget* w, int left, int top, int width, int height);

// Top-level windows: outer size and position in twips.
double OuterWidth(const QWidget* w);
double OuterHeight(const QWidget* w);
double Left(const QWidget* w);
double Top(const QWidget* w);
void Move(QWidget* w, double left, double top);
// Gives a top-level window this outer size (the frame is taken off the client area).
void SetOuterSize(QWidget* w, double width, double height);
// The client size that gives this outer size, for a window that stays resizable.
QSize InnerSizeFor(const QWidget* w, double width, double height);
// False while the frame is assumed: before the window manager has framed a top-level window.
bool FrameKnown(const QWidget* w);
// Outer minus inner size, in twips.
double FrameWidth(const QWidget* w);
double FrameHeight(const QWidget* w);

}  // namespace zuduze::twips
