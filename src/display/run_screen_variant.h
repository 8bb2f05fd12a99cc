#pragma once
// The values in which the run screens of the two programs differ. The interactive program's run screen is the
// default; the demonstration moves its title and panel, draws the height and distance labels on every screen,
// leaves out the analysis label on CGA, raises the height ticks, places the rock frames its own way and ends
// the run without a prompt.
#include <string_view>

namespace rs {

// The title row and the progress panel on one kind of screen: the 40-column CGA screen or the 80-column
// monochrome and EGA/VGA screens. Rows are fixed (title 1, rocks left 2, rock now rolling 4); columns count
// from 1 in the screen's own text grid.
struct PanelLayout {
  int titleCentre;                 // row 1: the file name from CINT(titleCentre - L / 2), L its length ...
  int titleColumn;                 // ... or from this column when it is not 0
  std::string_view rocksLeftText;  // set-up, row 2, with rockCount; empty: nothing in row 2 during the run
  int rocksLeftColumn;
  std::string_view nowRollingText;  // set-up, row 4
  int nowRollingColumn;
  // Before each rock: rockCount - K in "####" in row 2 and K in `rockNumberField` in row 4, at this column.
  // On the 80-column screens the column is converted as CINT(countColumn × xScale); the CGA column stands as
  // it is.
  int countColumn;
  std::string_view rockNumberField;
  std::string_view totalText;  // end of run, row 4, with rockCount
  int totalColumn;
  int clearColumn;  // end of run: blanks over row 2
  int clearWidth;
  std::string_view promptText;  // end of run, row 4, blinking; empty: no prompt (the run screen stays up)
  int promptColumn;
  int promptOffWidth;  // the blanks that hide the prompt
};

inline constexpr PanelLayout interactivePanelCga{
    .titleCentre = 20,
    .titleColumn = 0,
    .rocksLeftText = "ROCKS LEFT ####",
    .rocksLeftColumn = 26,
    .nowRollingText = "NOW ROLLING ",
    .nowRollingColumn = 25,
    .countColumn = 37,
    .rockNumberField = "####",
    .totalText = "ROCKS ROLLED =###",
    .totalColumn = 23,
    .clearColumn = 22,
    .clearWidth = 19,
    .promptText = "SPACE BAR CONTINUES",
    .promptColumn = 22,
    .promptOffWidth = 19,
};

inline constexpr PanelLayout interactivePanel{
    .titleCentre = 40,
    .titleColumn = 0,
    .rocksLeftText = "ROCKS LEFT TO ROLL ####",
    .rocksLeftColumn = 57,
    .nowRollingText = "ROCK NOW ROLLING ",
    .nowRollingColumn = 59,
    .countColumn = 76,
    .rockNumberField = "####",
    .totalText = "TOTAL ROCKS ROLLED =####",
    .totalColumn = 56,
    .clearColumn = 55,
    .clearWidth = 25,
    .promptText = "PRESS SPACE BAR TO CONTINUE",
    .promptColumn = 53,
    .promptOffWidth = 28,
};

inline constexpr PanelLayout demonstrationPanelCga{
    .titleCentre = 20,
    .titleColumn = 17,
    .rocksLeftText = "",
    .rocksLeftColumn = 0,
    .nowRollingText = "NOW ROLLING ",
    .nowRollingColumn = 25,
    .countColumn = 37,
    .rockNumberField = "###",
    .totalText = "ROCKS ROLLED =###",
    .totalColumn = 23,
    .clearColumn = 23,
    .clearWidth = 18,
    .promptText = "",
    .promptColumn = 0,
    .promptOffWidth = 0,
};

inline constexpr PanelLayout demonstrationPanel{
    .titleCentre = 40,
    .titleColumn = 34,
    .rocksLeftText = "ROCKS LEFT TO ROLL ####",
    .rocksLeftColumn = 55,
    .nowRollingText = "ROCK NOW ROLLING ",
    .nowRollingColumn = 57,
    .countColumn = 74,
    .rockNumberField = "####",
    .totalText = "TOTAL ROCKS ROLLED =####",
    .totalColumn = 55,
    .clearColumn = 55,
    .clearWidth = 24,
    .promptText = "",
    .promptColumn = 0,
    .promptOffWidth = 0,
};

struct RunScreenVariant {
  PanelLayout cgaPanel = interactivePanelCga;  // on the CGA screen (screen mode 1)
  PanelLayout panel = interactivePanel;        // on the monochrome and EGA/VGA screens
  // The height and distance labels on the CGA screen too (they are always drawn on the others).
  bool labelsOnCga = false;
  // The labels drawn right after the scales are fixed, before the marker, axes, outline, ground and cell
  // numbers (which then write over them where they meet); otherwise after the cell numbers. On CGA the
  // ground below the outline reaches the left edge and the bottom row, so labels drawn first are painted
  // over there and remain only in the text grid.
  bool labelsFirst = false;
  // The analysis position's label (N(analysisX) and an apostrophe) on the CGA screen; the marker is drawn
  // on every screen.
  bool analysisLabelOnCga = true;
  // Design rows added to the height ticks: row CINT((10 × k × pixelsPerFootY + heightTickRow) × yScale).
  int heightTickRow = 10;
  // The engine's frame placement of the demonstration (RunOptions::demonstrationPlacement).
  bool demonstrationPlacement = false;
};

// The demonstration program's run screen.
inline constexpr RunScreenVariant demonstrationRunScreen{
    .cgaPanel = demonstrationPanelCga,
    .panel = demonstrationPanel,
    .labelsOnCga = true,
    .labelsFirst = true,
    .analysisLabelOnCga = false,
    .heightTickRow = 8,
    .demonstrationPlacement = true,
};

}  // namespace rs
