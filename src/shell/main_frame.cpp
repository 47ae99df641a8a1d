#include "main_frame.h"

namespace {

class SilentFrame : public MainFrame {
 public:
  void SetStatus(const QString&) override {}
  void SetLastUpdated(const QString&) override {}
  void SetTrayImage(MainImage, const std::optional<QString>&) override {}
  void SetCaption(const QString&) override {}
  void RestoreCaption() override {}
  bool IsMinimized() const override { return false; }
  void ShowBulletins() override {}
  void SetMainTimerEnabled(bool) override {}
  void SetCommandEnabled(Command, bool) override {}
  void StartFlashing() override {}
};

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
