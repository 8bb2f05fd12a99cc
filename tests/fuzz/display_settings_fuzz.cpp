// DISSAT.DAT as read by both programs: any bytes give the twelve items or error 6 (a number beyond the
// single range) or 62 (items missing). Settings that were read can be written again, and the record written
// reads back to the same settings: its numbers to seven significant digits, its strings exactly when they
// hold no double quote (the notation has no escape for one).
#include <cmath>

#include "files/display_settings.h"
#include "fuzz_check.h"

using namespace rs;

namespace {

// Seven significant digits are within 5E-7 of the value, relatively; reading them into a single adds at most
// half a unit in the last place (6E-8). Below the normal range only the absolute error counts.
bool closeTo(Single written, Single read) {
  const double a = written.value(), b = read.value();
  if (a == b) return true;
  return std::fabs(a - b) <= 5.6e-7 * std::fabs(a) + 1e-38;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DisplaySettings s;
  try {
    s = parseDisplaySettings(fuzz::bytesOf(data, size));
  } catch (const RunError& e) {
    FUZZ_EXPECT_CODE(e, err::Overflow, err::InputPastEnd);
    return 0;
  }
  const std::string record = displaySettingsRecord(s);
  FUZZ_CHECK(record.size() >= 2 && record.compare(record.size() - 2, 2, "\r\n") == 0);
  DisplaySettings back;
  try {
    back = parseDisplaySettings(record);
  } catch (const RunError&) {
    FUZZ_CHECK(!"a record the program wrote could not be read back");
  }
  FUZZ_CHECK(closeTo(s.xScale, back.xScale));
  FUZZ_CHECK(closeTo(s.yScale, back.yScale));
  FUZZ_CHECK(closeTo(s.screenMode, back.screenMode));
  FUZZ_CHECK(closeTo(s.traceXOffset, back.traceXOffset));
  FUZZ_CHECK(closeTo(s.edgeXOffset, back.edgeXOffset));
  FUZZ_CHECK(closeTo(s.savedRockCount, back.savedRockCount));
  FUZZ_CHECK(closeTo(s.lineColour, back.lineColour));
  FUZZ_CHECK(closeTo(s.panelColour, back.panelColour));
  FUZZ_CHECK(closeTo(s.traceColour, back.traceColour));
  FUZZ_CHECK(closeTo(s.slopeFillColour, back.slopeFillColour));
  if (s.tilePattern.find('"') == std::string::npos && s.savedFileName.find('"') == std::string::npos) {
    FUZZ_CHECK(back.tilePattern == s.tilePattern);
    FUZZ_CHECK(back.savedFileName == s.savedFileName);
  }
  return 0;
}
