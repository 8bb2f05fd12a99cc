#pragma once
// F12 in the window and the terminal: the screen as a PNG file in the current folder, under the next free
// numbered name (rocksim-0001.png, rocksim-0002.png, ...). Graphics screens are written as the headless
// runner's snapshot writes them; text screens as the window draws them (640 x 400), in the blink phase shown.
#include <string>

namespace rs {

class Machine;

// Writes the picture into dir as STEM-NNNN.png with the lowest NNNN from 0001 that no file has, and returns
// the path written. std::runtime_error, with nothing left behind, when it cannot be written.
std::string saveScreenPicture(const Machine& m, bool charBlinkOn, bool cursorOn, const std::string& dir,
                              const std::string& stem);

}  // namespace rs
