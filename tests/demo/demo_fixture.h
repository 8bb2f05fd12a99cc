#pragma once
// A folder of its own for each test, made the current directory (the demonstration keeps its settings
// and rock size in files there), and a front end under which every pause passes at once while the test
// watches the screens and types keys at chosen moments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/machine.h"

namespace rs::test {

namespace fs = std::filesystem;

// The demonstration's slope file as shipped in examples/.
inline std::string shippedDemoSlope() {
  std::ifstream in(fs::path(ROCKSIM_SOURCE_DIR) / "examples" / "DEMO.DAT", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("demo-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  fs::path home_, dir_;
};

// The text rows of what the machine shows: the text screen, or the text grid over a graphics picture.
inline std::vector<std::string> screenRows(const Machine& m) {
  std::vector<std::string> rows;
  if (const GraphicsScreen* g = m.graphicsOrNull(); g && m.screenMode() != Machine::kText) {
    for (int r = 1; r <= g->textRows(); ++r) {
      std::string row;
      for (int c = 1; c <= g->textColumns(); ++c) row += static_cast<char>(g->textAt(r, c));
      rows.push_back(row);
    }
  } else {
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      std::string row;
      for (int c = 1; c <= TextScreen::kColumns; ++c) row += static_cast<char>(m.textScreen().at(r, c).code);
      rows.push_back(row);
    }
  }
  return rows;
}

// Every wait is one step: the screen is kept, then the keys given for that step are typed, or, with none,
// the timer's next event comes at once. A wait for a key that nothing can end is a fault of the test.
class PausingFrontEnd : public FrontEnd {
 public:
  void block(Machine& m, bool) override {
    screens.push_back(screenRows(m));
    if (const auto it = keysAtWait.find(waits++); it != keysAtWait.end()) {
      for (char c : it->second) m.keys().push(Key::character(static_cast<uint8_t>(c)));
      return;
    }
    if (m.timerRunning()) {
      m.clock().advanceTo(m.nextTimerDue());
      return;
    }
    throw std::logic_error("the program waits for a key and none is queued");
  }
  void poll(Machine& m) override {
    if (onPoll) onPoll(m);
  }
  void pause(Machine& m, double seconds) override { m.clock().advanceBy(seconds); }
  void tone(Machine&, int, double) override {}
  void ended(Machine&, int) override {}

  std::map<int, std::string> keysAtWait;  // wait number (from 0) -> keys typed then
  std::vector<std::vector<std::string>> screens;
  std::function<void(Machine&)> onPoll;
  int waits = 0;
};

}  // namespace rs::test
