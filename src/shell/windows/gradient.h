#pragma once
// The program's window background: a vertical gradient, dark blue
// (0, 0, 160) at the top to black at the bottom.

class QPainter;
class QWidget;

// Paints the gradient in overlapping bands over width x height.
void PaintGradient(QPainter& painter, double width, double height);
// Gives the window that gradient as its background.
void PaintGradient(QWidget* window);
