#include "studydb/packed.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "studydb/schema.h"

namespace rs::studydb {

void Packer::number(double v) {
  if (std::isnan(v)) throw DatabaseError("a value to be recorded is not a number");
  if (std::isinf(v)) {
    text_ += v > 0 ? "9e999" : "-9e999";
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  const size_t n = static_cast<size_t>(r.ptr - buf);
  text_.append(buf, n);
  if (!std::memchr(buf, '.', n) && !std::memchr(buf, 'e', n)) text_ += ".0";
}

void Packer::add(const Crossing& c) {
  text_ += text_.empty() ? "[[" : ",[";
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, c.rock);
  text_.append(buf, r.ptr);
  for (double v : {c.speed, c.bounceHeight, c.spin, c.kineticEnergy, c.translationalEnergy, c.rotationalEnergy}) {
    text_ += ',';
    number(v);
  }
  text_ += ']';
}

void Packer::add(const Point& p) {
  text_ += text_.empty() ? "[[" : ",[";
  number(p.x);
  text_ += ',';
  number(p.y);
  text_ += ']';
}

std::string Packer::take() {
  std::string out = text_.empty() ? std::string("[]") : std::move(text_) + "]";
  text_.clear();
  return out;
}

PackedInserts::PackedInserts(const Database& db)
    : passes_(db, table("passes_packed").insertSql()), path_(db, table("paths_packed").insertSql()) {}

void PackedInserts::passes(int64_t runId, int64_t caseId, double collectorX, int64_t firstRock,
                           const std::string& crossings) {
  passes_.bind(1, runId).bind(2, caseId).bind(3, collectorX).bind(4, firstRock).bind(5, crossings).run();
}

void PackedInserts::path(int64_t runId, int64_t caseId, int64_t rock, const std::string& points) {
  path_.bind(1, runId).bind(2, caseId).bind(3, rock).bind(4, points).run();
}

void insertPasses(const Database& db, int64_t runId, int64_t caseId, double collectorX,
                  const std::vector<Crossing>& crossings) {
  Packer p;
  for (const Crossing& c : crossings) p.add(c);
  PackedInserts(db).passes(runId, caseId, collectorX, crossings.empty() ? 0 : crossings.front().rock, p.take());
}

void insertPath(const Database& db, int64_t runId, int64_t caseId, int64_t rock, const std::vector<Point>& points) {
  Packer p;
  for (const Point& q : points) p.add(q);
  PackedInserts(db).path(runId, caseId, rock, p.take());
}

}  // namespace rs::studydb
