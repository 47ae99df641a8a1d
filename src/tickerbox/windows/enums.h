#pragma once
// cTKBEnums: the class that carries the control's enumerations.  It has no
// members and cannot be created; the enumerations are registered with Qt's
// meta-object system, so hosts can read their names and values, and the
// control's properties take and give them.  Every value is 32-bit, and a
// property stores any value it is given, listed or not.

#include <QObject>

#include "tickerbox/windows/tickerbox_export.h"

class TICKERBOX_EXPORT cTKBEnums {
  Q_GADGET

 public:
  cTKBEnums() = delete;

  enum tkbScrollText_ScrollDirection : int {
    tkbDefault = 0,  // scrolls like tkbVertical
    tkbVertical = 1,
    tkbHorizontal = 2,
  };
  Q_ENUM(tkbScrollText_ScrollDirection)

  enum tkbScrollText_TextJustify : int {
    tkbJustifyDefault = 0,  // aligns like tkbJustifyLeft
    tkbJustifyCenter = 1,
    tkbJustifyRight = 2,
    tkbJustifyLeft = 3,
  };
  Q_ENUM(tkbScrollText_TextJustify)

  enum tkbScrollText_DropShadowDirection : int {
    tkbDropShadowDefault = 0,  // casts the shadow like tkbDropShadowSouthEast
    tkbDropShadowNorthWest = 1,
    tkbDropShadowNorthEast = 2,
    tkbDropShadowSouthWest = 3,
    tkbDropShadowSouthEast = 4,
  };
  Q_ENUM(tkbScrollText_DropShadowDirection)

  enum tkbBorderStyles : int {
    None = 0,
    FixedSingle = 1,
  };
  Q_ENUM(tkbBorderStyles)

  enum tkbBackStyle : int {
    Opaque = 1,
    Transparent = 0,
  };
  Q_ENUM(tkbBackStyle)
};
