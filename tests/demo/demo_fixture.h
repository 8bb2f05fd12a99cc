#pragma once
// A folder of its own for each test, made the current directory (the demonstration keeps its settings
// and rock size in files there), and a front end under which every pause passes at once while the test
// watches the screens and types keys at chosen moments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "support/screen_text.h"
#include "support/scripted_front_end.h"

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

  static void put(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  fs::path home_, dir_;
};

// The scripted front end with time running: every wait is one step; the screen is kept, then the keys given
// for that step are typed, or, with none, the timer's next event comes at once. A wait for a key that
// nothing can end is a fault of the test.
class PausingFrontEnd : public ScriptedFrontEnd {
 public:
  PausingFrontEnd() : ScriptedFrontEnd(timeRuns) {}

  std::map<int, std::string> keysAtWait;  // wait number (from 0) -> keys typed then
  std::vector<std::vector<std::string>> screens;

 protected:
  void atWait(Machine& m, int) override { screens.push_back(screenRows(m)); }
  std::optional<std::vector<Key>> keysAt(Machine&, int wait) override {
    const auto it = keysAtWait.find(wait);
    if (it == keysAtWait.end()) return std::nullopt;
    std::vector<Key> keys;
    for (char c : it->second) keys.push_back(Key::character(static_cast<uint8_t>(c)));
    return keys;
  }
};

}  // namespace rs::test
