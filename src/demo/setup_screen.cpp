#include "demo/setup_screen.h"

#include "platform/entry.h"

namespace rs {

int setUpLineColumn(std::string_view slopeFileName) { return 40 - static_cast<int>((slopeFileName.size() + 42) / 2); }

void drawSetUpScreen(Machine& m, const DemoChoices& choices) {
  drawMonitorScreen(m, demonstrationMonitorLayout);
  const int column = setUpLineColumn(choices.slopeFileName);
  m.write(18, column, "(Data File = ");
  m.out().text(choices.slopeFileName).text("     Press 'F' To Change File)");
  m.write(20, column, "(Number Of Rocks To Roll =");
  m.out().number(static_cast<int>(choices.rockCount)).text(" Press 'N' To Change)");
}

MonitorClass setUpScreen(Machine& m, DemoChoices& choices) {
  for (;;) {
    drawSetUpScreen(m, choices);
    const Key k =
        readKeyWithBlink(m, [](const Key& key) { return key.isLetter('F') || key.isLetter('N') || isMonitorKey(key); });
    if (k.isLetter('F')) {
      choices.slopeFileName = demoFileNameScreen(m);
    } else if (k.isLetter('N')) {
      choices.rockCount = rockCountScreen(m);
    } else {
      return monitorClassOf(k);
    }
  }
}

bool acceptableDemoFileName(std::string_view name) {
  if (name.size() > 12 || name.size() < 4) return false;
  const std::string_view ending = name.substr(name.size() - 4);
  return ending == ".DAT" || ending == ".dat";
}

std::string demoFileNameScreen(Machine& m) {
  for (;;) {
    m.cls();
    m.write(11, 16, "Type Complete New File Name (such as: DEMO.DAT)");
    m.locate(13, 25);
    m.showCursor(true);
    std::string typed = readLine(m);
    m.showCursor(false);
    m.cls();
    if (acceptableDemoFileName(typed)) return typed;
  }
}

Int16 rockCountScreen(Machine& m) {
  m.cls();
  m.locate(10, 15);
  m.showCursor(true);
  const Int16 count = inputInteger(m, "ENTER NEW NUMBER OF ROCKS TO ROLL =");
  m.showCursor(false);
  m.cls();
  return count;
}

}  // namespace rs
