#pragma once
// The file system in force, except that reading one file runs out of memory, as reading a file larger than
// the memory there is does: the allocation fails with std::bad_alloc. Puts itself in force for its lifetime.
//
//   OutOfMemoryReads tooLarge("DEMO.DAT");
#include <new>
#include <string>

#include "platform/files.h"

namespace rs::test {

class OutOfMemoryReads : public FileSystem {
 public:
  explicit OutOfMemoryReads(std::string name) : under_(fileSystem()), name_(std::move(name)), inForce_(*this) {}

  std::string read(const std::string& name) override {
    const size_t slash = name.rfind('/');
    if ((slash == std::string::npos ? name : name.substr(slash + 1)) == name_) throw std::bad_alloc();
    return under_.read(name);
  }
  void write(const std::string& name, const std::string& bytes, const std::string& backupName) override {
    under_.write(name, bytes, backupName);
  }
  std::unique_ptr<AppendStream> openAppend(const std::string& name) override { return under_.openAppend(name); }
  bool isFile(const std::string& name) override { return under_.isFile(name); }
  std::optional<std::vector<std::string>> list(const std::string& folder) override { return under_.list(folder); }

 private:
  FileSystem& under_;
  std::string name_;
  FileSystemOverride inForce_;
};

}  // namespace rs::test
