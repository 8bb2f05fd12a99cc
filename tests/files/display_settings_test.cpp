// DISSAT.DAT: the record of each monitor class and reading it back, also when another program wrote it.
#include "files/display_settings.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace rs {
namespace {

TEST(DisplaySettings, RecordOfEachMonitorClass) {
  // The tile pattern of this class ends in two zero bytes, so the expected string is built from
  // the array's size, less the closing null; built from the pointer alone it would end at the
  // first zero.
  static const char mono[] = "1,1,2,0,-2,0,1,1,1,1,\"\x10\x28\x54\x10\x92\x28\x00\x00\",\"\"\r\n";
  EXPECT_EQ(displaySettingsRecord(DisplaySettings::forMonitor(MonitorClass::Monochrome, "")),
            std::string(mono, sizeof mono - 1));
  EXPECT_EQ(displaySettingsRecord(DisplaySettings::forMonitor(MonitorClass::Cga, "")),
            ".5,1,1,0,-1,0,2,1,3,2,\"TOVK\",\"\"\r\n");
  EXPECT_EQ(displaySettingsRecord(DisplaySettings::forMonitor(MonitorClass::EgaVga, "SLOPE.DAT")),
            "1,1.75,9,-1,-2,0,15,6,10,1,\"TOVK\",\"SLOPE.DAT\"\r\n");
}

TEST(DisplaySettings, EachClassReadsBackAsWritten) {
  for (MonitorClass mc : {MonitorClass::Monochrome, MonitorClass::Cga, MonitorClass::EgaVga}) {
    const DisplaySettings s = DisplaySettings::forMonitor(mc, "A.DAT");
    const DisplaySettings r = parseDisplaySettings(displaySettingsRecord(s));
    // Settings are compared through their records, so a difference in a field that the record
    // leaves out would not show here.
    EXPECT_EQ(displaySettingsRecord(r), displaySettingsRecord(s)) << static_cast<int>(mc);
    EXPECT_EQ(r.tilePattern, s.tilePattern);
    // The parser is given only the record's text, so the CGA answer has to follow from the items
    // themselves.
    EXPECT_EQ(r.isCga(), mc == MonitorClass::Cga);
  }
}

TEST(DisplaySettings, ReadsARecordOfTheDemonstration) {
  // EGA/VGA with traceXOffset 0, its rock count in item 6 and its file name in item 12, spread over lines.
  const DisplaySettings r = parseDisplaySettings("1,1.75,9,0,-2,20,15,6,10,1,\"TOVK\"\r\n\"MY,SLOPE.DAT\"\r\n");
  // A line end parts items 11 and 12 just as a comma would, while the comma inside the quotes
  // stays part of the name.
  EXPECT_EQ(r.yScale.value(), 1.75f);
  EXPECT_EQ(r.screenMode.value(), 9.0f);
  EXPECT_EQ(r.traceXOffset.value(), 0.0f);
  EXPECT_EQ(r.savedRockCount.value(), 20.0f);
  EXPECT_EQ(r.lineColour.value(), 15.0f);
  EXPECT_EQ(r.panelColour.value(), 6.0f);
  EXPECT_EQ(r.traceColour.value(), 10.0f);
  EXPECT_EQ(r.slopeFillColour.value(), 1.0f);
  EXPECT_EQ(r.savedFileName, "MY,SLOPE.DAT");
  EXPECT_EQ(parseDisplaySettings("0.5,1,1,0,-1,0,2,1,3,2,\"TOVK\",\"\"").xScale.value(), 0.5f);
}

TEST(DisplaySettings, MissingItemsAreInputPastEnd) {
  // No items, then ten, then eleven of the twelve: an empty file name must still be present as a
  // pair of quotes.
  for (const char* bytes : {"", "1,1.75,9,-1,-2,0,15,6,10,1\r\n", "1,1.75,9,-1,-2,0,15,6,10,1,\"TOVK\"\r\n"}) {
    try {
      parseDisplaySettings(bytes);
      // Without this line a parse that throws nothing would pass unnoticed, since the code check
      // runs only in the handler.
      ADD_FAILURE() << "read: " << bytes;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), err::InputPastEnd) << bytes;
    }
  }
}

}  // namespace
}  // namespace rs
