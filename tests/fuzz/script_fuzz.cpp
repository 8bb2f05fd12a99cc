// The headless runner's script parser: any text gives turns or a ScriptError that names its line. A turn is
// either a wait with no keys or at least one key; a key is a one-code key with a code, or a two-code key.
#include <string>

#include "fuzz_check.h"
#include "platform/script.h"

using namespace rs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<ScriptTurn> turns;
  try {
    turns = parseScript(fuzz::bytesOf(data, size));
  } catch (const ScriptError& e) {
    FUZZ_CHECK(std::string(e.what()).rfind("line ", 0) == 0);
    return 0;
  }
  for (const ScriptTurn& t : turns) {
    if (t.wait) {
      FUZZ_CHECK(t.keys.empty());
    } else {
      FUZZ_CHECK(!t.keys.empty());
      for (const Key& k : t.keys) FUZZ_CHECK(!k.twoCode() || k.scan != 0);
    }
  }
  return 0;
}
