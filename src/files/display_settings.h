#pragma once
// The display values of the chosen monitor class, as DISSAT.DAT holds them (one line of twelve items).
#include <array>
#include <string>
#include <string_view>

#include "platform/numbers.h"

namespace rs {

// 1 monochrome, 2 CGA (four colours), 3 EGA/VGA (sixteen colours).
enum class MonitorClass { Monochrome = 1, Cga = 2, EgaVga = 3 };

// What each monitor class is: the display values written for it and the colours its screen has.
struct MonitorSpec {
  MonitorClass monitor;
  double xScale, yScale;  // design grid to screen pixels
  int screenMode;         // the graphics screen (ScreenMode)
  int traceXOffset, edgeXOffset;
  int lineColour, panelColour, traceColour, slopeFillColour;
  std::string_view tilePattern;  // carried in the file; nothing draws with it
  int colours;                   // colour numbers of the screen
};

inline constexpr std::array<MonitorSpec, 3> monitorClasses{{
    // A fill pattern of eight bytes, two of them 0, on the monochrome screen.
    {MonitorClass::Monochrome, 1, 1, 2, 0, -2, 1, 1, 1, 1, std::string_view("\x10\x28\x54\x10\x92\x28\x00\x00", 8), 2},
    {MonitorClass::Cga, 0.5, 1, 1, 0, -1, 2, 1, 3, 2, "TOVK", 4},
    {MonitorClass::EgaVga, 1, 1.75, 9, -1, -2, 15, 6, 10, 1, "TOVK", 16},
}};

// The entry of a monitor class in monitorClasses.
constexpr const MonitorSpec& monitorSpec(MonitorClass monitor) {
  return monitorClasses[static_cast<size_t>(static_cast<int>(monitor) - 1)];
}

struct DisplaySettings {
  Single xScale;              // item 1: design grid (640 wide) to screen pixels, horizontally
  Single yScale;              // item 2: design grid (200 high) to screen pixels, vertically
  Single screenMode;          // item 3: graphics screen 2, 1 or 9
  Single traceXOffset;        // item 4: added to the rock's pixel column for trace points and cell marks
  Single edgeXOffset;         // item 5: added to the pixel column of rock frames, the edge test and distance ticks
  Single savedRockCount;      // item 6: the demonstration's rock count; 0 from the interactive program
  Single lineColour;          // item 7: axes, ticks, outline, ground fill border, legend box (not on CGA)
  Single panelColour;         // item 8: rock frames, cell marks, legend box on CGA
  Single traceColour;         // item 9: trace points
  Single slopeFillColour;     // item 10: the ground below the outline
  std::string tilePattern;    // item 11: carried in the file; nothing draws with it
  std::string savedFileName;  // item 12: the slope file name when the file was written

  // The values written for a monitor class, with the given file name as item 12.
  static DisplaySettings forMonitor(MonitorClass monitor, const std::string& fileName);
  bool isCga() const { return xScale.value() == 0.5f; }
};

// Whether the settings describe a screen the programs have: the screen mode and the two scales of one of the
// three monitor classes, and the four colours within that screen's colours. A file that reads but fails this
// is as damaged as one that does not read.
bool hasScreenFor(const DisplaySettings& s);

// The file's bytes: the twelve items in the item notation, one line ended by CR LF.
std::string displaySettingsRecord(const DisplaySettings& s);
// Reads the twelve items from a file's bytes (the item reader's errors: 62 when items are missing, ...).
DisplaySettings parseDisplaySettings(const std::string& bytes);

void writeDisplaySettings(const DisplaySettings& s);  // creates or replaces DISSAT.DAT
DisplaySettings readDisplaySettings();                // reads DISSAT.DAT

inline constexpr const char* kDisplaySettingsFile = "DISSAT.DAT";

}  // namespace rs
