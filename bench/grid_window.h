#pragma once
// The warnings grid on the screen, as the main window's Bulletins tab shows
// it, for the benchmarks that measure what the grid costs.

class QMainWindow;

// Fills the window with the Bulletins tab's controls, the grid's view on
// them, and shows it.
void ShowWarningsGrid(QMainWindow& window);
