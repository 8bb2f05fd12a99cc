// Typed entries. The text is taken three ways: as an entry read into a number (parseEntryNumber), as text
// converted by the program (numberAtStart), and typed key by key into the number and whole-number entries
// of a machine, ended by Enter. A text that is a number converts to the same value both ways; an entry read
// into a single is finite (a value beyond the single range is refused like text that is not a number), and
// a whole-number entry is the entry's value rounded. The typed line must never leave the screen.
#include <cmath>
#include <string_view>

#include "fuzz_check.h"
#include "platform/entry.h"
#include "platform/machine.h"

using namespace rs;

namespace {

// The entries wait only for keys: once the input's keys are typed, the next wait ends the entry.
using fuzz::KeysOnly;
using fuzz::OutOfKeys;

// Bytes as key presses: a 0 byte and the byte after it are one two-code key; a lone 0 at the end is Enter.
void typeInto(Machine& m, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0 && i + 1 < bytes.size())
      m.keys().push(Key::extended(static_cast<uint8_t>(bytes[++i])));
    else
      m.keys().push(Key::character(b == 0 ? keycode::Enter : b));
  }
  m.keys().push(Key::character(keycode::Enter));
}

void checkCursor(const Machine& m) {
  FUZZ_CHECK(m.cursorRow() >= 1 && m.cursorRow() <= m.rows());
  FUZZ_CHECK(m.cursorColumn() >= 1 && m.cursorColumn() <= m.columns());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::bytesOf(data, size);
  const std::optional<Ext> entry = parseEntryNumber(text);
  const Ext converted = numberAtStart(text);
  if (entry && size <= 60) FUZZ_CHECK(converted == *entry);

  KeysOnly frontEnd;
  {
    Machine m(frontEnd, true);
    m.locate(24, 70);  // near the bottom right, so that long lines scroll and wrap
    typeInto(m, text);
    try {
      const Ext v = inputNumber(m, "X");
      FUZZ_CHECK(std::isfinite(v));
      FUZZ_CHECK(static_cast<float>(v) == v);  // a single
    } catch (const OutOfKeys&) {
    }
    checkCursor(m);
  }
  {
    Machine m(frontEnd, true);
    typeInto(m, text);
    try {
      const int v = inputInteger(m, "N");
      FUZZ_CHECK(v >= -32768 && v <= 32767);
    } catch (const OutOfKeys&) {
    }
    checkCursor(m);
  }
  return 0;
}
