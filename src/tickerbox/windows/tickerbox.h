#pragma once
// Tickerbox, libtickerbox.so (version 2.0.5): the scrolling text control
// tkbTextScroll, its property page "Color Options" and its about box.
//
// The original is an ActiveX control library; this is how its COM identity
// maps onto Qt on Linux:
//
// - Class registration: there is none.  A host creates the control by name
//   through tickerbox_create_control(), which knows the ProgID
//   "TKBTxtScrll.tkbTextScroll" and the class name "tkbTextScroll".  The
//   fixed GUIDs, the type library's name and version, the misc status and the
//   dispatch ids are kept as constants in tickerbox/identity.h.
// - The dispatch interface _tkbTextScroll: the properties are Q_PROPERTYs
//   declared in the interface's slot order (BackColor ... WordWrap, with
//   IsScrolling read-only); the methods About, Refresh, StartScroll,
//   StopScroll and LoadFromFile are public slots.  Hosts call them by name
//   (QObject::setProperty, QMetaObject::invokeMethod) in place of the
//   dispatch ids, or directly through tkb_text_scroll.h.
// - The enumerations: Q_ENUMs of the class cTKBEnums, with the same values.
// - The event interface __tkbTextScroll: Qt signals of the same names and
//   order (Click ... ScrollFinished).  Their arguments are passed by value.
// - The property-changed notification: the signal propertyChanged(name).
// - The property bag: tkb::PropertyBag, an ordered store of names and
//   values; the control's ReadProperties and WriteProperties take one, with
//   the container's ambient background colour and font.
// - Colours are OLE colours, 32-bit: red + 256 * green + 65536 * blue.
// - The error report (a critical message box titled "Error") can be handed
//   to a handler of the host's: tkb::SetControlErrorHandler().

#include <QWidget>

#include "tickerbox/identity.h"
#include "tickerbox/windows/error_report.h"
#include "tickerbox/windows/options_page.h"
#include "tickerbox/windows/tickerbox_export.h"
#include "tickerbox/windows/tkb_text_scroll.h"

// A new control for the class name or ProgID (compared without regard to
// case), with the given parent; nullptr for any other name.
extern "C" TICKERBOX_EXPORT QWidget* tickerbox_create_control(const char* className, QWidget* parent);
