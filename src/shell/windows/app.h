#pragma once
// The program's start and the objects it shares program-wide.

#include "shell/program_state.h"

class QApplication;

// Starts the program and runs it until it ends; returns the exit code.
// The other parts' services are installed before (InstallServices).
int RunGalecrest(QApplication& app);
