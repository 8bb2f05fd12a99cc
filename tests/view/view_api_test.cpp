// The viewer's API answered without a socket: request targets parsed strictly, ids only, the figures it
// sends equal to the database's, and a database that is being written read as it fills.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "view/view_api.h"
#include "view_fixture.h"

using nlohmann::json;
using rs::view::Answer;
using rs::view::parseTarget;
using rs::view::Target;
using rs::view::ViewApi;

namespace {

// One value of the database, read with SQLite directly.
double sqlValue(const std::filesystem::path& db, const std::string& sql) {
  sqlite3* conn = nullptr;
  sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  double v = -1;
  if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    v = sqlite3_column_double(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(conn);
  return v;
}

std::string fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(ViewTarget, SplitsPathAndQueryAndRefusesWhatIsNotATarget) {
  struct Case {
    const char* target;
    bool ok;
    std::vector<std::string> segments;
    std::map<std::string, std::string> query;
  };
  const Case cases[] = {
      {"/", true, {}, {}},
      {"/api/studies/0", true, {"api", "studies", "0"}, {}},
      {"/api/studies/0/", true, {"api", "studies", "0", ""}, {}},
      {"/a%20b/c?units=si&paper=a4", true, {"a b", "c"}, {{"units", "si"}, {"paper", "a4"}}},
      {"/x?a=1+2&b&=3&c=%41", true, {"x"}, {{"a", "1 2"}, {"b", ""}, {"c", "A"}}},
      {"/a+b", true, {"a+b"}, {}},
      {"", false, {}, {}},
      {"api/studies", false, {}, {}},
      {"http://host/api", false, {}, {}},
      {"/a/%zz", false, {}, {}},
      {"/a/%4", false, {}, {}},
      {"/a/%", false, {}, {}},
      {"/a/%00", false, {}, {}},
      {"/a/../b", false, {}, {}},
      {"/a/%2e%2e/b", false, {}, {}},
      {"/a%2fb", false, {}, {}},
      {"/x?a=%zz", false, {}, {}},
  };
  for (const Case& c : cases) {
    Target t;
    ASSERT_EQ(parseTarget(c.target, t), c.ok) << c.target;
    if (!c.ok) continue;
    EXPECT_EQ(t.segments, c.segments) << c.target;
    EXPECT_EQ(t.query, c.query) << c.target;
  }
  Target t;
  EXPECT_FALSE(parseTarget("/" + std::string(5000, 'a'), t));
}

class ViewApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    study_ = new rs::test::ViewStudy();
    study_->run();
  }
  static void TearDownTestSuite() { delete study_; }
  static rs::test::ViewStudy* study_;
};
rs::test::ViewStudy* ViewApiTest::study_ = nullptr;

TEST_F(ViewApiTest, AnswersEachRouteAndNotFoundForAnythingElse) {
  const ViewApi api({study_->db()});
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* type;
  };
  const Case cases[] = {
      {"GET", "/", 200, "text/html; charset=utf-8"},
      {"HEAD", "/", 200, "text/html; charset=utf-8"},
      {"GET", "/app.js", 200, "text/javascript; charset=utf-8"},
      {"GET", "/style.css", 200, "text/css; charset=utf-8"},
      {"GET", "/api/studies", 200, "application/json"},
      {"GET", "/api/studies/0", 200, "application/json"},
      {"GET", "/api/studies/0/progress", 200, "application/json"},
      {"GET", "/api/studies/0/cases/2", 200, "application/json"},
      {"GET", "/api/studies/0/report.pdf", 200, "application/pdf"},
      {"GET", "/api/studies/1", 404, "application/json"},
      {"GET", "/api/studies/00", 200, "application/json"},
      {"GET", "/api/studies/0/cases/3", 404, "application/json"},
      {"GET", "/api/studies/0/cases/-1", 404, "application/json"},
      {"GET", "/api/studies/0/cases/1e0", 404, "application/json"},
      {"GET", "/api/studies/0/cases/1/x", 404, "application/json"},
      {"GET", "/api/studies/0/report.pdf?units=cgs", 404, "application/json"},
      {"GET", "/api/studies/0/report.pdf?paper=a3", 404, "application/json"},
      {"GET", "/api/studies/0/tables/passes.csv", 200, "text/csv; charset=utf-8"},
      {"GET", "/api/studies/0/tables/design_figures.csv", 200, "text/csv; charset=utf-8"},
      {"GET", "/api/studies/0/tables/passes", 404, "application/json"},
      {"GET", "/api/studies/0/tables/passes.csv.csv", 404, "application/json"},
      {"GET", "/api/studies/0/tables/sqlite_master.csv", 404, "application/json"},
      {"GET", "/api/other", 404, "application/json"},
      {"GET", "/index.html", 404, "application/json"},
      {"GET", "/s.sqlite", 404, "application/json"},
      {"POST", "/api/studies", 405, "application/json"},
      {"DELETE", "/", 405, "application/json"},
  };
  for (const Case& c : cases) {
    const Answer a = api.answer(c.method, c.target);
    EXPECT_EQ(a.status, c.status) << c.method << ' ' << c.target << ": " << a.body.substr(0, 200);
    EXPECT_EQ(a.contentType, c.type) << c.target;
    if (a.contentType == "application/json") {
      EXPECT_TRUE(json::accept(a.body)) << c.target;
    }
  }
}

TEST_F(ViewApiTest, TheFiguresSentAreTheDatabases) {
  const ViewApi api({study_->db()});
  const json c = json::parse(api.answer("GET", "/api/studies/0/cases/2").body);
  ASSERT_EQ(c["caseId"], 2);
  const auto& db = study_->db();
  // The collector at 80 ft: its passes and stored percentiles.
  const json* at80 = nullptr;
  for (const json& col : c["envelope"])
    if (col["xFt"] == 80.0) at80 = &col;
  ASSERT_NE(at80, nullptr);
  EXPECT_EQ((*at80)["passes"].get<double>(),
            sqlValue(db, "SELECT passes FROM collector_summary WHERE case_id = 2 AND collector_x_ft = 80"));
  EXPECT_EQ((*at80)["speedFps"][5].get<double>(), sqlValue(db,
                                                           "SELECT max(speed_fps) FROM passes WHERE case_id = 2 AND "
                                                           "collector_x_ft = 80"));
  // The histogram holds every pass at the collector, and its top bin ends at the largest speed.
  for (const json& h : c["histograms"]) {
    if (h["xFt"] != 80.0) continue;
    int64_t sum = 0;
    for (const json& n : h["speedFps"]["counts"]) sum += n.get<int64_t>();
    EXPECT_EQ(static_cast<double>(sum), sqlValue(db,
                                                 "SELECT count(*) FROM passes WHERE "
                                                 "case_id = 2 AND collector_x_ft = 80"));
    EXPECT_EQ(h["speedFps"]["high"].get<double>(), (*at80)["speedFps"][5].get<double>());
  }
  EXPECT_EQ(static_cast<double>(c["runs"].size()), sqlValue(db, "SELECT count(*) FROM runs WHERE case_id = 2"));
  EXPECT_EQ(static_cast<double>(c["paths"].size()),
            sqlValue(db,
                     "SELECT count(DISTINCT run_id * 100000 + rock) FROM paths WHERE "
                     "case_id = 2"));
  EXPECT_EQ(c["slopeShape"]["cells"].size(), 3u);
  // The CSV of a table: its header, then a line per row.
  const std::string csv = api.answer("GET", "/api/studies/0/tables/runs.csv").body;
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")).substr(0, 6), "run_id");
  EXPECT_EQ(static_cast<double>(std::count(csv.begin(), csv.end(), '\n') - 1),
            sqlValue(db, "SELECT count(*) FROM runs"));
}

TEST_F(ViewApiTest, LeavesTheDatabaseAsItWas) {
  struct stat before {};
  ASSERT_EQ(stat(study_->db().c_str(), &before), 0);
  const std::string bytes = fileBytes(study_->db());
  const ViewApi api({study_->db()});
  for (const char* t : {"/api/studies", "/api/studies/0", "/api/studies/0/cases/1", "/api/studies/0/report.pdf"})
    EXPECT_EQ(api.answer("GET", t).status, 200) << t;
  struct stat after {};
  ASSERT_EQ(stat(study_->db().c_str(), &after), 0);
  EXPECT_EQ(fileBytes(study_->db()), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(ViewApiDamaged, ADamagedDatabaseIsAnAnswerNotACrash) {
  rs::test::ViewStudy study;
  std::ofstream(study.db(), std::ios::binary) << "SQLite format 3" << std::string(200, '\x7f');
  const ViewApi api({study.db()});
  for (const char* t : {"/api/studies", "/api/studies/0", "/api/studies/0/cases/1", "/api/studies/0/progress"}) {
    const Answer a = api.answer("GET", t);
    EXPECT_TRUE(a.status == 200 || a.status == 500) << t << ' ' << a.status;
    EXPECT_TRUE(json::accept(a.body)) << t;
  }
  EXPECT_THROW(rs::view::checkStudyDatabase(study.db()), std::exception);
  EXPECT_THROW(rs::view::checkStudyDatabase(study.dir() / "none.sqlite"), std::exception);
}

// Given a study being run, the API should answer every poll, with the runs written only growing.
TEST(ViewApiLive, ReadsAStudyWhileItIsWritten) {
  rs::test::ViewStudy study(400, 12);
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::thread runner([&] {
    study.run(stop, 1);
    done = true;
  });
  const ViewApi api({study.db()});
  int64_t last = -1;
  int answered = 0;
  while (!done) {
    if (!std::filesystem::exists(study.db())) continue;
    const Answer a = api.answer("GET", "/api/studies/0/progress");
    ASSERT_EQ(a.status, 200) << a.body;
    const json p = json::parse(a.body);
    if (p["runsDone"].is_null()) continue;
    const auto n = p["runsDone"].get<int64_t>();
    EXPECT_GE(n, last);
    last = n;
    ++answered;
    const Answer whole = api.answer("GET", "/api/studies/0");
    EXPECT_EQ(whole.status, 200) << whole.body;
  }
  runner.join();
  EXPECT_GT(answered, 0);
  const json p = json::parse(api.answer("GET", "/api/studies/0/progress").body);
  EXPECT_EQ(p["runsDone"], 24);
  EXPECT_EQ(p["runsTotal"], 24);
}
