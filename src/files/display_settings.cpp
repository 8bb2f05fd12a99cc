#include "files/display_settings.h"

#include "files/item_reader.h"
#include "platform/files.h"
#include "platform/number_form.h"

namespace rs {

DisplaySettings DisplaySettings::forMonitor(MonitorClass monitor, const std::string& fileName) {
  DisplaySettings s;
  switch (monitor) {
    case MonitorClass::Monochrome:
      s.xScale = 1;
      s.yScale = 1;
      s.screenMode = 2;
      s.traceXOffset = 0;
      s.edgeXOffset = -2;
      s.lineColour = 1;
      s.panelColour = 1;
      s.traceColour = 1;
      s.slopeFillColour = 1;
      // A fill pattern of eight bytes, two of them 0; it is carried in the file and never drawn with.
      s.tilePattern = std::string("\x10\x28\x54\x10\x92\x28\x00\x00", 8);
      break;
    case MonitorClass::Cga:
      s.xScale = 0.5;
      s.yScale = 1;
      s.screenMode = 1;
      s.traceXOffset = 0;
      s.edgeXOffset = -1;
      s.lineColour = 2;
      s.panelColour = 1;
      s.traceColour = 3;
      s.slopeFillColour = 2;
      s.tilePattern = "TOVK";
      break;
    case MonitorClass::EgaVga:
      s.xScale = 1;
      s.yScale = 1.75;
      s.screenMode = 9;
      s.traceXOffset = -1;
      s.edgeXOffset = -2;
      s.lineColour = 15;
      s.panelColour = 6;
      s.traceColour = 10;
      s.slopeFillColour = 1;
      s.tilePattern = "TOVK";
      break;
  }
  s.savedRockCount = 0;
  s.savedFileName = fileName;
  return s;
}

bool hasScreenFor(const DisplaySettings& s) {
  int colours = 0;
  for (MonitorClass monitor : {MonitorClass::Monochrome, MonitorClass::Cga, MonitorClass::EgaVga}) {
    const DisplaySettings made = DisplaySettings::forMonitor(monitor, {});
    if (s.screenMode.value() == made.screenMode.value() && s.xScale.value() == made.xScale.value() &&
        s.yScale.value() == made.yScale.value())
      colours = monitor == MonitorClass::Monochrome ? 2 : monitor == MonitorClass::Cga ? 4 : 16;
  }
  if (colours == 0) return false;
  for (Single c : {s.lineColour, s.panelColour, s.traceColour, s.slopeFillColour}) {
    // Colours are taken to the nearest whole number where they are drawn with.
    const float v = c.value();
    if (!(v > -0.5f && v < static_cast<float>(colours) - 0.5f)) return false;
  }
  return true;
}

std::string displaySettingsRecord(const DisplaySettings& s) {
  std::string line;
  for (Single v : {s.xScale, s.yScale, s.screenMode, s.traceXOffset, s.edgeXOffset, s.savedRockCount,
                   s.lineColour, s.panelColour, s.traceColour, s.slopeFillColour}) {
    line += dataNumber(v);
    line += ',';
  }
  line += '"' + s.tilePattern + "\",\"" + s.savedFileName + "\"\r\n";
  return line;
}

DisplaySettings parseDisplaySettings(const std::string& bytes) {
  ItemReader items(bytes);
  DisplaySettings s;
  s.xScale = items.readSingle();
  s.yScale = items.readSingle();
  s.screenMode = items.readSingle();
  s.traceXOffset = items.readSingle();
  s.edgeXOffset = items.readSingle();
  s.savedRockCount = items.readSingle();
  s.lineColour = items.readSingle();
  s.panelColour = items.readSingle();
  s.traceColour = items.readSingle();
  s.slopeFillColour = items.readSingle();
  s.tilePattern = items.readString();
  s.savedFileName = items.readString();
  return s;
}

void writeDisplaySettings(const DisplaySettings& s) { writeFile(kDisplaySettingsFile, displaySettingsRecord(s)); }

DisplaySettings readDisplaySettings() { return parseDisplaySettings(readFile(kDisplaySettingsFile)); }

}  // namespace rs
