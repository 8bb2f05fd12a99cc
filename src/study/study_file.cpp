// Reading the study file with toml++ and checking every key.
#include "study/study_file.h"

#include <glob.h>

#include <toml++/toml.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>

#include "files/file_names.h"
#include "platform/number_text.h"
#include "study/section_file.h"

namespace rs::study {

namespace fs = std::filesystem;

uint32_t runSeed(int64_t seed, int64_t runIndex) {
  constexpr int64_t m = int64_t{1} << 24;
  const int64_t a = ((seed % m) + m) % m;
  const int64_t b = ((runIndex % m) + m) % m;
  return static_cast<uint32_t>((a + b) % m);
}

namespace {

class Reader {
 public:
  Reader(std::string file, std::string_view text) : file_(std::move(file)) {
    for (size_t at = 0; at <= text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      lines_.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }

  [[noreturn]] void fail(const toml::node& node, const std::string& key, const std::string& message) const {
    throw StudyFileError(file_, static_cast<int>(node.source().begin.line), key, message);
  }
  [[noreturn]] void fail(int line, const std::string& key, const std::string& message) const {
    throw StudyFileError(file_, line, key, message);
  }

  // The elements of a value that may be written alone or as a list; a list may not be empty.
  std::vector<const toml::node*> listOf(const toml::node& node, const std::string& key, const char* what) const {
    std::vector<const toml::node*> items;
    if (const toml::array* a = node.as_array()) {
      if (a->empty()) fail(node, key, std::string("must list at least one ") + what);
      for (const toml::node& item : *a) items.push_back(&item);
    } else {
      items.push_back(&node);
    }
    return items;
  }

  // A number (integer or real) that is finite.
  double number(const toml::node& node, const std::string& key) const {
    if (const auto* i = node.as_integer()) return static_cast<double>(i->get());
    if (const auto* f = node.as_floating_point()) {
      if (!std::isfinite(f->get())) fail(node, key, "must be a finite number");
      return f->get();
    }
    fail(node, key, "must be a number");
  }

  // A number as typed: the decimal as written in the file (a real's digits, not the double TOML reads
  // them into; an integer in full), converted as rocksim_batch converts its command line.
  TypedNumber typed(const toml::node& node, const std::string& key) const {
    const double d = number(node, key);
    if (const auto* i = node.as_integer()) return readTypedNumber(std::to_string(i->get()));
    TypedNumber n = readTypedNumber(writtenText(node));
    if (!n.isNumber) {  // not found as written: the shortest form that reads back to the double
      char buf[64];
      const auto r = std::to_chars(buf, buf + sizeof buf, d);
      n = readTypedNumber(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    }
    return n;
  }

  // A number stored as a single: the decimal as written, rounded once to the nearest single.
  Single single(const toml::node& node, const std::string& key) const {
    const TypedNumber n = typed(node, key);
    if (n.singleOverflow || !std::isfinite(n.single)) fail(node, key, "too large for a single");
    return Single::fromFloat(n.single);
  }

  // CINT of a number as written (164.50000000000001 is 165), within [low, high].
  int whole(const toml::node& node, const std::string& key, long long low, long long high) const {
    const long double r = typed(node, key).rounded;
    if (!(r >= static_cast<long double>(low) && r <= static_cast<long double>(high)))
      fail(node, key, "must lie within " + std::to_string(low) + ".." + std::to_string(high));
    return static_cast<int>(r);
  }

  // An integer value (no fraction written), within [low, high].
  int64_t integer(const toml::node& node, const std::string& key, int64_t low, int64_t high) const {
    const auto* i = node.as_integer();
    if (!i) fail(node, key, "must be a whole number");
    if (i->get() < low || i->get() > high)
      fail(node, key, "must lie within " + std::to_string(low) + ".." + std::to_string(high));
    return i->get();
  }

  std::string string(const toml::node& node, const std::string& key) const {
    const auto* s = node.as_string();
    if (!s) fail(node, key, "must be a string");
    return s->get();
  }

  // A distribution table {dist = "uniform" | "normal" | "lognormal" | "choice", ...}.
  Distribution distribution(const toml::table& t, const std::string& key) const {
    using K = Distribution::Kind;
    const toml::node* kindNode = t.get("dist");
    if (!kindNode) fail(t, key, "a table here is a distribution and needs dist (uniform, normal, lognormal or choice)");
    const std::string kind = string(*kindNode, key + ".dist");
    Distribution d;
    std::vector<std::string> allowed;
    const double inf = std::numeric_limits<double>::infinity();
    if (kind == "uniform") {
      d.kind = K::Uniform;
      allowed = {"min", "max"};
    } else if (kind == "normal") {
      d.kind = K::Normal;
      allowed = {"mean", "sd", "min", "max"};
      d.min = -inf;
      d.max = inf;
    } else if (kind == "lognormal") {
      d.kind = K::Lognormal;
      allowed = {"median", "sigma", "min", "max"};
      d.min = 0;
      d.max = inf;
    } else if (kind == "choice") {
      d.kind = K::Choice;
      allowed = {"values", "weights"};
    } else {
      fail(*kindNode, key + ".dist", "must be uniform, normal, lognormal or choice, not \"" + kind + "\"");
    }
    std::set<std::string> seen;
    for (auto&& [k, v] : t) {
      const std::string name(k.str());
      if (name == "dist") continue;
      if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
        std::string list;
        for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
        fail(v, key + "." + name, "unknown key (a " + kind + " distribution has " + list + ")");
      }
      seen.insert(name);
      if (name == "values" || name == "weights") {
        const toml::array* a = v.as_array();
        if (!a || a->empty()) fail(v, key + "." + name, "must be a list of numbers");
        for (const toml::node& x : *a) (name == "values" ? d.values : d.weights).push_back(number(x, key + "." + name));
      } else {
        const double x = number(v, key + "." + name);
        if (name == "min") d.min = x;
        if (name == "max") d.max = x;
        if (name == "mean" || name == "median") d.mean = x;
        if (name == "sd" || name == "sigma") d.sd = x;
      }
    }
    for (const char* need : {"min", "max", "mean", "sd", "median", "sigma", "values"}) {
      const bool optional =
          (d.kind == K::Normal || d.kind == K::Lognormal) && (std::string(need) == "min" || std::string(need) == "max");
      if (!optional && std::find(allowed.begin(), allowed.end(), need) != allowed.end() && !seen.count(need))
        fail(t, key + "." + need, "missing");
    }
    if (d.kind == K::Choice && d.weights.empty()) d.weights.assign(d.values.size(), 1.0);
    const std::string fault = checkDistribution(d);
    if (!fault.empty()) fail(t, key, fault);
    return d;
  }

  // A distribution's values must lie within [low, high] (`above` makes low exclusive).
  void within(const toml::node& n, const std::string& key, const Distribution& d, double low, double high,
              bool above = false) const {
    const double lo = d.lowest(), hi = d.highest();
    if (above ? !(lo > low) : !(lo >= low))
      fail(n, key,
           "every value must be " + std::string(above ? "above " : "at least ") + shortNumber(low) +
               (std::isinf(lo) ? " (give the distribution a min)" : ""));
    if (!(hi <= high))
      fail(n, key,
           "every value must be at most " + shortNumber(high) +
               (std::isinf(hi) ? " (give the distribution a max)" : ""));
  }

  static std::string shortNumber(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  }

  // A single that may be drawn: a number, or a distribution whose values lie within [low, high].
  Spread<Single> singleSpread(const toml::node& n, const std::string& key, double low, double high, bool above) const {
    Spread<Single> v;
    if (const toml::table* t = n.as_table()) {
      v.dist = distribution(*t, key);
      within(n, key, *v.dist, low, high, above);
    } else {
      v.fixed = single(n, key);
      const double x = static_cast<double>(v.fixed.value());
      if (above ? !(x > low) : !(x >= low))
        fail(n, key, std::string("must be ") + (above ? "above " : "at least ") + shortNumber(low));
      if (!(x <= high)) fail(n, key, "must be at most " + shortNumber(high));
    }
    return v;
  }

  // A whole number (CINT) that may be drawn, within [low, high].
  Spread<int> wholeSpread(const toml::node& n, const std::string& key, int low, int high) const {
    Spread<int> v;
    if (const toml::table* t = n.as_table()) {
      v.dist = distribution(*t, key);
      within(n, key, *v.dist, low - 0.5, high + 0.5, true);
    } else {
      v.fixed = whole(n, key, low, high);
    }
    return v;
  }

  Sample sample(const toml::node& n, const std::string& key) const {
    const std::string t = string(n, key);
    if (t == "run") return Sample::Run;
    if (t == "rock") return Sample::Rock;
    fail(n, key, "must be run or rock, not \"" + t + "\"");
  }

  const std::string& file() const { return file_; }

 private:
  // The text of a value on its line (columns count characters), without TOML's digit separators; empty
  // when the value spans lines.
  std::string writtenText(const toml::node& node) const {
    const toml::source_region& s = node.source();
    if (s.begin.line != s.end.line || s.begin.line == 0 || s.begin.line > lines_.size()) return {};
    const std::string_view line = lines_[s.begin.line - 1];
    size_t column = 1, begin = std::string_view::npos, end = line.size();
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;  // inside a letter
      if (column == s.begin.column) begin = i;
      if (column == s.end.column) {
        end = i;
        break;
      }
      ++column;
    }
    if (begin == std::string_view::npos || end < begin) return {};
    std::string text;
    for (char c : line.substr(begin, end - begin))
      if (c != '_') text += c;
    return text;
  }

  std::string file_;
  std::vector<std::string_view> lines_;
};

// The sizes and start speeds a study accepts, chosen so that everything its database records stays within
// the ranges the database's readers hold to be possible (studydb/validate.cpp: lengths and speeds within
// 1e6, spins within 1e9 rad/s, weights, masses, moments of inertia and energies within 1e30). A rock of
// 1000 ft across (and 32767 ft long) of the densest kind, thrown at 5000 ft/s in both directions, weighs
// below 1e17 lb, flies no higher than 8e5 ft above a slope of 16-bit heights and stays far below 1e30
// ft·lb; one of 0.001 ft spins below 1e8 rad/s at the speeds such a throw reaches. Smaller sizes or faster throws spin
// or fly past those ranges, and the report would call the study's own database damaged.
constexpr double rockSizeMinFt = 0.001;
constexpr double rockSizeMaxFt = 1000;
constexpr double startSpeedMaxFps = 5000;
constexpr double roughnessMaxFt = 1e6;  // the database's range of a length

RockTable readRock(const Reader& in, const toml::table& t, const std::string& name) {
  RockTable rock;
  rock.line = static_cast<int>(t.source().begin.line);
  const toml::node* shape = t.get("shape");
  if (!shape) in.fail(rock.line, name + ".shape", "missing (sphere, cylinder or disk)");
  const std::string shapeText = in.string(*shape, name + ".shape");
  if (const std::optional<int> number = shapeOf(shapeText))
    rock.shape = *number;
  else
    in.fail(*shape, name + ".shape", std::string("must be ") + shapeNameList + ", not \"" + shapeText + "\"");

  for (auto&& [k, v] : t) {
    const std::string key = name + "." + std::string(k.str());
    if (k == "shape") continue;
    if (k == "diameter") {
      for (const toml::node* d : in.listOf(v, key, "diameter"))
        rock.diameters.push_back(in.singleSpread(*d, key, rockSizeMinFt, rockSizeMaxFt, false));
    } else if (k == "density") {
      for (const toml::node* d : in.listOf(v, key, "density"))
        rock.densities.push_back(in.wholeSpread(*d, key, 1, 32767));
    } else if (k == "thickness") {
      if (rock.shape != 1) in.fail(v, key, "only a disk has a thickness");
      for (const toml::node* d : in.listOf(v, key, "thickness"))
        rock.thicknesses.push_back(in.singleSpread(*d, key, rockSizeMinFt, rockSizeMaxFt, false));
    } else if (k == "length") {
      if (rock.shape != 2) in.fail(v, key, "only a cylinder has a length");
      for (const toml::node* d : in.listOf(v, key, "length")) rock.lengths.push_back(in.wholeSpread(*d, key, 1, 32767));
    } else if (k == "sample") {
      rock.sample = in.sample(v, key);
    } else {
      in.fail(v, key, "unknown key (a rock has shape, diameter, density, sample and, by shape, thickness or length)");
    }
  }
  if (rock.diameters.empty()) in.fail(rock.line, name + ".diameter", "missing: every rock needs a diameter");
  if (rock.shape == 1 && rock.thicknesses.empty())
    in.fail(rock.line, name + ".thickness", "missing: a disk needs a thickness");
  if (rock.shape == 2 && rock.lengths.empty())
    in.fail(rock.line, name + ".length", "missing: a cylinder needs a length");
  if (rock.densities.empty()) rock.densities.push_back(Spread<int>{165, std::nullopt});
  return rock;
}

VaryTable readVary(const Reader& in, const toml::table& t, const std::string& name) {
  VaryTable vary;
  vary.line = static_cast<int>(t.source().begin.line);
  for (auto&& [k, v] : t) {
    const std::string key = name + "." + std::string(k.str());
    if (k == "cells") {
      for (const toml::node* c : in.listOf(v, key, "cell"))
        vary.cells.push_back(static_cast<int>(in.integer(*c, key, 1, 32767)));
    } else if (k == "roughness" || k == "tangential" || k == "normal") {
      const toml::table* d = v.as_table();
      if (!d) in.fail(v, key, "must be a distribution ({dist = ...})");
      Distribution dist = in.distribution(*d, key);
      in.within(v, key, dist, 0, k == "roughness" ? roughnessMaxFt : 1);
      (k == "roughness" ? vary.roughness : k == "tangential" ? vary.tangential : vary.normal) = dist;
    } else if (k == "sample") {
      vary.sample = in.sample(v, key);
    } else {
      in.fail(v, key, "unknown key (a vary table has cells, roughness, tangential, normal and sample)");
    }
  }
  if (vary.cells.empty()) in.fail(vary.line, name + ".cells", "missing: the cells to vary");
  if (!vary.roughness && !vary.tangential && !vary.normal)
    in.fail(vary.line, name, "varies nothing (give roughness, tangential or normal)");
  return vary;
}

// A glob pattern that matches without regard to the case of letters, as plain names are matched: each
// letter becomes a bracket of both its cases ("d*.dat" -> "[dD]*.[dD][aA][tT]"), and a bracket of the
// pattern takes the other case of each of its letters and ranges too.
std::string caseless(const std::string& pattern) {
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto other = [](char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      out += pattern.substr(i, 2);
      ++i;
    } else if (c == '[') {
      // The bracket's end: a ']' right after '[' or '[!' belongs to the set.
      size_t j = i + 1;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) ++j;
      if (j < pattern.size() && pattern[j] == ']') ++j;
      while (j < pattern.size() && pattern[j] != ']') ++j;
      if (j >= pattern.size()) {  // no end: a plain '['
        out += "\\[";
        continue;
      }
      std::string set;
      size_t k = i + 1;
      if (pattern[k] == '!' || pattern[k] == '^') set += pattern[k++];
      std::string extra;
      for (; k < j; ++k) {
        const char a = pattern[k];
        if (k + 2 < j && pattern[k + 1] == '-') {
          const char b = pattern[k + 2];
          set += {a, '-', b};
          if (isLetter(a) && isLetter(b) && (a <= 'Z') == (b <= 'Z')) extra += {other(a), '-', other(b)};
          k += 2;
        } else {
          set += a;
          if (isLetter(a)) extra += other(a);
        }
      }
      out += "[" + set + extra + "]";
      i = j;
    } else if (isLetter(c)) {
      out += {'[', c, other(c), ']'};
    } else {
      out += c;
    }
  }
  return out;
}

// A folder's name as a glob pattern that matches it alone.
std::string globEscaped(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The files one slope entry names: a glob pattern (or a plain name) relative to the study folder, its
// letters matched without regard to case as a plain name's are.
std::vector<std::string> matchSlopes(const Reader& in, const toml::node& node, const std::string& key,
                                     const std::string& pattern, const fs::path& folder) {
  if (pattern.empty()) in.fail(node, key, "an empty slope file name");
  if (pattern.size() > maxSlopePatternLength)
    in.fail(node, key,
            "a slope entry of " + std::to_string(pattern.size()) + " characters is longer than the limit of " +
                std::to_string(maxSlopePatternLength));
  const fs::path p(pattern);
  const fs::path full = p.is_absolute() ? p : folder / p;
  const std::string casePattern =
      p.is_absolute() ? caseless(pattern) : globEscaped((folder / "").string()) + caseless(pattern);
  glob_t g{};
  const int rc = ::glob(casePattern.c_str(), GLOB_ERR, nullptr, &g);
  std::vector<std::string> found;
  if (rc == 0) {
    for (size_t i = 0; i < g.gl_pathc; ++i) {
      const fs::path m(g.gl_pathv[i]);
      std::error_code ec;
      if (!fs::is_regular_file(m, ec)) continue;
      fs::path shown = p.is_absolute() ? m : m.lexically_relative(folder);
      found.push_back(shown.lexically_normal().string());
    }
  }
  ::globfree(&g);
  // A plain name may differ from the file's in the case of its letters, as rocksim_batch's does.
  if (found.empty() && pattern.find_first_of("*?[") == std::string::npos) {
    const fs::path m(existingPath(full.string()));
    std::error_code ec;
    if (fs::is_regular_file(m, ec))
      found.push_back((p.is_absolute() ? m : m.lexically_relative(folder)).lexically_normal().string());
  }
  if (found.empty()) in.fail(node, key, "\"" + pattern + "\" matches no slope file");
  return found;
}

// A partial factor: "high" or "low" (the standard's pair), or a number of at least 1.
double partialFactor(const Reader& in, const toml::node& node, const std::string& key, double high, double low) {
  if (const auto* s = node.as_string()) {
    if (s->get() == "high") return high;
    if (s->get() == "low") return low;
    in.fail(node, key, "must be \"high\", \"low\" or a number of at least 1");
  }
  const double v = in.number(node, key);
  if (!(v >= 1)) in.fail(node, key, "must be at least 1");
  return v;
}

FenceFactors readFence(const Reader& in, const toml::node& node) {
  const toml::table* t = node.as_table();
  if (!t) in.fail(node, "fence", "must be a table ([fence])");
  FenceFactors f;
  for (auto&& [k, v] : *t) {
    const std::string key = "fence." + std::string(k.str());
    if (k == "percentile")
      f.percentile = in.integer(v, key, 50, 100);
    else if (k == "gamma_tr")
      f.gammaTr = partialFactor(in, v, key, 1.02, 1.10);
    else if (k == "gamma_dp")
      f.gammaDp = partialFactor(in, v, key, 1.02, 1.10);
    else if (k == "gamma_vol")
      f.gammaVol = partialFactor(in, v, key, 1.02, 1.10);
    else if (k == "gamma_gamma")
      f.gammaGamma = partialFactor(in, v, key, 1.0, 1.0);
    else if (k == "free_border_m") {
      f.freeBorderM = in.number(v, key);
      if (!(f.freeBorderM >= 0.5)) in.fail(v, key, "must be at least 0.5 (m)");
    } else {
      in.fail(v, key,
              "unknown key (a fence table has percentile, gamma_tr, gamma_dp, gamma_vol, gamma_gamma and "
              "free_border_m)");
    }
  }
  return f;
}

// One [[slope]] table: its file (one name or pattern) and the design positions every slope it names shares.
std::pair<std::vector<std::string>, SectionDesign> readSlope(const Reader& in, const toml::table& t,
                                                             const std::string& name, const fs::path& folder) {
  const int line = static_cast<int>(t.source().begin.line);
  const toml::node* file = t.get("file");
  if (!file) in.fail(line, name + ".file", "missing: the slope file");
  std::vector<std::string> slopes = matchSlopes(in, *file, name + ".file", in.string(*file, name + ".file"), folder);
  SectionDesign d;
  for (auto&& [k, v] : t) {
    const std::string key = name + "." + std::string(k.str());
    if (k == "file") continue;
    if (k == "toe") {
      d.toeX = in.number(v, key);
    } else if (k == "ditch_edge") {
      d.ditchEdgeX = in.number(v, key);
    } else if (k == "collectors") {
      const toml::array* a = v.as_array();
      if (!a) in.fail(v, key, "must be a list of {name, x, role} tables");
      for (size_t i = 0; i < a->size(); ++i) {
        const std::string item = key + "[" + std::to_string(i + 1) + "]";
        const toml::node& n = *a->get(i);
        DesignCollector c;
        if (const toml::table* ct = n.as_table()) {
          bool haveX = false;
          for (auto&& [ck, cv] : *ct) {
            const std::string ckey = item + "." + std::string(ck.str());
            if (ck == "name") {
              c.name = in.string(cv, ckey);
            } else if (ck == "x") {
              c.x = in.number(cv, ckey);
              haveX = true;
            } else if (ck == "role") {
              const std::string role = in.string(cv, ckey);
              const auto r = collectorRoleNamed(role);
              if (!r) in.fail(cv, ckey, "must be fence, ditch_edge, road_edge or plain, not \"" + role + "\"");
              c.role = *r;
            } else {
              in.fail(cv, ckey, "unknown key (a collector has name, x and role)");
            }
          }
          if (!haveX) in.fail(n, item + ".x", "missing: the collector's x in ft");
        } else {
          c.x = in.number(n, item);  // a plain position
        }
        d.collectors.push_back(std::move(c));
      }
    } else {
      in.fail(v, key, "unknown key (a slope table has file, toe, ditch_edge and collectors)");
    }
  }
  if (!d.ditchEdgeX)
    for (const DesignCollector& c : d.collectors)
      if (c.role == CollectorRole::DitchEdge) d.ditchEdgeX = c.x;
  if (d.toeX && d.ditchEdgeX && *d.ditchEdgeX < *d.toeX) in.fail(line, name + ".ditch_edge", "lies before the toe");
  return {std::move(slopes), std::move(d)};
}

// The cases (slopes and sections × the values of each rock table) and runs a study makes, counted before any is made.
void checkStudySize(const Reader& in, const StudySpec& study) {
  const long double slopes = static_cast<long double>(study.slopes.size() + study.sections.size());
  long double cases = 0;
  size_t largest = 0;
  long double largestCases = -1;
  for (size_t i = 0; i < study.rockTables.size(); ++i) {
    const RockTable& t = study.rockTables[i];
    long double n = static_cast<long double>(t.diameters.size()) * static_cast<long double>(t.densities.size());
    if (t.shape == 1) n *= static_cast<long double>(t.thicknesses.size());
    if (t.shape == 2) n *= static_cast<long double>(t.lengths.size());
    cases += n * slopes;
    if (n > largestCases) {
      largestCases = n;
      largest = i;
    }
  }
  const auto limit = static_cast<long double>(maxStudyRuns);
  if (cases > limit) {
    char count[64];
    std::snprintf(count, sizeof count, "%.0Lf", cases);
    in.fail(study.rockTables[largest].line, "rock[" + std::to_string(largest + 1) + "]",
            std::string("the slopes and rock values make ") + count + " cases, more than the limit of " +
                std::to_string(maxStudyRuns));
  }
  if (cases * static_cast<long double>(study.runs) > limit) {
    char count[64];
    std::snprintf(count, sizeof count, "%.0Lf", cases * static_cast<long double>(study.runs));
    in.fail(0, "runs",
            std::to_string(static_cast<int64_t>(cases)) + " cases of " + std::to_string(study.runs) + " runs make " +
                count + " runs, more than the limit of " + std::to_string(maxStudyRuns));
  }
}

}  // namespace

StudySpec parseStudy(const std::string& text, const fs::path& file, const char* extraTable) {
  const Reader in(file.string(), text);
  const toml::table doc = parseStudyText(text, file);
  StudySpec study;
  study.file = file;
  study.text = text;
  study.folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();

  bool haveSlopes = false;
  std::set<std::string> all;
  for (auto&& [k, v] : doc) {
    const std::string key(k.str());
    if (extraTable && key == extraTable) continue;  // read by the caller
    if (key == "title") {
      study.title = in.string(v, key);
    } else if (key == "slopes") {
      for (const toml::node* s : in.listOf(v, key, "slope file"))
        for (std::string& m : matchSlopes(in, *s, key, in.string(*s, key), study.folder)) all.insert(std::move(m));
      haveSlopes = true;
    } else if (key == "slope") {
      const toml::array* a = v.as_array();
      if (!a) in.fail(v, key, "must be tables of slopes ([[slope]])");
      for (size_t i = 0; i < a->size(); ++i) {
        const toml::table* t = a->get(i)->as_table();
        const std::string name = "slope[" + std::to_string(i + 1) + "]";
        if (!t) in.fail(*a->get(i), name, "must be a table of a slope ([[slope]])");
        auto [files, design] = readSlope(in, *t, name, study.folder);
        for (std::string& f : files) {
          if (study.designs.count(f)) in.fail(*t, name + ".file", "\"" + f + "\" has a [[slope]] table already");
          study.designs[f] = design;
          all.insert(std::move(f));
        }
      }
      haveSlopes = true;
    } else if (key == "fence") {
      study.fence = readFence(in, v);
    } else if (key == "rocks") {
      // Rounded to a whole number, halves to even, as rocksim_batch --rocks and the Python module take it.
      study.rocks = in.whole(v, key, 1, 32767);
    } else if (key == "runs") {
      study.runs = in.integer(v, key, 1, INT64_MAX);
      if (study.runs > maxStudyRuns)
        in.fail(v, key, "more than the limit of " + std::to_string(maxStudyRuns) + " runs a study may have");
    } else if (key == "seed") {
      study.seed = in.integer(v, key, INT64_MIN, INT64_MAX);
    } else if (key == "start_velocity") {
      const toml::array* a = v.as_array();
      if (!a || a->size() != 2) in.fail(v, key, "must be a list of two numbers, x and y in ft/s");
      const Spread<Single> vx = in.singleSpread(*a->get(0), key, -startSpeedMaxFps, startSpeedMaxFps, false);
      const Spread<Single> vy = in.singleSpread(*a->get(1), key, -startSpeedMaxFps, startSpeedMaxFps, false);
      study.startVX = vx.fixed;
      study.startVY = vy.fixed;
      study.startVXDist = vx.dist;
      study.startVYDist = vy.dist;
    } else if (key == "start_y") {
      const toml::table* t = v.as_table();
      if (!t) in.fail(v, key, "must be a distribution of release heights in ft ({dist = ...})");
      study.startYDist = in.distribution(*t, key);
      in.within(v, key, *study.startYDist, -32768, 32767);
    } else if (key == "sample") {
      study.sample = in.sample(v, key);
    } else if (key == "vary") {
      const toml::array* a = v.as_array();
      if (!a || !a->is_array_of_tables()) in.fail(v, key, "must be tables ([[vary]])");
      for (size_t i = 0; i < a->size(); ++i)
        study.vary.push_back(readVary(in, *a->get(i)->as_table(), "vary[" + std::to_string(i + 1) + "]"));
    } else if (key == "section" || key == "material") {
      // read below, once every material is known
    } else if (key == "collectors") {
      for (const toml::node* c : in.listOf(v, key, "collector")) study.collectors.push_back(in.number(*c, key));
    } else if (key == "collector_spacing") {
      study.collectorSpacing = in.number(v, key);
      if (!(study.collectorSpacing > 0)) in.fail(v, key, "must be above 0");
    } else if (key == "trajectories") {
      study.trajectories = static_cast<int>(in.integer(v, key, 0, 32767));
    } else if (key == "record") {
      const std::string level = in.string(v, key);
      if (level == "summary")
        study.record = RecordLevel::Summary;
      else if (level == "crossings")
        study.record = RecordLevel::Crossings;
      else if (level == "all")
        study.record = RecordLevel::All;
      else
        in.fail(v, key, "must be \"summary\", \"crossings\" or \"all\"");
    } else if (key == "percentiles") {
      const std::optional<studydb::PercentileMethod> method = studydb::percentileMethodNamed(in.string(v, key));
      if (!method) in.fail(v, key, "must be \"nearest_rank\" or \"linear\"");
      study.percentiles = *method;
    } else if (key == "rock") {
      std::vector<const toml::table*> tables;
      if (const toml::array* a = v.as_array()) {
        for (const toml::node& t : *a) {
          if (!t.as_table()) in.fail(t, key, "must be a table of a rock ([[rock]])");
          tables.push_back(t.as_table());
        }
      } else if (const toml::table* t = v.as_table()) {
        tables.push_back(t);
      } else {
        in.fail(v, key, "must be a table of a rock ([[rock]])");
      }
      for (size_t i = 0; i < tables.size(); ++i)
        study.rockTables.push_back(readRock(in, *tables[i], "rock[" + std::to_string(i + 1) + "]"));
    } else {
      in.fail(
          v, key,
          "unknown key (a study has title, slopes, rocks, runs, seed, start_velocity, start_y, sample, "
          "collectors, collector_spacing, trajectories, record, percentiles, [fence], [[slope]], [[rock]], [[vary]], "
          "[[section]] and [[material]] tables)");
    }
  }
  study.slopes.assign(all.begin(), all.end());
  study.sections = readSections(doc, file.string());
  // A cell number is checked against each slope when its case is set up; two tables may not vary the same one.
  std::set<std::pair<int, int>> varied;
  for (const VaryTable& t : study.vary)
    for (int c : t.cells)
      for (int k = 0; k < 3; ++k)
        if ((k == 0 ? t.roughness : k == 1 ? t.tangential : t.normal) && !varied.insert({c, k}).second)
          in.fail(t.line, "vary",
                  "cell " + std::to_string(c) + "'s " +
                      (k == 0   ? "roughness"
                       : k == 1 ? "tangential"
                                : "normal") +
                      " is varied by two tables");
  if (!haveSlopes && study.sections.empty())
    in.fail(1, "slopes", "missing: the study needs at least one slope file or [[section]] table");
  if (study.rockTables.empty()) in.fail(1, "rock", "missing: the study needs at least one [[rock]] table");
  checkStudySize(in, study);
  return study;
}

const char* recordLevelName(RecordLevel level) {
  switch (level) {
    case RecordLevel::Summary: return "summary";
    case RecordLevel::All: return "all";
    case RecordLevel::Crossings: break;
  }
  return "crossings";
}

StudySpec readStudyFile(const fs::path& file) { return parseStudy(readStudyText(file), file); }

}  // namespace rs::study
