#pragma once
// The main window's picture list, addressed by position from 1 as the
// program always has: three tray pictures, then the pictures of the
// about, safety and viewer windows.

#include <QIcon>
#include <QPixmap>

enum class MainImage {
  WarningsActive = 1,  // tray: warnings are active
  NoWarnings = 2,      // tray: no warnings
  CheckRunning = 3,    // tray: a check is running
  Flood = 4,
  Hurricane = 5,
  Program = 6,  // the program's own picture (About window, settings dialog)
  Lightning = 7,
  Tornado = 8,
};

// The picture at its position, drawn at the given size.
QPixmap MainImagePixmap(MainImage image, int size = 64);
QIcon MainImageIcon(MainImage image);
