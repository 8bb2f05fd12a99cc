// [[section]] and [[material]] tables.
#include "study/section_file.h"

#include <charconv>
#include <cmath>

#include "study/study_text.h"

namespace rs::study {

namespace {

struct Choice {
  double value = 0;
  std::string label;  // as the slope's name shows it
};

class SectionReader {
 public:
  explicit SectionReader(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void fail(const toml::node& n, const std::string& key, const std::string& message) const {
    throw StudyFileError(file_, static_cast<int>(n.source().begin.line), key, message);
  }

  double number(const toml::node& n, const std::string& key) const {
    if (const auto* i = n.as_integer()) return static_cast<double>(i->get());
    if (const auto* f = n.as_floating_point(); f && std::isfinite(f->get())) return f->get();
    fail(n, key, "must be a finite number");
  }

  static std::string label(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  }

  // A slope's rise per run: a number, or "NH:1V" (a rise of 1 in N).
  Choice slope(const toml::node& n, const std::string& key) const {
    if (const auto* s = n.as_string()) {
      const std::string& t = s->get();
      double h = 0;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), h);
      if (r.ec != std::errc() || std::string(r.ptr, t.data() + t.size()) != "H:1V" || !(h > 0))
        fail(n, key, "must be a rise per run or a ratio such as \"6H:1V\", not \"" + t + "\"");
      return {1 / h, t};
    }
    const double v = number(n, key);
    return {v, label(v)};
  }

  // One value, a list, or {from, to, step}.
  std::vector<Choice> choices(const toml::node& n, const std::string& key, bool isSlope = false) const {
    std::vector<Choice> out;
    if (const toml::array* a = n.as_array()) {
      if (a->empty()) fail(n, key, "must list at least one value");
      for (const toml::node& v : *a)
        out.push_back(isSlope ? slope(v, key) : Choice{number(v, key), label(number(v, key))});
    } else if (const toml::table* t = n.as_table()) {
      const toml::node* from = t->get("from");
      const toml::node* to = t->get("to");
      const toml::node* step = t->get("step");
      if (!from || !to || !step || t->size() != 3) fail(n, key, "a range is {from, to, step}");
      const double lo = number(*from, key + ".from"), hi = number(*to, key + ".to"), d = number(*step, key + ".step");
      if (!(d > 0)) fail(*step, key + ".step", "must be above 0");
      if (!(lo <= hi)) fail(n, key, "from must not exceed to");
      if ((hi - lo) / d > 10000) fail(n, key, "a range of more than 10000 values");
      for (int64_t k = 0;; ++k) {
        const double v = lo + static_cast<double>(k) * d;
        if (v > hi + 1e-9 * d) break;
        out.push_back({v, label(v)});
      }
    } else {
      out.push_back(isSlope ? slope(n, key) : Choice{number(n, key), label(number(n, key))});
    }
    return out;
  }

  std::vector<std::string> names(const toml::node& n, const std::string& key) const {
    std::vector<std::string> out;
    auto one = [&](const toml::node& v) {
      const auto* s = v.as_string();
      if (!s) fail(v, key, "must be a material's name");
      out.push_back(s->get());
    };
    if (const toml::array* a = n.as_array()) {
      if (a->empty()) fail(n, key, "must list at least one material");
      for (const toml::node& v : *a) one(v);
    } else {
      one(n);
    }
    return out;
  }

  Reach reach(const toml::node& n, const std::string& key) const {
    const toml::table* t = n.as_table();
    if (!t) fail(n, key, "must be a table {width, slope}");
    Reach r;
    bool width = false;
    for (auto&& [k, v] : *t) {
      if (k == "width") {
        r.width = number(v, key + ".width");
        if (!(r.width > 0)) fail(v, key + ".width", "must be above 0");
        width = true;
      } else if (k == "slope") {
        r.slope = slope(v, key + ".slope").value;
      } else {
        fail(v, key + "." + std::string(k.str()), "unknown key (a reach has width and slope)");
      }
    }
    if (!width) fail(n, key + ".width", "missing");
    return r;
  }

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

const toml::array* tablesOf(const SectionReader& in, const toml::table& doc, const char* key) {
  const toml::node* n = doc.get(key);
  if (!n) return nullptr;
  const toml::array* a = n->as_array();
  if (!a || !a->is_array_of_tables()) in.fail(*n, key, std::string("must be tables ([[") + key + "]])");
  return a;
}

}  // namespace

std::vector<Material> readMaterials(const toml::table& doc, const std::string& file) {
  const SectionReader in(file);
  std::vector<Material> materials = builtInMaterials();
  const toml::array* tables = tablesOf(in, doc, "material");
  if (!tables) return materials;
  int index = 0;
  for (const toml::node& node : *tables) {
    const toml::table& t = *node.as_table();
    const std::string at = "material[" + std::to_string(++index) + "]";
    Material m;
    bool has[4] = {};
    for (auto&& [k, v] : t) {
      const std::string key = at + "." + std::string(k.str());
      if (k == "name") {
        const auto* s = v.as_string();
        if (!s || s->get().empty()) in.fail(v, key, "must be a name");
        m.name = s->get();
        has[0] = true;
      } else if (k == "roughness") {
        m.roughness = in.number(v, key);
        if (!(m.roughness >= 0)) in.fail(v, key, "must not be below 0");
        has[1] = true;
      } else if (k == "tangential" || k == "normal") {
        const double c = in.number(v, key);
        if (!(c >= 0 && c <= 1)) in.fail(v, key, "must lie within 0..1");
        (k == "tangential" ? m.tangential : m.normal) = c;
        has[k == "tangential" ? 2 : 3] = true;
      } else {
        in.fail(v, key, "unknown key (a material has name, roughness, tangential and normal)");
      }
    }
    static const char* const keys[] = {"name", "roughness", "tangential", "normal"};
    for (int i = 0; i < 4; ++i)
      if (!has[i]) in.fail(node, at + "." + keys[i], "missing");
    if (Material* old = const_cast<Material*>(findMaterial(materials, m.name)))
      *old = m;
    else
      materials.push_back(m);
  }
  return materials;
}

std::vector<GeneratedSlope> readSections(const toml::table& doc, const std::string& file) {
  const SectionReader in(file);
  const std::vector<Material> materials = readMaterials(doc, file);
  std::vector<GeneratedSlope> out;
  const toml::array* tables = tablesOf(in, doc, "section");
  if (!tables) return out;
  int index = 0;
  for (const toml::node& node : *tables) {
    const toml::table& t = *node.as_table();
    const std::string at = "section[" + std::to_string(++index) + "]";
    SectionSpec base;
    std::vector<Choice> heights, ratios = {{0, "0"}}, widths, slopes = {{0, "0"}};
    // The materials of the five parts, each a list of names.
    const char* const partKeys[] = {"face_material", "bench_material", "catchment_material", "foreslope_material",
                                    "road_material"};
    std::vector<std::string> parts[5] = {{"hard rock"}, {"gravel"}, {"soil"}, {"soil"}, {"asphalt"}};
    const toml::node* partNodes[5] = {};
    bool named = false;
    for (auto&& [k, v] : t) {
      const std::string key = at + "." + std::string(k.str());
      if (k == "name") {
        const auto* s = v.as_string();
        if (!s || s->get().empty()) in.fail(v, key, "must be a name");
        base.name = s->get();
        named = true;
      } else if (k == "face_height") {
        heights = in.choices(v, key);
      } else if (k == "face_ratio") {
        ratios = in.choices(v, key);
      } else if (k == "catchment_width") {
        widths = in.choices(v, key);
      } else if (k == "catchment_slope") {
        slopes = in.choices(v, key, true);
      } else if (k == "benches") {
        const toml::array* a = v.as_array();
        if (!a) in.fail(v, key, "must be a list of {height, width}");
        for (const toml::node& b : *a) {
          const toml::table* bt = b.as_table();
          if (!bt || !bt->get("height") || !bt->get("width") || bt->size() != 2)
            in.fail(b, key, "a bench is {height, width} (ft above the toe, ft wide)");
          base.benches.push_back(
              {in.number(*bt->get("height"), key + ".height"), in.number(*bt->get("width"), key + ".width")});
        }
      } else if (k == "foreslope") {
        base.foreslope = in.reach(v, key);
      } else if (k == "road") {
        base.road = in.reach(v, key);
      } else if (k == "release_height") {
        const toml::array* a = v.as_array();
        if (!a || a->size() != 2) in.fail(v, key, "must be [first, last] in ft above the crest");
        base.releaseLow = in.number(*a->get(0), key);
        base.releaseHigh = in.number(*a->get(1), key);
        if (!(base.releaseLow <= base.releaseHigh)) in.fail(v, key, "the first must not exceed the last");
      } else if (k == "analysis_offset") {
        base.analysisOffset = in.number(v, key);
      } else {
        bool part = false;
        for (int i = 0; i < 5; ++i)
          if (k == partKeys[i]) {
            parts[i] = in.names(v, key);
            partNodes[i] = &v;
            part = true;
          }
        if (!part)
          in.fail(v, key,
                  "unknown key (a section has name, face_height, face_ratio, benches, catchment_width, "
                  "catchment_slope, foreslope, road, release_height, analysis_offset and *_material)");
      }
    }
    if (!named) in.fail(node, at + ".name", "missing");
    if (heights.empty()) in.fail(node, at + ".face_height", "missing");
    if (widths.empty()) in.fail(node, at + ".catchment_width", "missing");
    std::vector<const Material*> found[5];
    for (int i = 0; i < 5; ++i)
      for (const std::string& n : parts[i]) {
        const Material* m = findMaterial(materials, n);
        if (!m) {
          std::string known;
          for (const Material& mm : materials) known += (known.empty() ? "" : ", ") + mm.name;
          in.fail(partNodes[i] ? *partNodes[i] : node, at + "." + partKeys[i],
                  "no material \"" + n + "\" (known: " + known + ")");
        }
        found[i].push_back(m);
      }
    const char* const labels[] = {"face_height", "face_ratio", "catchment_width", "catchment_slope"};
    const std::vector<Choice>* lists[] = {&heights, &ratios, &widths, &slopes};
    // Every combination, the last list varying fastest.
    std::vector<size_t> sizes;
    for (const auto* l : lists) sizes.push_back(l->size());
    for (const auto& f : found) sizes.push_back(f.size());
    size_t total = 1;
    for (size_t n : sizes) total *= n;
    if (total > 100000) in.fail(node, at, "makes more than 100000 slopes");
    std::vector<size_t> pick(sizes.size(), 0);
    for (size_t c = 0; c < total; ++c) {
      size_t rest = c;
      for (size_t i = sizes.size(); i-- > 0;) {
        pick[i] = rest % sizes[i];
        rest /= sizes[i];
      }
      SectionSpec s = base;
      s.faceHeight = heights[pick[0]].value;
      s.faceRatio = ratios[pick[1]].value;
      s.catchmentWidth = widths[pick[2]].value;
      s.catchmentSlope = slopes[pick[3]].value;
      s.face = *found[0][pick[4]];
      s.bench = *found[1][pick[5]];
      s.catchment = *found[2][pick[6]];
      s.foreslopeMaterial = *found[3][pick[7]];
      s.roadMaterial = *found[4][pick[8]];
      for (int i = 0; i < 4; ++i)
        if (lists[i]->size() > 1)
          s.name += std::string(" ") + labels[i] + "=" + (*lists[i])[pick[static_cast<size_t>(i)]].label;
      for (int i = 0; i < 5; ++i)
        if (found[i].size() > 1)
          s.name += std::string(" ") + partKeys[i] + "=" + found[i][pick[static_cast<size_t>(4 + i)]]->name;
      try {
        out.push_back(generateSection(s));
      } catch (const SectionError& e) {
        in.fail(node, at, s.name + ": " + e.what());
      }
    }
  }
  return out;
}

std::vector<GeneratedSlope> readSectionFile(const std::filesystem::path& file) {
  const std::string text = readStudyText(file);
  const toml::table doc = parseStudyText(text, file);
  for (auto&& [k, v] : doc)
    if (k != "section" && k != "material")
      throw StudyFileError(file.string(), static_cast<int>(v.source().begin.line), std::string(k.str()),
                           "unknown key (a section file has [[section]] and [[material]] tables)");
  std::vector<GeneratedSlope> slopes = readSections(doc, file.string());
  if (slopes.empty()) throw StudyFileError(file.string(), 1, "section", "missing: the file has no [[section]] table");
  return slopes;
}

std::string sectionSlopeBytes(const GeneratedSlope& g) { return slopeFileBytes(g.file); }

}  // namespace rs::study
