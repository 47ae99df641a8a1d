#pragma once
// The hourglass: the mouse pointer shows that the program is busy while
// an object of this class lives (only where the program has a screen).

namespace platform {

class BusyPointer {
 public:
  BusyPointer();
  ~BusyPointer();
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  bool set_ = false;
};

}  // namespace platform
