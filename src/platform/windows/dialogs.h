#pragma once
// The desktop's message boxes behind the message hooks of plain classes.

namespace platform {

// Installs real boxes for showMessage, askYesNo, showMessageModeless and
// askYesNoAsync.  Every box stays on top; the modeless ones and the
// awaited question run no event loop of their own.
void installDesktopDialogs();

}  // namespace platform
