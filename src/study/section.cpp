// Making a slope's cells from a cut's geometry.
#include "study/section.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rs::study {

namespace {

// The decimal that a double shows in its shortest form, rounded once to the nearest single (as the study file's
// numbers are read).
Single singleOf(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  float f = 0;
  std::from_chars(buf, r.ptr, f);
  return Single::fromFloat(f);
}

// A coordinate: the nearest whole foot, halves to the even neighbour, within 16 bits.
int foot(double v, const char* what) {
  const double r = std::nearbyint(v);
  if (!(r >= -32768 && r <= 32767)) throw SectionError(std::string(what) + " lies beyond ±32767 ft");
  return static_cast<int>(r);
}

std::string shortNumber(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

class Builder {
 public:
  Builder(int x, int y) : x_(x), y_(y) {}
  void cell(int toX, int toY, const Material& m, const char* part) {
    materials_.push_back(m.name);
    parts_.push_back(part);
    CellEntry e{};
    e[cellColumn::number] = Single(static_cast<int>(cells_.size()) + 1);
    e[cellColumn::roughness] = singleOf(m.roughness);
    e[cellColumn::tangential] = singleOf(m.tangential);
    e[cellColumn::normal] = singleOf(m.normal);
    e[cellColumn::beginX] = Single(x_);
    e[cellColumn::beginY] = Single(y_);
    e[cellColumn::endX] = Single(toX);
    e[cellColumn::endY] = Single(toY);
    cells_.push_back(e);
    x_ = toX;
    y_ = toY;
  }
  int x() const { return x_; }
  int y() const { return y_; }
  std::vector<CellEntry>& cells() { return cells_; }
  std::vector<std::string> materials_, parts_;

 private:
  int x_, y_;
  std::vector<CellEntry> cells_;
};

}  // namespace

const std::vector<Material>& builtInMaterials() {
  // The coefficients of the sample slopes: a hard, rough rock face; a softer or weathered face; a talus or
  // blocky face; a soil catchment; a gravel catchment; a paved road.
  static const std::vector<Material> m = {
      {"hard rock", 1.0, 0.85, 0.30}, {"soft rock", 0.5, 0.80, 0.25}, {"talus", 1.5, 0.80, 0.30},
      {"soil", 0.5, 0.75, 0.20},      {"gravel", 0.5, 0.80, 0.25},    {"asphalt", 0.1, 0.90, 0.35},
  };
  return m;
}

const Material* findMaterial(const std::vector<Material>& materials, const std::string& name) {
  for (const Material& m : materials)
    if (m.name == name) return &m;
  return nullptr;
}

GeneratedSlope generateSection(const SectionSpec& s) {
  GeneratedSlope g;
  g.name = s.name;
  if (!(s.faceHeight > 0)) throw SectionError("face_height must be above 0");
  if (!(s.faceRatio >= 0)) throw SectionError("face_ratio must not be below 0");
  if (!(s.catchmentWidth > 0)) throw SectionError("catchment_width must be above 0");
  const int height = foot(s.faceHeight, "the crest");
  if (height < 1) throw SectionError("face_height must be at least 1 ft once rounded to whole feet");

  std::vector<Bench> benches = s.benches;
  std::sort(benches.begin(), benches.end(), [](const Bench& a, const Bench& b) { return a.height > b.height; });
  for (size_t i = 0; i < benches.size(); ++i) {
    const Bench& b = benches[i];
    if (!(b.height > 0 && b.height < s.faceHeight))
      throw SectionError("a bench's height (" + shortNumber(b.height) + " ft) must lie between the toe and the crest");
    if (!(b.width > 0)) throw SectionError("a bench's width must be above 0");
    if (i > 0 && foot(b.height, "a bench") == foot(benches[i - 1].height, "a bench"))
      throw SectionError("two benches at the same height");
  }

  Builder cells(0, height);
  bool widened = false;
  auto facePart = [&](int toY) {
    const double offset = s.faceRatio * (cells.y() - toY);
    int dx = foot(offset, "the face");
    if (dx < 1) {
      dx = 1;
      widened = true;
    }
    cells.cell(foot(cells.x() + dx, "the face"), toY, s.face, "face");
  };
  for (const Bench& b : benches) {
    const int y = foot(b.height, "a bench");
    facePart(y);
    cells.cell(foot(cells.x() + std::max(1.0, std::nearbyint(b.width)), "a bench"), y, s.bench, "bench");
  }
  facePart(0);
  if (widened)
    g.notes.push_back(s.faceRatio == 0
                          ? "the vertical face is made 1 ft wide per part (the smallest offset that keeps a gradient)"
                          : "a face part narrower than half a foot is made 1 ft wide");
  const int toe = cells.x();
  g.design.toeX = toe;

  auto reach = [&](double width, double slope, const Material& m, const char* what, const char* part) {
    const int w = std::max(1, foot(width, what));
    const int rise = foot(width * slope, what);
    cells.cell(foot(cells.x() + w, what), foot(cells.y() + rise, what), m, part);
  };
  reach(s.catchmentWidth, s.catchmentSlope, s.catchment, "the catchment", "catchment");
  const int edge = cells.x();
  g.design.ditchEdgeX = edge;
  if (s.foreslope) reach(s.foreslope->width, s.foreslope->slope, s.foreslopeMaterial, "the foreslope", "foreslope");
  if (s.road) reach(s.road->width, s.road->slope, s.roadMaterial, "the road", "road");
  g.design.collectors = {{"toe", static_cast<double>(toe), CollectorRole::Plain},
                         {"ditch edge", static_cast<double>(edge), CollectorRole::DitchEdge}};

  const int analysis = s.analysisOffset ? foot(toe + *s.analysisOffset, "analysis_x") : edge;
  if (!(0 < analysis && analysis <= cells.x()))
    throw SectionError("the analysis position (" + std::to_string(analysis) + " ft) lies outside the slope (0.." +
                       std::to_string(cells.x()) + " ft)");
  if (!(s.releaseLow <= s.releaseHigh)) throw SectionError("release_height: the first must not exceed the second");

  NewSlopeFile& f = g.file;
  f.cellCount = static_cast<int16_t>(cells.cells().size());
  f.analysisX = static_cast<int16_t>(analysis);
  f.startYLower = static_cast<int16_t>(foot(height + s.releaseLow, "the release height"));
  f.startYUpper = static_cast<int16_t>(foot(height + s.releaseHigh, "the release height"));
  g.cellMaterials = cells.materials_;
  g.cellParts = cells.parts_;
  f.table.push_back(CellEntry{});
  for (const CellEntry& e : cells.cells()) f.table.push_back(e);
  std::string location;
  for (char c : g.name) {
    const auto u = static_cast<unsigned char>(c);
    location += c == '"' ? '\'' : u > 126 || u < 32 ? '?' : static_cast<char>(std::toupper(u));
  }
  if (location.size() > 69) location.resize(69);
  f.location = location;
  return g;
}

}  // namespace rs::study
