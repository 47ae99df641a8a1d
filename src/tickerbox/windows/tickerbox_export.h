#pragma once
// What the shared library libtickerbox.so exports: only what carries this
// mark (the library is built with hidden symbols by default).

#include <QtGlobal>

#if defined(TICKERBOX_LIBRARY)
#define TICKERBOX_EXPORT Q_DECL_EXPORT
#else
#define TICKERBOX_EXPORT Q_DECL_IMPORT
#endif
