#pragma once
// The colour chooser of the property page: the colour dialog, opened with
// black chosen and the custom colours near-white, and moved 10 pixels right
// and down from where it would appear.

#include <QPoint>
#include <QtGlobal>

#include "tickerbox/windows/tickerbox_export.h"

class QWidget;

namespace TKBTxtScrll {

struct ColorChoice {
  quint32 color = 0;  // an OLE colour
  bool cancelled = true;
};

// Shows the colour dialog modally; (the colour, not cancelled) when the user
// chose OK, else (0, cancelled).
TICKERBOX_EXPORT ColorChoice ShowColorDialog(QWidget* owner);

// Moves the window by the offset, once, when it is first shown, then lets go
// of it: our stand-in for the window hook that moved the system's dialog.
TICKERBOX_EXPORT void MoveWhenShown(QWidget* window, QPoint offset = QPoint(10, 10));

}  // namespace TKBTxtScrll
