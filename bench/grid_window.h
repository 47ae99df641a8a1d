#pragma once
// The warnings grid on the screen, as the main window's Bulletins tab shows
// it, for the benchmarks that measure what the grid costs.

#include <functional>
#include <optional>

class QMainWindow;

// Fills the window with the Bulletins tab's controls, the grid's view on
// them, and shows it.
void ShowWarningsGrid(QMainWindow& window);

// Runs what (the start's reload of the store), then the event loop until the
// grid shown by ShowWarningsGrid paints its rows: the wall time in seconds
// from the start of what to the end of that paint.  nullopt without the
// grid, or when it painted no rows within a minute.
std::optional<double> SecondsToListedRows(const std::function<void()>& what);
