#pragma once
// The program's start and the objects it shares program-wide.

class CRegSettings;
class QApplication;

// The one settings store of the main program.
extern CRegSettings* gSettings;

// Starts the program and runs it until it ends; returns the exit code.
// The other parts' services are installed before (InstallServices).
int RunGalecrest(QApplication& app);
