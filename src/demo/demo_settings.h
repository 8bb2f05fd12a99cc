#pragma once
// DISSAT.DAT as the demonstration uses it: the display settings of the chosen monitor, with the number of
// rocks in item 6 and the slope data file's name in item 12, so that both outlive the clearing at the end
// of every cycle.
#include <string>

#include "demo/setup_screen.h"
#include "files/display_settings.h"

namespace rs {

// The settings of a monitor class for the demonstration: those of the interactive program, except that on
// EGA/VGA trace points are not moved a column to the left (traceXOffset 0), and with the rock count and the
// file name as items 6 and 12.
DisplaySettings demonstrationSettings(MonitorClass monitor, const DemoChoices& choices);

// What a cycle reads back from DISSAT.DAT.
struct DemoSettingsRead {
  DisplaySettings display;
  Int16 rockCount;            // item 6, read as a whole number (error 6 outside -32768..32767)
  std::string slopeFileName;  // item 12
};
DemoSettingsRead parseDemoSettings(const std::string& bytes);
DemoSettingsRead readDemoSettings();

}  // namespace rs
