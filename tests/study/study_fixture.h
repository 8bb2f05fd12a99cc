#pragma once
// A private scratch folder per test with small slope files and study files written into it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace rs::test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rocksim-study-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

  // Writes a file (making its folders) and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    const std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  std::filesystem::path dir_;
};

// Slope data files: a three-cell slope of a road cut, and a level run-out where every rock flies over.
inline const char* threeCellSlope =
    "3,120,105,110\r\n1,.5,.85,.35,0,100,20,80\r\n2,.5,.85,.35,20,80,60,50\r\n3,1.5,.8,.3,60,50,150,40\r\n\"THREE\"\r\n";
inline const char* levelSlope = "1,10,100,100\r\n1,.5,.85,.35,0,0,20,0\r\n\"LEVEL\"\r\n";
// A benched highway cut with a 20 ft ditch, its analysis position at the ditch's far edge (86). With a 1 ft
// sphere, seed 1236 and 2000 rocks, rock 1406's flight step past x = 86 runs 5 ft into the ditch's back slope:
// it bounces at x = 83.5 and crosses 86 about 0.8 ft above the ground, slowed by the bounce.
inline const char* cut12aSlope =
    "7,86,111,115\r\n1,1,.8,.3,0,110,15,95\r\n2,.5,.85,.35,15,95,30,40\r\n3,1,.8,.3,30,40,40,39\r\n"
    "4,.5,.85,.35,40,39,50,0\r\n5,.3,.7,.2,50,0,70,0\r\n6,.3,.7,.2,70,0,86,4\r\n7,0,.9,.4,86,4,130,4\r\n"
    "\"I-12 CUT STA 104+50, BENCHED FACE, 20FT DITCH\"\r\n";

}  // namespace rs::test
