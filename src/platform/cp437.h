#pragma once
// The PC character set (code page 437) and its Unicode equivalents.
#include <cstdint>
#include <string>

namespace rs {

// The Unicode code point shown for a PC character code. Codes 1..31 and 127 are the PC's picture
// characters (smileys, arrows, ...); code 0 is a blank.
char32_t cp437ToUnicode(uint8_t code);

// The PC character code of a Unicode code point, or -1 when the PC character set has none.
int unicodeToCp437(char32_t cp);

// UTF-8 encoding of one code point.
std::string utf8(char32_t cp);

// A string of PC character codes as UTF-8.
std::string cp437ToUtf8(const std::string& pcText);

}  // namespace rs
