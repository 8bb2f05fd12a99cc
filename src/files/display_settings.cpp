/*
 * Fills display settings from a table of monitor classes and carries them to and from a file as
 * one comma-separated record. The record has no field names, so writer and parser depend on the
 * same item order. Nor does it hold the monitor class, so the screen check looks for a class whose
 * mode and scales match.
 */
#include "files/display_settings.h"

#include "files/item_reader.h"
#include "platform/files.h"
#include "platform/number_form.h"

namespace rs {

DisplaySettings DisplaySettings::forMonitor(MonitorClass monitor, const std::string& fileName) {
  DisplaySettings s;
  // Set before the class test, so that settings for an unknown class still carry the file name.
  s.savedFileName = fileName;
  const int n = static_cast<int>(monitor);
  if (n < 1 || n > static_cast<int>(monitorClasses.size())) return s;  // no class: every value 0
  const MonitorSpec& m = monitorSpec(monitor);
  s.xScale = m.xScale;
  s.yScale = m.yScale;
  s.screenMode = m.screenMode;
  s.traceXOffset = m.traceXOffset;
  s.edgeXOffset = m.edgeXOffset;
  s.lineColour = m.lineColour;
  s.panelColour = m.panelColour;
  s.traceColour = m.traceColour;
  s.slopeFillColour = m.slopeFillColour;
  s.tilePattern = std::string(m.tilePattern);
  s.savedRockCount = 0;
  return s;
}

bool hasScreenFor(const DisplaySettings& s) {
  int colours = 0;
  for (const MonitorSpec& m : monitorClasses) {
    // Passing the table through forMonitor puts both sides of the exact comparison in the form the
    // settings store.
    const DisplaySettings made = DisplaySettings::forMonitor(m.monitor, {});
    if (s.screenMode.value() == made.screenMode.value() && s.xScale.value() == made.xScale.value() &&
        s.yScale.value() == made.yScale.value())
      colours = m.colours;
  }
  if (colours == 0) return false;
  for (Single c : {s.lineColour, s.panelColour, s.traceColour, s.slopeFillColour}) {
    // Colours are taken to the nearest whole number where they are drawn with.
    const float v = c.value();
    // With 4 colours this admits values above -0.5 and below 3.5, so 3.4 passes as colour 3. The
    // negated form also refuses NaN, for which each comparison is false.
    if (!(v > -0.5f && v < static_cast<float>(colours) - 0.5f)) return false;
  }
  return true;
}

// savedRockCount comes sixth, ahead of the colours. A change of order here needs the same change
// in parseDisplaySettings, or values land in the wrong fields.
std::string displaySettingsRecord(const DisplaySettings& s) {
  std::string line;
  for (Single v : {s.xScale, s.yScale, s.screenMode, s.traceXOffset, s.edgeXOffset, s.savedRockCount, s.lineColour,
                   s.panelColour, s.traceColour, s.slopeFillColour}) {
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
