#pragma once
// The program's assembly: its subsystems' services and windows installed on
// the application, then the program's run to its end.

#include <QApplication>

int RunAssembledGalecrest(QApplication& app);
