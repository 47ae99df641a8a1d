#pragma once
// The main window's picture list (MainImage), drawn.

#include <QIcon>
#include <QPixmap>

#include "shell/main_frame.h"

// The picture at its position, drawn at the given size.
QPixmap MainImagePixmap(MainImage image, int size = 64);
QIcon MainImageIcon(MainImage image);
