#pragma once
// The characters and attributes of what a machine shows, read back as the tests compare them: the text
// screen's rows, the text grid over a graphics picture, and runs of one attribute.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace rs::test {

// `length` characters of a text screen row from `column` on, blanks included.
inline std::string textAt(const TextScreen& s, int row, int column, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c) out += static_cast<char>(s.at(row, c).code);
  return out;
}

// A whole row of the text screen, all its columns.
inline std::string wholeRow(const TextScreen& s, int row) { return textAt(s, row, 1, TextScreen::kColumns); }
inline std::string wholeRow(const Machine& m, int row) { return wholeRow(m.textScreen(), row); }

// A row of the text screen as bytes, trailing blanks removed.
inline std::string rowText(const TextScreen& s, int row) {
  std::string out = wholeRow(s, row);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
inline std::string rowText(const Machine& m, int row) { return rowText(m.textScreen(), row); }

// The characters of the open graphics screen's text grid from a column on, as a string.
inline std::string gridText(const Machine& m, int row, int column, int length) {
  const GraphicsScreen& g = *m.graphicsOrNull();
  std::string s;
  for (int c = column; c < column + length; ++c) s += static_cast<char>(g.textAt(row, c));
  return s;
}

// The whole row of the text grid.
inline std::string gridRow(const Machine& m, int row) { return gridText(m, row, 1, m.graphicsOrNull()->textColumns()); }

// The text rows of what the machine shows: the text screen, or the text grid over a graphics picture.
inline std::vector<std::string> screenRows(const Machine& m) {
  std::vector<std::string> rows;
  if (const GraphicsScreen* g = m.graphicsOrNull(); g && m.screenMode() != Machine::kText) {
    for (int r = 1; r <= g->textRows(); ++r) rows.push_back(gridRow(m, r));
  } else {
    for (int r = 1; r <= TextScreen::kRows; ++r) rows.push_back(wholeRow(m, r));
  }
  return rows;
}

// Whether every cell of a run of a text screen row has the attribute; names the first that has not.
inline ::testing::AssertionResult allAttr(const TextScreen& s, int row, int column, int length, uint8_t attr) {
  for (int c = column; c < column + length; ++c)
    if (s.at(row, c).attr != attr)
      return ::testing::AssertionFailure() << "row " << row << " column " << c << " has attribute "
                                           << int(s.at(row, c).attr) << ", not " << int(attr);
  return ::testing::AssertionSuccess();
}

}  // namespace rs::test
