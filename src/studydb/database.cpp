// Opens of the study database and the RAII wrappers of SQLite's statements and transactions.
#include "studydb/database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <charconv>

#include "platform/cp437.h"
#include "studydb/schema.h"

namespace rs::studydb {

namespace fs = std::filesystem;

namespace {

sqlite3* openFile(const std::string& name, const std::string& file, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string m = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw DatabaseError(file + " is not a readable study database: cannot open it (" + m + ")");
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 0);
  return db;
}

// A file URI of a path: every byte but the unreserved ones percent-encoded.
std::string fileUri(const fs::path& file, const std::string& query) {
  std::string path = fs::absolute(file).string();
  std::string uri = "file:";
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?" + query;
}

// The file must be there, a regular file and not empty, before SQLite sees it (which would make one).
void checkFile(const fs::path& file) {
  const std::string name = file.string();
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) throw DatabaseError(name + ": no such file");
  if (S_ISDIR(st.st_mode)) throw DatabaseError(name + " is a folder, not a study database");
  if (!S_ISREG(st.st_mode)) throw DatabaseError(name + " is not a regular file, not a study database");
  if (st.st_size == 0) throw DatabaseError(name + " is empty: not a study database");
}

bool exists(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0;
}

// The schema version of the database `schema` ("main" or an attached one): PRAGMA user_version and the
// study table must both say this program's.
void checkVersion(const Database& db, const std::string& schema, const std::string& file) {
  int64_t userVersion = 0;
  try {
    Statement q(db, "PRAGMA " + schema + ".user_version");
    if (q.step()) userVersion = q.integer(0);
  } catch (const DatabaseError&) {
    throw DatabaseError(file + " is not a readable study database: " + sqlite3_errmsg(db.handle()));
  }
  bool hasStudy = false;
  {
    Statement q(db, "SELECT count(*) FROM " + schema + ".sqlite_schema WHERE type = 'table' AND name = 'study'");
    hasStudy = q.step() && q.integer(0) > 0;
  }
  if (!hasStudy) throw DatabaseError(file + " is not a study database: it has no table study");
  std::string recorded;
  {
    Statement q(db, "SELECT value FROM " + schema + ".study WHERE key = 'schema'");
    if (q.step()) recorded = q.text(0);
  }
  const std::string want = std::to_string(schemaVersion);
  if (userVersion == schemaVersion && recorded == want) return;
  const std::string have = recorded.empty() ? std::to_string(userVersion) : recorded;
  int old = 0;
  const auto r = std::from_chars(have.data(), have.data() + have.size(), old);
  const bool upgradable = r.ec == std::errc() && r.ptr == have.data() + have.size() && old >= 1 && old < schemaVersion;
  throw DatabaseError(file + " is a study database of schema version " + have + "; this program reads version " + want +
                      (upgradable ? " (report, export and view read it as it is; merge takes a copy of version " +
                                        want + " made by: rocksim_study upgrade " + file +
                                        " --out NEW.sqlite; runs cannot be added to it)"
                                  : " (run the study again with this program)"));
}

}  // namespace

Database Database::create(const fs::path& file) {
  const std::string name = file.string();
  // An empty regular file (the temporary file of an output that takes the name when complete) is made into the
  // database; any other file at the name is not made again.
  struct stat st {};
  if (stat(name.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_size == 0))
    throw DatabaseError(name + ": already exists");
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(name.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    const std::string m = h ? sqlite3_errmsg(h) : "out of memory";
    sqlite3_close(h);
    throw DatabaseError(name + ": " + m);
  }
  sqlite3_busy_timeout(h, 10000);
  sqlite3_extended_result_codes(h, 0);
  Database d(h, name, false);  // a rollback journal from the start: nothing to fold on closing
  // Pages of 64 KiB: a run's rows are appended page by page, and large pages make that several times
  // cheaper (a third of the time of 4 KiB pages through the write-ahead log, measured on copied runs).
  d.exec("PRAGMA page_size=" + std::to_string(pageSize) + ";");
  d.exec("PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL;");
  Transaction t(d);
  d.exec(createSql());
  Statement(d, "INSERT INTO study(key, value) VALUES('schema', ?)").bind(1, std::to_string(schemaVersion)).run();
  t.commit();
  return d;
}

Database Database::createRunRows(const fs::path& file) {
  const std::string name = file.string();
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(name.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string m = h ? sqlite3_errmsg(h) : "out of memory";
    sqlite3_close(h);
    throw DatabaseError(name + ": " + m);
  }
  sqlite3_extended_result_codes(h, 0);
  Database d(h, name, false);
  {
    Statement q(d, "SELECT count(*) FROM sqlite_schema");
    if (!q.step() || q.integer(0) != 0) throw DatabaseError(name + ": not an empty file");
  }
  // A scratch file, read once by the writer and removed: no journal, nothing synced, few pages in memory.
  d.exec("PRAGMA page_size=" + std::to_string(pageSize) +
         "; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
         " PRAGMA cache_size=-1024;");
  d.exec(runRowsSql());
  return d;
}

Database Database::openReadWrite(const fs::path& file) {
  checkFile(file);
  Database d(openFile(file.string(), file.string(), SQLITE_OPEN_READWRITE), file.string(), false);
  checkVersion(d, "main", d.file());
  d.exec("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  d.writable_ = true;
  return d;
}

Database Database::openReadOnly(const fs::path& file, VersionCheck check) {
  checkFile(file);
  const std::string name = file.string();
  // Without a journal beside it no writer is at work: immutable, no locks, nothing made beside it.
  const bool writerAtWork = exists(name + "-wal") || exists(name + "-journal");
  const std::string uri = fileUri(file, writerAtWork ? "mode=ro" : "mode=ro&immutable=1");
  Database d(openFile(uri, name, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI), name, false);
  d.readOnly_ = true;
  if (check == VersionCheck::thisVersion) checkVersion(d, "main", name);
  d.exec("PRAGMA foreign_keys=ON;");
  return d;
}

Database::Database(Database&& o) noexcept
    : db_(o.db_), file_(std::move(o.file_)), writable_(o.writable_), readOnly_(o.readOnly_) {
  o.db_ = nullptr;
}

Database& Database::operator=(Database&& o) noexcept {
  if (this != &o) {
    close();
    db_ = o.db_;
    file_ = std::move(o.file_);
    writable_ = o.writable_;
    readOnly_ = o.readOnly_;
    o.db_ = nullptr;
  }
  return *this;
}

Database::~Database() { close(); }

void Database::close() noexcept {
  if (!db_) return;
  if (writable_) sqlite3_exec(db_, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
  db_ = nullptr;
}

void Database::exec(const std::string& sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    const std::string m = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    fail(m);
  }
}

void Database::fail(const std::string& what) const {
  if (readOnly_) throw DatabaseError(file_ + " is not a readable study database: " + what);
  throw DatabaseError(file_ + ": " + what);
}

void Database::attachReadOnly(const fs::path& file, const std::string& alias, VersionCheck check) {
  checkFile(file);
  const std::string name = file.string();
  const bool writerAtWork = exists(name + "-wal") || exists(name + "-journal");
  Statement a(*this, "ATTACH DATABASE ? AS " + alias);
  a.bind(1, fileUri(file, writerAtWork ? "mode=ro" : "mode=ro&immutable=1"));
  try {
    a.run();
  } catch (const DatabaseError&) {
    throw DatabaseError(name + " is not a readable study database: " + sqlite3_errmsg(db_));
  }
  if (check == VersionCheck::none) return;
  try {
    if (check == VersionCheck::thisVersion) checkVersion(*this, alias, name);
  } catch (...) {
    detach(alias);
    throw;
  }
}

void Database::detach(const std::string& alias) {
  sqlite3_exec(db_, ("DETACH DATABASE " + alias).c_str(), nullptr, nullptr, nullptr);
}

Statement::Statement(const Database& db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &s_, nullptr) != SQLITE_OK)
    db.fail(std::string(sqlite3_errmsg(db.handle())) + " (in: " + sql + ")");
}

Statement::~Statement() { sqlite3_finalize(s_); }

Statement& Statement::check(int rc) {
  if (rc != SQLITE_OK) db_.fail(std::string("SQL error: ") + sqlite3_errmsg(db_.handle()));
  return *this;
}

Statement& Statement::bind(int i, int64_t v) { return check(sqlite3_bind_int64(s_, i, v)); }
Statement& Statement::bind(int i, double v) { return check(sqlite3_bind_double(s_, i, v)); }
Statement& Statement::bind(int i, const std::string& v) {
  return check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
}
Statement& Statement::bindNull(int i) { return check(sqlite3_bind_null(s_, i)); }
Statement& Statement::bindStatic(int i, const char* v) { return check(sqlite3_bind_text(s_, i, v, -1, SQLITE_STATIC)); }

bool Statement::step() {
  const int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const std::string m = sqlite3_errmsg(db_.handle());
  sqlite3_reset(s_);
  db_.fail("SQL error: " + m);
}

void Statement::run() {
  step();
  reset();
}

void Statement::reset() {
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

int64_t Statement::integer(int col) const { return sqlite3_column_int64(s_, col); }
double Statement::real(int col) const { return sqlite3_column_double(s_, col); }
bool Statement::isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
std::optional<int64_t> Statement::optInteger(int col) const {
  return isNull(col) ? std::nullopt : std::optional<int64_t>(integer(col));
}
std::optional<double> Statement::optReal(int col) const {
  return isNull(col) ? std::nullopt : std::optional<double>(real(col));
}

std::string Statement::text(int col) const {
  const unsigned char* t = sqlite3_column_text(s_, col);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, col)))
           : std::string();
}

std::string Statement::utf8Text(int col) const {
  std::string t = text(col);
  return isUtf8(t) ? t : cp437ToUtf8(t);
}

int Statement::columns() const { return sqlite3_column_count(s_); }
int Statement::type(int col) const { return sqlite3_column_type(s_, col); }
std::string Statement::name(int col) const { return sqlite3_column_name(s_, col); }

Transaction::Transaction(Database& db) : db_(&db) { db.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (db_) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  db_->exec("COMMIT");
  db_ = nullptr;
}

void locateRunRows(Database& db) {
  for (const Table& t : tables()) {
    if (t.keyed) continue;
    const std::string& n = t.name;
    const std::string groups =
        "(SELECT run_id, min(rowid) AS first, max(rowid) AS last, count(*) AS rows FROM " + n + " GROUP BY run_id)";
    {
      Statement q(db, "SELECT run_id FROM " + groups + " WHERE last - first + 1 <> rows LIMIT 1");
      if (q.step())
        throw DatabaseError(db.file() + ": the rows of run " + std::to_string(q.integer(0)) + " in " + n +
                            " do not lie one after the other");
    }
    db.exec("UPDATE runs SET " + n + "_rowid = NULL, " + n + "_rows = 0");
    db.exec("UPDATE runs SET " + n + "_rowid = g.first, " + n + "_rows = g.rows FROM " + groups +
            " AS g WHERE g.run_id = runs.run_id");
  }
}

bool isUtf8(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07u;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace rs::studydb
