// The summaries of a case: values kept per collector, spilled to a scratch file past the budget, selected.
#include "study/summary.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace rs::study {

namespace fs = std::filesystem;

namespace {

constexpr int quantities = 3;  // speed, bounce height, energy
constexpr int64_t minimumSpill = int64_t{256} << 10;

// An anonymous file in `folder` (or the temporary folder): gone from the folder as soon as it is made.
int openScratch(const fs::path& folder) {
  for (const fs::path& dir : {folder.empty() ? fs::path(".") : folder, fs::temp_directory_path()}) {
#ifdef O_TMPFILE
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = (dir / ".rocksim-values-XXXXXX").string();
    const int made = ::mkostemp(name.data(), O_CLOEXEC);
    if (made >= 0) {
      ::unlink(name.c_str());
      return made;
    }
  }
  throw std::runtime_error("cannot make a scratch file for the summaries in " + folder.string() + ": " +
                           std::strerror(errno));
}

}  // namespace

// The values at one collector: those in memory, and the chunks already in the scratch file (each chunk the
// speeds, then the heights, then the energies of `count` crossings).
struct CaseValues::Column {
  std::vector<double> pending[quantities];
  struct Chunk {
    int64_t offset = 0;
    int64_t count = 0;
  };
  std::vector<Chunk> chunks;
  int64_t spilled = 0;
  int64_t capacityBytes() const {
    int64_t b = 0;
    for (const auto& v : pending) b += static_cast<int64_t>(v.capacity() * sizeof(double));
    return b;
  }
};

struct CaseValues::Spill {
  explicit Spill(const fs::path& folder) : fd(openScratch(folder)) {}
  ~Spill() { ::close(fd); }
  Spill(const Spill&) = delete;
  Spill& operator=(const Spill&) = delete;

  int64_t write(const std::vector<double>& v) {
    const int64_t at = end;
    const char* p = reinterpret_cast<const char*>(v.data());
    size_t left = v.size() * sizeof(double);
    while (left > 0) {
      const ssize_t n = ::pwrite(fd, p, left, static_cast<off_t>(end));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        throw std::runtime_error(std::string("cannot write the summaries' scratch file: ") + std::strerror(errno));
      p += n;
      left -= static_cast<size_t>(n);
      end += n;
    }
    return at;
  }
  void read(int64_t at, double* out, int64_t count) {
    char* p = reinterpret_cast<char*>(out);
    size_t left = static_cast<size_t>(count) * sizeof(double);
    while (left > 0) {
      const ssize_t n = ::pread(fd, p, left, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        throw std::runtime_error(std::string("cannot read the summaries' scratch file: ") + std::strerror(errno));
      p += n;
      left -= static_cast<size_t>(n);
      at += n;
    }
  }

  const int fd;
  int64_t end = 0;
};

CaseValues::CaseValues(int64_t caseId, std::vector<double> collectorXs, std::optional<int64_t> firstX,
                       std::optional<int64_t> lastX, ValueBudget* budget)
    : caseId_(caseId), xs_(std::move(collectorXs)), firstX_(firstX), lastX_(lastX), budget_(budget) {
  std::sort(xs_.begin(), xs_.end());
  xs_.erase(std::unique(xs_.begin(), xs_.end()), xs_.end());
  columns_.resize(xs_.size());
  if (firstX_ && lastX_ && *lastX_ >= *firstX_) stopsAt_.assign(static_cast<size_t>(*lastX_ - *firstX_ + 2), 0);
}

namespace {

std::vector<double> collectorPositions(const CaseSetup& setup) {
  std::vector<double> xs;
  for (const Collector& c : setup.collectors) xs.push_back(c.x);
  return xs;
}

std::optional<int64_t> extentEnd(const CaseSetup& setup, bool last) {
  if (setup.setupError) return std::nullopt;
  const auto& slope = setup.sim.slope;
  if (!last) return static_cast<int>(slope.cells[1].beginX);
  return static_cast<int>(slope.cells[static_cast<size_t>(static_cast<int>(slope.cellCount))].endX);
}

}  // namespace

CaseValues::CaseValues(const CaseSetup& setup, ValueBudget* budget)
    : CaseValues(setup.source.caseId, collectorPositions(setup), extentEnd(setup, false), extentEnd(setup, true),
                 budget) {
  std::map<double, std::string> fences;
  for (const Collector& c : setup.collectors)
    if (c.role == CollectorRole::Fence) fences[c.x] = c.name;
  const std::optional<int64_t> last = extentEnd(setup, true);
  design_ =
      DesignValues(setup.source.design.toeX, setup.source.design.ditchEdgeX, last ? static_cast<double>(*last) : 0,
                   std::move(fences), setup.setupError ? 0.0 : static_cast<double>(setup.sim.rock.radius.value()),
                   setup.setupError ? 0.0 : static_cast<double>(setup.sim.rock.mass.value()), setup.fence);
}

CaseValues::~CaseValues() {
  if (budget_ && held_ != 0) budget_->change(-held_);
}

size_t CaseValues::collectorIndex(double x) {
  const auto at = std::lower_bound(xs_.begin(), xs_.end(), x);
  const size_t i = static_cast<size_t>(at - xs_.begin());
  if (at != xs_.end() && *at == x) return i;
  // A crossing at a position the case did not list (a database written otherwise): a column of its own.
  xs_.insert(at, x);
  columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(i), Column{});
  return i;
}

void CaseValues::addPass(double collectorX, double speed, double height, double energy) {
  Column& c = columns_[collectorIndex(collectorX)];
  const int64_t before = c.capacityBytes();
  c.pending[0].push_back(speed);
  c.pending[1].push_back(height);
  c.pending[2].push_back(energy);
  account(c.capacityBytes() - before);
}

void CaseValues::addStop(bool left, double x) {
  if (left) {
    ++left_;
    return;
  }
  ++stopped_;
  if (stopsAt_.empty()) return;
  // k = ceil(x) - 1, the largest whole foot below x, clamped to [firstX - 1, lastX].
  const double lo = static_cast<double>(*firstX_ - 1), hi = static_cast<double>(*lastX_);
  const double k = std::ceil(x) - 1;
  size_t index = 0;
  if (k >= hi)
    index = stopsAt_.size() - 1;
  else if (k > lo)  // also false for a NaN, which is beyond no x
    index = static_cast<size_t>(static_cast<int64_t>(k) - (*firstX_ - 1));
  ++stopsAt_[index];
}

void CaseValues::add(const RunRecord& run) {
  rocks_ += run.rocksReleased;
  addPasses(run.passes);
  for (const StopRow& e : run.stops) addStop(e.left, e.x);
  design_.addOutcomes(run.stops);
}

void CaseValues::addPasses(const std::vector<PassRow>& passes) {
  size_t last = 0;
  for (const PassRow& p : passes) {
    // The crossings of a rock come by collector: the next column is most often the one after the last.
    size_t i = last + 1 < xs_.size() && xs_[last + 1] == p.collectorX ? last + 1 : collectorIndex(p.collectorX);
    last = i;
    Column& c = columns_[i];
    const int64_t before = c.capacityBytes();
    c.pending[0].push_back(p.speed);
    c.pending[1].push_back(p.bounceHeight);
    c.pending[2].push_back(p.kineticEnergy);
    const int64_t grown = c.capacityBytes() - before;
    if (grown != 0) account(grown);
  }
  design_.addCrossings(passes);
}

void CaseValues::account(int64_t bytes) {
  held_ += bytes;
  if (!budget_) return;
  // Over the budget, the case that pushed it over spills, unless it holds too little to be worth a chunk
  // (then the others will, or the excess stays below a few such crumbs per open case).
  const int64_t total = budget_->change(bytes);
  if (total > budget_->limit() && (held_ >= minimumSpill || total > 2 * budget_->limit())) spill();
}

void CaseValues::spill() {
  if (!spill_) spill_ = std::make_unique<Spill>(budget_ ? budget_->folder() : fs::path());
  for (Column& c : columns_) {
    const int64_t count = static_cast<int64_t>(c.pending[0].size());
    if (count == 0) continue;
    Column::Chunk chunk;
    chunk.count = count;
    chunk.offset = spill_->write(c.pending[0]);
    spill_->write(c.pending[1]);
    spill_->write(c.pending[2]);
    c.chunks.push_back(chunk);
    c.spilled += count;
  }
  int64_t freed = 0;
  for (Column& c : columns_) {
    freed += c.capacityBytes();
    for (auto& v : c.pending) std::vector<double>().swap(v);
  }
  held_ -= freed;
  if (budget_) budget_->change(-freed);
}

void selectFigures(std::vector<double>& values, std::optional<double> (&out)[summaryFigureCount],
                   studydb::PercentileMethod method) {
  for (auto& o : out) o.reset();
  const int64_t n = static_cast<int64_t>(values.size());
  if (n == 0) return;
  auto from = values.begin();
  size_t i = 0;
  for (int p : summaryPercentiles) {
    // The ranks grow with p: each selection needs only what lies above the one before.
    const bool linear = method == studydb::PercentileMethod::Linear;
    const auto at = values.begin() + (linear ? studydb::linearLowerIndex(p, n) : studydb::nearestRankIndex(p, n) - 1);
    std::nth_element(from, at, values.end());
    if (linear) {
      // The next value up is the least of those above the selected one.
      const double above = at + 1 == values.end() ? *at : *std::min_element(at + 1, values.end());
      out[i++] = studydb::linearBetween(*at, above, p, n);
    } else {
      out[i++] = *at;
    }
    from = at;
  }
  out[i] = *std::max_element(from, values.end());
}

CaseSummary CaseValues::summarize() {
  CaseSummary s;
  s.caseId = caseId_;
  s.design = design_.summarize();
  design_ = DesignValues();
  std::vector<double> all;
  for (size_t ci = 0; ci < columns_.size(); ++ci) {
    Column& c = columns_[ci];
    CollectorSummary row;
    row.x = xs_[ci];
    row.rocks = rocks_;
    row.passes = c.spilled + static_cast<int64_t>(c.pending[0].size());
    std::optional<double>(*figures[quantities])[summaryFigureCount] = {&row.speed, &row.height, &row.energy};
    for (int q = 0; q < quantities; ++q) {
      all.clear();
      all.reserve(static_cast<size_t>(row.passes));
      for (const Column::Chunk& chunk : c.chunks) {
        const size_t at = all.size();
        all.resize(at + static_cast<size_t>(chunk.count));
        spill_->read(chunk.offset + q * chunk.count * static_cast<int64_t>(sizeof(double)), all.data() + at,
                     chunk.count);
      }
      all.insert(all.end(), c.pending[q].begin(), c.pending[q].end());
      const int64_t freed = static_cast<int64_t>(c.pending[q].capacity() * sizeof(double));
      std::vector<double>().swap(c.pending[q]);
      held_ -= freed;
      if (budget_) budget_->change(-freed);
      selectFigures(all, *figures[q], percentiles_);
    }
    s.collectors.push_back(row);
  }
  std::vector<double>().swap(all);
  spill_.reset();

  if (!stopsAt_.empty()) {
    const int64_t ended = left_ + stopped_;
    int64_t beyond = 0;  // stopped beyond x: the counts from x's index up
    s.runout.resize(stopsAt_.size() - 1);
    for (size_t i = stopsAt_.size() - 1; i >= 1; --i) {
      beyond += stopsAt_[i];
      RunoutRow& r = s.runout[i - 1];
      r.x = *firstX_ + static_cast<int64_t>(i) - 1;
      if (ended > 0) r.fraction = static_cast<double>(left_ + beyond) / static_cast<double>(ended);
    }
  }
  return s;
}

}  // namespace rs::study
