#include "shell/create_dialog.h"

#include <string>
#include <string_view>

#include "files/file_names.h"
#include "files/slope_writer.h"
#include "platform/entry.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace rs {

namespace {

// The dialog's screens are bright white on red with border 2; every input field is black and what is typed
// into it bright white on black. The confirmation's "? " blinks.
constexpr int kWhite = 15;
constexpr int kRed = 4;
constexpr int kBlack = 0;
constexpr int kBorder = 2;
constexpr int kBlinkingWhite = kWhite + 16;

constexpr int kNumberFieldWidth = 6;
constexpr int kNameFieldWidth = 14;
constexpr int kLocationFieldWidth = 70;
// The location prompt asks for less than 70 characters; the editor stops there, inside its field.
constexpr size_t kLocationMaxLength = 69;
constexpr int kLocationRow = 12;
constexpr int kLocationColumn = 6;
constexpr int kCellFieldColumn = 51;

void screenColours(Machine& m) { m.color(kWhite, kRed); }
void fieldColours(Machine& m) { m.color(kWhite, kBlack); }

// A black field of `width` cells; the colours are the screen's again afterwards.
void drawField(Machine& m, int row, int col, int width) {
  fieldColours(m);
  m.write(row, col, std::string(static_cast<size_t>(width), ' '));
  screenColours(m);
}

// Reads one line typed at (row, col) in the field colours, without prompt, with the cursor shown while
// typing.
std::string typeLine(Machine& m, int row, int col) {
  fieldColours(m);
  m.locate(row, col);
  m.showCursor(true);
  std::string text = readLine(m);
  m.showCursor(false);
  screenColours(m);
  return text;
}

// Y or y is yes, N or n is no; other keys are ignored.
bool yesOrNo(Machine& m) {
  for (;;) {
    Key k = m.waitKey();
    if (k.isLetter('Y')) return true;
    if (k.isLetter('N')) return false;
  }
}

// " ARE DATA ENTRIES CORRECT (Y/N) " at the row, then its answer.
bool entriesCorrect(Machine& m, int row) {
  fieldColours(m);
  m.write(row, 23, " ARE DATA ENTRIES CORRECT (Y/N) ");
  m.color(kBlinkingWhite, kBlack);
  m.out().text("? ");
  screenColours(m);
  return yesOrNo(m);
}

// A number field: 6 black cells at (row, col) holding the entry's "? " and the typed text. After Enter the
// echo of the entry is wiped (the field black again, cells past it in the screen's colours), so that the
// value written over the field afterwards stands alone. Returns the typed text.
std::string readNumberField(Machine& m, int row, int col) {
  drawField(m, row, col, kNumberFieldWidth);
  fieldColours(m);
  m.locate(row, col);
  m.showCursor(true);
  std::string text = inputText(m, "");
  m.showCursor(false);
  const int echoed = 2 + static_cast<int>(text.size());
  for (int p = 0; p < echoed; ++p) {
    const int r = row + (col - 1 + p) / m.columns();
    const int c = (col - 1 + p) % m.columns() + 1;
    if (r > m.rows()) break;
    if (p < kNumberFieldWidth) {
      fieldColours(m);
    } else {
      screenColours(m);
    }
    m.write(r, c, " ");
  }
  screenColours(m);
  return text;
}

// Writes the value taken over its field as a plain number.
void showFieldValue(Machine& m, int row, int col, Ext v) {
  fieldColours(m);
  m.locate(row, col);
  m.out().number(v);
  screenColours(m);
}

// A header value: CINT of the number at the start of the typed text (error 6 outside -32768..32767).
int16_t headerValue(Machine& m, int row, int col) {
  const int16_t v = cint(numberAtStart(readNumberField(m, row, col)));
  showFieldValue(m, row, col, v);
  return v;
}

// A cell value: the number at the start of the typed text, stored as a real without rounding to a whole.
Single cellValue(Machine& m, int row) {
  const Single v = numberAtStart(readNumberField(m, row, kCellFieldColumn));
  showFieldValue(m, row, kCellFieldColumn, v);
  return v;
}

// The location editor on row 12 from column 6: Backspace takes back the last character, Enter ends;
// control codes, two-code keys, code 255 and the double quote (which the file's notation cannot hold) are
// ignored, and so is every character past the 69th. An empty text becomes UNKNOWN.
std::string editLocation(Machine& m) {
  std::string text;
  fieldColours(m);
  m.locate(kLocationRow, kLocationColumn);
  m.showCursor(true);
  for (;;) {
    const Key k = m.waitKey();
    if (k.twoCode()) continue;
    if (k.code == keycode::Backspace) {
      if (text.empty()) continue;
      text.pop_back();
      const int col = kLocationColumn + static_cast<int>(text.size());
      m.write(kLocationRow, col, " ");
      m.locate(kLocationRow, col);
      continue;
    }
    if (k.code == keycode::Enter) break;
    if (k.code < 32 || k.code == 255 || k.code == '"') continue;
    if (text.size() >= kLocationMaxLength) continue;
    m.out().putChar(k.code);
    text += static_cast<char>(k.code);
  }
  if (text.empty()) text = "UNKNOWN";
  m.showCursor(false);
  m.write(kLocationRow, kLocationColumn, text);
  screenColours(m);
  return text;
}

// The warning screen: whether the user has the slope's figures at hand (Y) or not (N).
bool warningScreen(Machine& m) {
  m.color(kWhite, kRed, kBorder);
  m.cls();
  m.write(7, 33, "IMPORTANT !!!");
  m.write(10, 10, "Before a new file can be made, the slope must be investigated to");
  m.write(11, 5, "determine the  NUMBER OF CELLS of the slope  and  their corresponding");
  m.write(12, 5, "SURFACE ROUGHNESS',   TANGENTIAL  COEFFICIENTS,   NORMAL  RESTITUTION");
  m.write(13, 5, "COEFFICIENTS, and their X-Y COORDINATES.  The ANALYSIS POSITION, and");
  m.write(14, 5, "INITIAL Y-ZONE COORDINATES must also be determined.");
  m.write(17, 15, "HAS THIS VITAL INFORMATION BEEN DETERMINED (Y/N) ?");
  return yesOrNo(m);
}

// The header screen, once through; returns whether its entries were confirmed.
bool headerScreen(Machine& m, std::string& slopeFileName, NewSlopeFile& slope) {
  m.cls();
  m.write(2, 23, "CREATING NEW ROCK SLOPE DATA FILE");
  m.write(4, 5, "1.  Using MS-DOS rules, enter the name of the new file.");
  m.write(5, 5, "    (Such as:  VELDMORE.DAT )");
  m.write(7, 25, "FILENAME = ");
  drawField(m, 7, 36, kNameFieldWidth);
  slopeFileName = typeLine(m, 7, 37);

  m.write(9, 5, "2.  Enter the LOCATION OF THE SLOPE ( Less than 70 characters ).");
  m.write(11, 9, "LOCATION:");
  drawField(m, kLocationRow, kLocationColumn, kLocationFieldWidth);
  slope.location = editLocation(m);

  m.write(14, 5, "3.  ENTER the TOTAL NUMBER OF CELLS ");
  slope.cellCount = headerValue(m, 14, 41);
  m.write(16, 5, "4.  ENTER ANALYSIS POSITION (Number Only) ");
  slope.analysisX = headerValue(m, 16, 47);
  m.write(18, 5, "5.  Enter the number of the UPPERMOST INITIAL VERTICAL Y ZONE COORDINATE.");
  slope.startYUpper = headerValue(m, 19, 34);
  m.write(21, 5, "6.  Enter the number of the LOWERMOST INITIAL VERTICAL Y ZONE COORDINATE.");
  slope.startYLower = headerValue(m, 22, 34);

  return entriesCorrect(m, 24);
}

// The screen of cell i, once through; returns whether its entries were confirmed. Its starting X is the
// ending X of the cell before (0 for cell 1).
bool cellScreen(Machine& m, NewSlopeFile& slope, int i) {
  CellEntry& cell = slope.table[static_cast<size_t>(i)];
  const CellEntry& previous = slope.table[static_cast<size_t>(i - 1)];
  m.cls();
  cell[cellColumn::number] = i;

  m.write(6, 5, "1.  SURFACE ROUGHNESS (FT.) . . . . . . . . .");
  m.write(8, 5, "2.  TANGENTIAL COEFFICIENT  . . . . . . . . .");
  m.write(10, 5, "3.  NORMAL COEFFICIENT OF RESTITUTION . . . .");
  m.write(12, 5, "4.  Starting X Coordinate = PREVIOUS CELL'S ENDING X COORDINATE =");
  m.out().number(previous[cellColumn::endX]);
  m.write(14, 5, "5.  STARTING  Y  COORDINATE . . . . . . . . .");
  m.write(16, 5, "6.  ENDING  X  COORDINATE . . . . . . . . . .");
  m.write(18, 5, "7.  ENDING  Y  COORDINATE . . . . . . . . . .");
  m.write(2, 24, "INPUT DATA FOR CELL NUMBER ");

  for (int row : {2, 6, 8, 10, 14, 16, 18}) drawField(m, row, kCellFieldColumn, kNumberFieldWidth);
  m.color(kBlinkingWhite, kBlack);
  m.locate(2, 52);
  m.out().number(i);
  screenColours(m);

  cell[cellColumn::roughness] = cellValue(m, 6);
  cell[cellColumn::tangential] = cellValue(m, 8);
  cell[cellColumn::normal] = cellValue(m, 10);
  cell[cellColumn::beginX] = previous[cellColumn::endX];
  cell[cellColumn::beginY] = cellValue(m, 14);
  cell[cellColumn::endX] = cellValue(m, 16);
  cell[cellColumn::endY] = cellValue(m, 18);

  return entriesCorrect(m, 22);
}

// The bad-file-name screen: asks for a new name until one is confirmed.
std::string badFileNameScreen(Machine& m) {
  for (;;) {
    m.cls();
    m.write(10, 20, "BAD FILE NAME,   PLEASE RENAME FILE.");
    m.locate(12, 23);
    m.showCursor(true);
    std::string name = inputText(m, "FILENAME: ");
    m.showCursor(false);
    m.cls();
    m.write(8, 34, name);
    m.write(12, 28, "IS THIS CORRECT (Y/N) ?");
    if (yesOrNo(m)) return name;
  }
}

// Writes the file, replacing one of that name (whatever the case of its letters) and keeping the old one
// as its backup (NAME.BAK). Every failure of the writing (a bad name, a missing folder, a read-only file, a
// full disk) leads to the bad-file-name screen and then to writing again under the new name. The name is
// shown as typed and looked up without the blanks around it. The bytes go
// to a temporary file that is moved over the name only when complete, so a failure part way leaves an old
// file of that name as it was.
void writeSlopeFile(Machine& m, std::string& slopeFileName, const NewSlopeFile& slope) {
  for (;;) {
    m.cls();
    m.write(10, 18, "Writing Rock Data File Called  ");
    m.out().text(slopeFileName);
    try {
      const std::string path = pathForPcName(slopeFileName);
      writeFileKeepingBackup(path, slopeFileBytes(slope), backupNameFor(path));
      return;
    } catch (const RunError&) {
      slopeFileName = badFileNameScreen(m);
    }
  }
}

}  // namespace

CreateOutcome runCreateDialog(Machine& m, std::string& slopeFileName) {
  if (!warningScreen(m)) return CreateOutcome::Declined;

  NewSlopeFile slope;
  while (!headerScreen(m, slopeFileName, slope)) {
  }
  if (slope.cellCount < 0) raise(err::SubscriptOutOfRange);  // the cell entry table cannot be made
  slope.table.assign(static_cast<size_t>(slope.cellCount) + 1, CellEntry{});

  for (int i = 1; i <= slope.cellCount; ++i) {
    while (!cellScreen(m, slope, i)) {
    }
  }

  writeSlopeFile(m, slopeFileName, slope);
  return CreateOutcome::Written;
}

}  // namespace rs
