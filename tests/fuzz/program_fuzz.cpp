// The whole interactive program driven by keys: start-up, the menu, the run's name screen and dialogs, the
// slope table, runs with and without animation, the result pages and the results menu, printing and the
// printer-not-ready screen, the creation dialog and its bad-file-name screen, the error recovery screen.
// Every file it reads or writes lies in a folder in memory holding two slope files, so nothing typed reaches
// the disk (a typed "/etc/passwd" names a file of that folder).
//
// Each byte of the input is a key, typed when the program waits for one; a 0 byte and the byte after it are
// a two-code key (cursor, function keys). A wait for a key when none is left ends the input. The program may end by its
// own way out, or with a numbered error where no screen of its own handles it (before the first run); a hang is a
// finding too.
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "shell/interactive_program.h"
#include "support/slopes.h"

using namespace rs;
using fuzz::OutOfKeys;

namespace {

// A slope file with a steep drop that makes rocks fly; beside it lies the three-cell sample slope.
constexpr const char* kCliff = "2,30,195,200\r\n1,.3,.9,.4,0,190,20,20\r\n2,1,.7,.3,20,20,90,0\r\n\"CLIFF\"\r\n";

// The time a run may take, counted in the front end's calls: a rock count of 30000 typed into the dialog is
// a legitimate input, so the budget ends it as if the keys had run out.
constexpr long kCallBudget = 200000;

// Types the input's keys one at a time, each when the program waits for a key, as a person answers the
// screens; waits for the timer pass at once. Keys typed during a run would be taken by its quit-key check,
// one per rock, and a typed rock count of 30000 is a legitimate input: the calls of the front end are
// counted, and past the budget the input ends as when the keys run out.
class TypedKeys : public FrontEnd {
 public:
  explicit TypedKeys(std::vector<Key> keys) : keys_(std::move(keys)) {}

  void block(Machine& m, bool wantsKey) override {
    spend();
    if (!wantsKey || next_ == keys_.size()) {
      if (!m.timerRunning()) throw OutOfKeys{};
      m.clock().advanceTo(m.nextTimerDue());
      return;
    }
    m.keyTyped(keys_[next_++]);
  }
  void poll(Machine&) override { spend(); }
  void pause(Machine& m, double seconds) override {
    spend();
    m.clock().advanceBy(seconds);
  }
  void tone(Machine&, int, double) override {}
  void ended(Machine&, int) override {}

 private:
  void spend() {
    if (++calls_ > kCallBudget) throw OutOfKeys{};
  }
  std::vector<Key> keys_;
  size_t next_ = 0;
  long calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem folder(256 * 1024);
  folder.addFolder("SLOPES");
  static const std::string three = test::exampleSlopeBytes("THREE.DAT");
  folder.addFile("THREE.DAT", three);
  folder.addFile("SLOPES/Cliff.dat", kCliff);
  FileSystemOverride inMemory(folder);

  std::vector<Key> keys;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      keys.push_back(Key::extended(data[++i]));
    } else {
      keys.push_back(Key::character(data[i]));
    }
  }
  TypedKeys frontEnd(std::move(keys));
  Machine m(frontEnd, true);
  try {
    runInteractiveProgram(m);
    FUZZ_CHECK(!"the program returned instead of ending");
  } catch (const ProgramExit& e) {
    FUZZ_CHECK(e.status == 0);  // Quit from the menu, D on the recovery screen, Q during a run
  } catch (const OutOfKeys&) {
  } catch (const RunError& e) {
    // Only before the first run's file name, where no screen of the program handles errors: the creation
    // dialog's header and cell values, or DISSAT.DAT at start-up.
    FUZZ_EXPECT_CODE(e, err::Overflow, err::SubscriptOutOfRange, err::OutOfMemory, err::IllegalFunctionCall);
  }
  return 0;
}
