#include "shell/error_screen.h"

#include "screens/text_screen_restore.h"

namespace rs {

void errorRecoveryScreen(Machine& m, const std::string& slopeFileName, const RunError& error) {
  m.color(yellowOnBlue);
  m.textMode();
  m.showCursor(false);
  ItemSink& out = m.out();

  m.color(blinkingColour(PcColour::Yellow), colourNumber(PcColour::Blue));
  m.write(2, 33, "!!! PROBLEM !!!");
  m.color(PcColour::Yellow, PcColour::Blue);
  m.write(5, 30, "FILENAME: ");
  m.color(PcColour::White, PcColour::Blue);
  out.text(slopeFileName);
  m.color(PcColour::Yellow, PcColour::Blue);
  m.write(8, 10, "1.  Is this file name correct?");
  m.write(10, 10, "2.  Have Disk Drives and Directories Been Properly Set?");
  m.write(12, 10, "3.  TRELK's description of problem:");
  m.write(14, 14, "a.  Error Code Number: ");
  out.number(error.code());
  m.write(15, 14, "b.  Error Encountered in line number");
  out.number(error.step());
  m.write(20, 23, "PRESS  R  TO RETRY RUNNING PROGRAM");
  m.write(22, 27, "PRESS  D  TO RETURN TO DOS");

  for (;;) {
    const Key k = m.waitKey();
    if (k.isLetter('R')) return;
    if (k.isLetter('D')) {
      restoreTextScreen(m);
      throw ProgramExit{0};
    }
  }
}

}  // namespace rs
