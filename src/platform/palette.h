#pragma once
// The sixteen colours of the PC's standard palette as RGB. Text attributes and graphics colour numbers
// both end up here when a screen is presented or saved as a picture.
#include <array>
#include <cstdint>

namespace rs {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr int kPaletteSize = 16;

// Index = palette colour 0..15.
inline constexpr std::array<Rgb, kPaletteSize> kPcPalette = {{
    {0x00, 0x00, 0x00},  //  0 black
    {0x00, 0x00, 0xAA},  //  1 blue
    {0x00, 0xAA, 0x00},  //  2 green
    {0x00, 0xAA, 0xAA},  //  3 cyan
    {0xAA, 0x00, 0x00},  //  4 red
    {0xAA, 0x00, 0xAA},  //  5 magenta
    {0xAA, 0x55, 0x00},  //  6 brown
    {0xAA, 0xAA, 0xAA},  //  7 light grey
    {0x55, 0x55, 0x55},  //  8 dark grey
    {0x55, 0x55, 0xFF},  //  9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 bright white
}};

// The sixteen colours by name: palette colours, and the colour numbers of text attributes (a foreground
// with 16 added blinks).
enum class PcColour : int {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};
constexpr int colourNumber(PcColour c) { return static_cast<int>(c); }
constexpr int blinkingColour(PcColour c) { return static_cast<int>(c) + 16; }

// The colours a screen is cleared in: foreground, background and border.
struct ColourScheme {
  PcColour foreground;
  PcColour background;
  PcColour border;
};
// The programs' own screens: yellow on blue, a green border (menus, dialogs, the result pages).
inline constexpr ColourScheme yellowOnBlue{PcColour::Yellow, PcColour::Blue, PcColour::Green};
// The plain text screen: light grey on black, a black border (the title, the screen left at the end).
inline constexpr ColourScheme greyOnBlack{PcColour::LightGrey, PcColour::Black, PcColour::Black};

// The RGB of palette colour 0..15; only the low four bits of the argument count.
constexpr Rgb pcColour(int paletteColour) { return kPcPalette[static_cast<unsigned>(paletteColour) & 15u]; }

}  // namespace rs
