#pragma once
// The main window's picture list (MainImage), drawn; and the pictures
// shipped in the program folder (the splash's, the radar and satellite maps).

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "shell/main_frame.h"

// The picture at its position, drawn at the given size.
QPixmap MainImagePixmap(MainImage image, int size = 64);
QIcon MainImageIcon(MainImage image);

// The picture file name of the program folder, drawn at size.  It is read
// whole and decoded from memory (platform::readPicture: a named pipe or a
// device in its place is never opened nor waited on).  A missing file, or
// one that holds no picture, gives a null pixmap; one that is there but
// cannot be read is logged under tag, with why.
QPixmap ProgramFolderPicture(const QString& name, const QString& tag, QSize size);
