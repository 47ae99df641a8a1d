// Galecrest: severe-weather alerts for the counties and zones the user chose.
#include <QApplication>

#include "assembly.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  return RunAssembledGalecrest(app);
}
