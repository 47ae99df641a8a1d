#pragma once
// Waiting, without an event loop of one's own, until a window shown has
// been painted on the screen: the start-up lets the main window paint
// before it reloads the stored warnings, which with a full store takes a
// while.

#include <functional>

class QWidget;

// Calls next from the event loop once the window (or a control in it) has
// had a paint event after this call and that paint has gone to the screen;
// when the window is not on the screen (hidden, minimised) as soon as the
// event loop runs; and at the latest after deadlineMs, so that a desktop
// that never shows the window does not hold the caller up.
void WhenPainted(QWidget* window, std::function<void()> next, int deadlineMs = 2000);
