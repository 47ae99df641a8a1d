#pragma once
// Sizing a window to its layout, so that nothing in it is drawn over
// anything else and it fits a small screen (1366 x 768).

class QWidget;

// The window's least size becomes its layout's least size, with the height
// that its word-wrapped labels need at that width (a plain layout leaves
// that out, and the labels are then drawn over their neighbours); the
// window opens at its layout's preferred size where the screen has room
// for it, within the screen's free area less a title bar, and never below
// the least size.
void SizeToLayout(QWidget* window);

// Places a window that is about to open centred over the program's main
// window (the top-level window named "frmMain") while that is shown, else
// centred on the screen; always within the screen's free area.
void PlaceOverMainWindow(QWidget* window);

// The height a window's title bar and frame are taken to need when the
// window is not yet shown.
inline constexpr int kFrameAllowance = 40;
