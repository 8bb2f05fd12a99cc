#pragma once
// Rows a study reads whole, packed one row each: a run's crossings of one collector (passes_packed) and a kept
// rock's path (paths_packed), each a JSON array of arrays of numbers. The views passes and paths unpack them
// with json_each, so that every SQL reader (Python's sqlite3 included) still sees one row per crossing and
// per point. One packed row costs the writer about what one crossing's row did.
//
// Numbers are written as the shortest text that reads back to the same double (std::to_chars); a real always
// has a point or an exponent, so that it reads back as a real, never as an integer; an infinity is ±9e999.
// A NaN has no text: packing one is a DatabaseError, as binding it to a NOT NULL column was.
#include <cstdint>
#include <string>
#include <vector>

#include "studydb/database.h"

namespace rs::studydb {

// One rock's crossing of a collector (the collector is its packed row's).
struct Crossing {
  int64_t rock = 0;
  double speed = 0;                // ft/s
  double bounceHeight = 0;         // ft
  double spin = 0;                 // rad/s
  double kineticEnergy = 0;        // ft lb
  double translationalEnergy = 0;  // ft lb
  double rotationalEnergy = 0;     // ft lb
};

// One point of a path, in feet; its seq is its place in the packed array (0, 1, ...).
struct Point {
  double x = 0;
  double y = 0;
};

// A packed array being written: crossings of one collector in rock order, or points of one path in order.
class Packer {
 public:
  void add(const Crossing& c);
  void add(const Point& p);
  bool empty() const { return text_.empty(); }
  // The bytes held so far.
  size_t size() const { return text_.size(); }
  // The array, closed ("[]" when nothing was added); the packer is empty again.
  std::string take();

 private:
  void number(double v);
  std::string text_;
};

// The statements that insert packed rows, prepared once.
class PackedInserts {
 public:
  explicit PackedInserts(const Database& db);
  // A run's crossings of one collector from rock `firstRock` on (a run may have several such rows for one
  // collector, each starting at its first rock).
  void passes(int64_t runId, int64_t caseId, double collectorX, int64_t firstRock, const std::string& crossings);
  void path(int64_t runId, int64_t caseId, int64_t rock, const std::string& points);

 private:
  Statement passes_, path_;
};

// One collector's crossings of one run (rocks ascending) as one packed row.
void insertPasses(const Database& db, int64_t runId, int64_t caseId, double collectorX,
                  const std::vector<Crossing>& crossings);
// One rock's path as one packed row.
void insertPath(const Database& db, int64_t runId, int64_t caseId, int64_t rock, const std::vector<Point>& points);

}  // namespace rs::studydb
