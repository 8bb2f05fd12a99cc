#pragma once
// The study viewer's answers: the page, its script and style, and a JSON API read from the study databases
// named on the command line. Every request is answered here from its method and target alone, without a
// socket, so that the server stays a thin shell and the parsing can be fuzzed.
//
//   GET /                                      the page
//   GET /app.js, /style.css                    its script and style
//   GET /api/studies                           the databases served: id, file name, title, progress
//   GET /api/studies/D                         study D's title block, its cases and their summary figures
//   GET /api/studies/D/progress                runs written of the runs the study has, for a study being run
//   GET /api/studies/D/cases/C                 case C of study D: slope, collectors, histograms, runout,
//                                              kept paths, runs
//   GET /api/studies/D/report.pdf?units=si     the study's PDF report (units us or si; paper a4 or letter)
//   GET /api/studies/D/tables/NAME.csv         one table or view of the database as CSV
//
// D is the 0-based position of the database on the command line, C a case_id: ids only, never SQL or paths.
// Anything else is 404; a method other than GET or HEAD is 405.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rs::view {

struct Answer {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::string downloadName;  // set: sent as an attachment with this file name
};

// A request target split into its path segments and its query parameters, percent-decoded. False when the
// target is not a well-formed origin-form target (no leading '/', a bad escape, a NUL, a ".." segment).
struct Target {
  std::vector<std::string> segments;
  std::map<std::string, std::string> query;
};
bool parseTarget(std::string_view target, Target& out);

// Throws, with a message naming the file, unless `db` is a study database that can be read.
void checkStudyDatabase(const std::filesystem::path& db);

class ViewApi {
 public:
  explicit ViewApi(std::vector<std::filesystem::path> databases);

  // Never throws: a failure to read a database is a 500 answer naming the problem, a damaged database one
  // that says so.
  Answer answer(std::string_view method, std::string_view target) const;

  const std::vector<std::filesystem::path>& databases() const { return databases_; }

 private:
  Answer route(const Target& target) const;
  // route() of a request about database `db`, read again when it failed while the database was changing.
  Answer routeSteady(const Target& target, const std::filesystem::path& db) const;
  // What a database's files are now (sizes and modification times of it and its write-ahead log): an
  // answer made from the same state is the same answer.
  std::string stateOf(const std::filesystem::path& db) const;

  std::vector<std::filesystem::path> databases_;
  // Answers by target, with the state of the database they were made from; many pages polling one study
  // then cost one reading per change of the database, not one per page.
  struct Kept {
    std::string state;
    std::chrono::steady_clock::time_point made;
    Answer answer;
  };
  mutable std::mutex keptMutex_;
  mutable std::map<std::string, Kept> kept_;
  // One reading at a time of each target: the pages that ask meanwhile wait for it and share its answer.
  mutable std::map<std::string, std::shared_ptr<std::mutex>> reading_;
};

}  // namespace rs::view
