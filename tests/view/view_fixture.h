#pragma once
// A study database made by running a small study with the study library, in a private scratch folder: the
// tables are the ones a study writes, whatever their columns become.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "study/commands.h"

namespace rs::test {

inline const char* kViewSlope =
    "3,120,105,110\r\n1,.5,.85,.35,0,100,20,80\r\n2,.5,.85,.35,20,80,60,50\r\n3,1.5,.8,.3,60,50,150,40\r\n\"THREE\"\r\n";

class ViewStudy {
 public:
  // A study of `rocks` rocks and `runs` runs of 1 and 2 ft spheres on a three-cell slope, collector at 80 ft.
  explicit ViewStudy(int rocks = 40, int runs = 2) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rocksim-view-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    std::ofstream(dir_ / "THREE.DAT", std::ios::binary) << kViewSlope;
    std::ofstream(dir_ / "s.toml") << "title = \"View fixture\"\nslopes = [\"THREE.DAT\"]\nrocks = " << rocks
                                   << "\nruns = " << runs
                                   << "\ncollectors = [80]\ntrajectories = 2\n[[rock]]\nshape = \"sphere\"\n"
                                      "diameter = [1, 2]\n";
  }
  ~ViewStudy() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ViewStudy(const ViewStudy&) = delete;
  ViewStudy& operator=(const ViewStudy&) = delete;

  // Runs the study into s.sqlite (stopped early when `stop` is set) and returns the database's path.
  std::filesystem::path run(std::atomic<bool>& stop, int jobs = 2) const {
    study::RunCommand cmd;
    cmd.studyFile = dir_ / "s.toml";
    cmd.db = db();
    cmd.jobs = jobs;
    cmd.quiet = true;
    std::ostringstream err;
    if (study::runStudy(cmd, err, stop, false) != 0) throw std::runtime_error("the fixture study failed: " + err.str());
    return db();
  }
  std::filesystem::path run() const {
    std::atomic<bool> stop{false};
    return run(stop);
  }
  std::filesystem::path db() const { return dir_ / "s.sqlite"; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace rs::test
