#include "demo/demo_settings.h"

#include "files/item_reader.h"
#include "platform/files.h"

namespace rs {

DisplaySettings demonstrationSettings(MonitorClass monitor, const DemoChoices& choices) {
  DisplaySettings s = DisplaySettings::forMonitor(monitor, choices.slopeFileName);
  if (monitor == MonitorClass::EgaVga) s.traceXOffset = 0;
  s.savedRockCount = static_cast<int>(choices.rockCount);
  return s;
}

DemoSettingsRead parseDemoSettings(const std::string& bytes) {
  DemoSettingsRead r;
  r.display = parseDisplaySettings(bytes);
  r.slopeFileName = r.display.savedFileName;
  // Item 6 once more, as a whole number rather than a single.
  ItemReader items(bytes);
  for (int item = 1; item <= 5; ++item) items.readNumber();
  r.rockCount = items.readInteger();
  return r;
}

DemoSettingsRead readDemoSettings() { return parseDemoSettings(readFile(kDisplaySettingsFile)); }

}  // namespace rs
