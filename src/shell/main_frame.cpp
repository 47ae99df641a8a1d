#include "main_frame.h"

namespace {

MainFrame*& Current() {
  static SilentFrame silent;
  static MainFrame* current = &silent;
  return current;
}

}  // namespace

MainFrame& Frame() { return *Current(); }

void SetFrame(MainFrame* frame) {
  static SilentFrame silent;
  Current() = frame ? frame : &silent;
}
