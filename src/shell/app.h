#pragma once
// The program's start and the objects it shares program-wide.

class CRegSettings;
class QApplication;

// The one settings store of the main program.
extern CRegSettings* gSettings;

// Version 4.2.0.
inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 2;
inline constexpr int kVersionRevision = 0;

// Starts the program and runs it until it ends; returns the exit code.
int RunGalecrest(QApplication& app);
