#pragma once
// A connection to a study database, its statements and transactions (SQLite's C interface).
//
//   Database::create(path)         a new file with the schema (the file must not exist, or be empty)
//   Database::openReadWrite(path)  an existing study database of this schema version, to add to
//   Database::openReadOnly(path)   the same to read only: the file, its folder and its times are left as
//                                  they are (opened immutable when no journal beside it says that a
//                                  writer is at work), so it works on read-only media and folders
//
// Foreign keys are enforced on every connection. A database of another schema version, or a file that is
// not a study database, is a DatabaseError that names the file and says which (studydb/upgrade.h reads
// databases of earlier versions).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace rs::studydb {

// A failure of the database (SQLite's message, with the file).
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether an open checks the schema version (anyVersion: to upgrade an older database).
// none: not a study database at all (a run's scratch file, Database::createRunRows).
enum class VersionCheck { thisVersion, anyVersion, none };

// The page size of the databases this program makes.
inline constexpr int pageSize = 65536;

class Database {
 public:
  static Database create(const std::filesystem::path& file);
  // An empty file (made by the caller, which also removes it) made into a scratch database of the tables
  // that hold a run's rows while it runs, without a journal: its rows are copied whole into a study database.
  static Database createRunRows(const std::filesystem::path& file);
  static Database openReadWrite(const std::filesystem::path& file);
  static Database openReadOnly(const std::filesystem::path& file, VersionCheck check = VersionCheck::thisVersion);

  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  // A database opened to write goes back from the write-ahead log to a rollback journal on closing, which
  // folds the log into the file and removes it: what is left is one self-contained file.
  ~Database();

  // Runs statements that return no rows.
  void exec(const std::string& sql);
  // Attaches another study database, read only, as `alias` (its version checked) until detach().
  void attachReadOnly(const std::filesystem::path& file, const std::string& alias,
                      VersionCheck check = VersionCheck::thisVersion);
  void detach(const std::string& alias);

  sqlite3* handle() const { return db_; }
  const std::string& file() const { return file_; }
  // The name messages give the file from now on (an upgraded copy's are those of its original).
  void nameAs(std::string name) { file_ = std::move(name); }
  [[noreturn]] void fail(const std::string& what) const;

 private:
  Database(sqlite3* db, std::string file, bool writable) : db_(db), file_(std::move(file)), writable_(writable) {}
  void close() noexcept;
  sqlite3* db_ = nullptr;
  std::string file_;
  bool writable_ = false;  // opened to write: back to a rollback journal on closing
  bool readOnly_ = false;  // opened to read only: a failure says the file is not a readable study database
};

// A prepared statement; bindings are by position (1-based), columns by index (0-based).
class Statement {
 public:
  Statement(const Database& db, const std::string& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, int64_t v);
  Statement& bind(int i, int v) { return bind(i, static_cast<int64_t>(v)); }
  Statement& bind(int i, double v);
  Statement& bind(int i, const std::string& v);
  Statement& bindNull(int i);
  // A text that outlives the statement's use (a literal).
  Statement& bindStatic(int i, const char* v);
  template <class T>
  Statement& bind(int i, const std::optional<T>& v) {
    return v ? bind(i, *v) : bindNull(i);
  }

  // One step; true while a row is there.
  bool step();
  // Runs a statement that returns no rows, then resets it for the next binding.
  void run();
  void reset();

  int64_t integer(int col) const;
  double real(int col) const;
  bool isNull(int col) const;
  std::optional<int64_t> optInteger(int col) const;
  std::optional<double> optReal(int col) const;
  // The text as stored (bytes).
  std::string text(int col) const;
  // The text as UTF-8: stored text that is not valid UTF-8 (PC characters written raw by earlier versions)
  // is read as the PC character set.
  std::string utf8Text(int col) const;
  int columns() const;
  int type(int col) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
  std::string name(int col) const;

 private:
  Statement& check(int rc);
  const Database& db_;
  sqlite3_stmt* s_ = nullptr;
};

// A transaction (BEGIN IMMEDIATE) that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database* db_;
};

// Sets where each run's rows of passes and paths lie (the runs columns passes_rowid, passes_rows, paths_rowid,
// paths_rows) from the rows the tables hold, for a database whose rows were copied in; a DatabaseError when
// a run's rows do not lie one after the other.
void locateRunRows(Database& db);

// True when `text` is valid UTF-8.
bool isUtf8(const std::string& text);

}  // namespace rs::studydb
