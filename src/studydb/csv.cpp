#include "studydb/csv.h"

#include <sqlite3.h>

#include <charconv>
#include <stdexcept>
#include <string>

#include "studydb/schema.h"

namespace rs::studydb {

namespace {

std::string csvField(const Statement& q, int col) {
  switch (q.type(col)) {
    case SQLITE_NULL: return "";
    case SQLITE_INTEGER: return std::to_string(q.integer(col));
    case SQLITE_FLOAT: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, q.real(col));
      return std::string(buf, r.ptr);
    }
    default: {
      const std::string t = q.utf8Text(col);
      if (t.find_first_of(",\"\r\n") == std::string::npos && (t.empty() || (t.front() != ' ' && t.back() != ' ')))
        return t;
      std::string quoted = "\"";
      for (char c : t) {
        if (c == '"') quoted += '"';
        quoted += c;
      }
      return quoted + "\"";
    }
  }
}

// The query of a table in key order, or of a view in the order it gives.
std::string selectOf(std::string_view name) {
  for (const Table& t : tables())
    if (t.name == name) return "SELECT " + t.columnList() + " FROM " + t.name + " ORDER BY " + t.key;
  for (const View& v : views())
    if (v.name == name) return "SELECT * FROM " + v.name;
  throw std::out_of_range("no table or view " + std::string(name));
}

}  // namespace

bool isExportable(std::string_view name) {
  for (const Table& t : tables())
    if (t.name == name) return true;
  for (const View& v : views())
    if (v.name == name) return true;
  return false;
}

void writeCsv(const Database& db, std::string_view name, std::ostream& out) {
  Statement q(db, selectOf(name));
  for (int c = 0; c < q.columns(); ++c) out << (c ? "," : "") << q.name(c);
  out << "\r\n";
  while (q.step()) {
    for (int c = 0; c < q.columns(); ++c) out << (c ? "," : "") << csvField(q, c);
    out << "\r\n";
  }
}

}  // namespace rs::studydb
