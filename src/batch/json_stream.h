#pragma once
// A JSON document written value by value as it is made, with no document tree in memory: a slope of 32766
// cells is written cell by cell. Numbers are written exactly as nlohmann::json writes them (the same digits
// and forms), so that a document streamed here is the document that library would dump.
#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/numbers.h"

namespace rs::batch {

class JsonStream {
 public:
  // Writes to `out`, in pieces of some kilobytes; flush() hands on what is held.
  explicit JsonStream(std::ostream& out) : out_(out) {}
  ~JsonStream() { flush(); }
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  JsonStream& beginObject();
  JsonStream& endObject();
  JsonStream& beginArray();
  JsonStream& endArray();
  // The key of the next value of the object open; a plain ASCII name, written without escapes.
  JsonStream& key(std::string_view name);

  JsonStream& null();
  JsonStream& integer(long long v);
  // A double in its shortest form that reads back the same (100.0, 0.5, 1e+20); null when not finite.
  JsonStream& real(double v);
  // A single with 9 significant digits, so that it reads back to the same float.
  JsonStream& single(Ext v);
  // A whole number held in extended precision (a floored figure), as an exact decimal integer whatever its
  // size; null when not finite.
  JsonStream& whole(Ext v);
  // A string (UTF-8; a byte sequence that is not UTF-8 is written as U+FFFD).
  JsonStream& text(std::string_view utf8);
  // Text already in JSON form (a value written elsewhere).
  JsonStream& raw(std::string_view json);

  void flush();

 private:
  void beforeValue();
  void put(std::string_view s);

  struct RecentSingle {
    float value = 0;
    size_t length = 0;  // 0 while the slot is unused
    char text[40];
  };

  std::ostream& out_;
  std::string buffer_;
  std::array<RecentSingle, 8> recent_{};
  size_t nextRecent_ = 0;
  // Per open object or array: whether a value has been written in it (the next one needs a comma).
  std::vector<bool> written_;
  bool afterKey_ = false;
};

// The exact decimal digits of a whole number held in extended precision (with a leading "-" when negative).
std::string wholeDecimal(Ext v);

}  // namespace rs::batch
