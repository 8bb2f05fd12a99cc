// The study report of a small study database read back from its PDF: texts, pages and pixels.
#include "report/study_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "report/digits.h"
#include "report/figures.h"
#include "report/report_error.h"
#include "report/study_data.h"
#include "study_fixture.h"

namespace rs {
namespace {

using test::TempDir;
using test::Word;

// Whitespace runs as one blank, so that table rows read as "speed (ft/s) 12.34 23.45 ...".
std::string squeezed(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty() && out.back() != '\n' && c != '\n') out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct Fixture {
  TempDir dir;
  std::string db = test::writeFixtureStudy(dir);
  std::string report(UnitSystem units, std::vector<int64_t> cases = {}, const std::string& name = "report.pdf") {
    StudyReportOptions o;
    o.databasePath = db;
    o.pdfPath = dir.file(name);
    o.units = units;
    o.caseIds = std::move(cases);
    writeStudyReport(o);
    return o.pdfPath;
  }
};

// Given the fixture study, the report should say what was run and give the stored figures, with units.
TEST(StudyReport, TextsGiveTheStudyAndTheStoredFigures) {
  Fixture f;
  const std::string text = squeezed(test::pdfText(f.report(UnitSystem::us)));
  const char* expected[] = {
      "Fixture study, cuts 1 and 2", "Case 1: FIXTURE.DAT \u2014 FIXTURE CUT",
      "Rock sphere, diameter 2 ft, density 165 lb/ft\u00b3, weight 691 lb", "Case 2: FIXTURE.DAT \u2014 FIXTURE CUT",
      "Rock cylinder, diameter 1 ft, length 2 ft, density 165 lb/ft\u00b3, weight 259 lb",
      "Runs \u00d7 rocks 2 runs \u00d7 10 rocks = 20 rocks", "Seed 100 to 101", "Start velocity x 1, y -1 ft/s",
      "Program rocksim_study 1.0.0",
      "Date 2026-11-30 08:15:00 UTC",  // when the study started, as it recorded it
      "Off the slope x = 400 ft (fence \u201cfar fence\u201d), 500 ft: collectors of the study file",
      "a fence there has no design values", "Units US (ft, ft/s, ft\u00b7lb, lb)", "Collector at x = 50 ft",
      "Analysis position, x = 150 ft", "Passed: 10 of the 20 rocks released (50.0 %)",
      "Passed: 12 of the 20 rocks released (60.0 %)", "percentile 50 % 90 % 95 % 98 % 99 % max",
      // The stored percentiles to the digits the report gives them (three significant).
      "speed (ft/s) 12.3 23.5 25.7 28.9 30.1 33.0", "bounce height (ft) 1.23 2.35 3.46 4.57 5.68 6.79",
      "kinetic energy (ft\u00b7lb) 1230 2350 3460 4570 5680 6790", "kinetic energy (kJ) 1.67 3.18 4.69 6.19 7.70 9.20",
      "5 % of the rocks released travel beyond x = 190 ft. 1 % of the rocks released travel beyond x = 198 ft.",
      "0.0 % of the rocks left the slope beyond its end (the bar at the right)",
      "Where the rocks stopped, and how many left the slope", "run seed at rock error message",
      "1 101 7 11 Division by zero",
      // Case 2: no rock passed its analysis position, no run failed, every rock stopped before x = 120.
      "Passed: 0 of the 20 rocks released (0.0 %)", "speed (ft/s) \u2013 \u2013 \u2013 \u2013 \u2013 \u2013",
      "no rock passed",
      "5 % of the rocks released travel beyond x = 120 ft. 1 % of the rocks released travel beyond x = 120 ft.",
      "None: every run of this case ended without an error.",
      "the database keeps no stopping places",  // case 2 has no stops rows
  };
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << "missing: " << e;
}

// A case that draws its values shows their distributions, not the centre the cases table holds: in its title
// block, in the summary's rows, and on the front page when the cases do not share a start velocity.
TEST(StudyReport, DrawnValuesShowTheirDistributions) {
  Fixture f;
  {
    test::SqlWriter db(f.db);
    db.exec(
        "INSERT INTO case_draws VALUES (1, 'diameter_ft', 'choice 1 w 1, 2 w 1, 3 w 1', 'rock'),"
        " (1, 'start_vx_fps', 'uniform 0.5..3', 'rock'), (1, 'cell2.normal', 'normal mean 0.2 sd 0.03 in 0.05..0.5',"
        " 'run')");
  }
  const std::string text = squeezed(test::pdfText(f.report(UnitSystem::us)));
  const char* expected[] = {
      "Rock sphere, diameter 1 ft, 2 ft, 3 ft in equal shares per rock, density 165 lb/ft\u00b3, weight 691 lb",
      "of the centre values)",  // the weight: wrapped at a varying word
      "Start velocity x uniform 0.5\u20133 ft/s per rock; y -1 ft/s",
      "Drawn cell 2 normal coefficient: normal, mean 0.2, sd 0.03, within 0.05\u20130.5 per run",
      "Case 1: FIXTURE.DAT \u2014 FIXTURE CUT, 1/2/3 ft",
      "Start velocity differs between the cases: see each case",
      // Case 2 draws nothing: its own values.
      "Rock cylinder, diameter 1 ft, length 2 ft, density 165 lb/ft\u00b3, weight 259 lb",
  };
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << "missing: " << e;
  EXPECT_EQ(text.find("diameter 2 ft"), std::string::npos);  // case 1's centre is not shown as its size
}

// A number of a line with the unit it is in: the unit that follows it, or the one of the row's label.
struct Quantity {
  double value;
  std::string unit;
};

const std::map<std::string, std::pair<std::string, double>> kSiOf = {
    {"ft", {"m", 0.3048}},
    {"ft/s", {"m/s", 0.3048}},
    {"ft\u00b7lb", {"kJ", 0.3048 * 0.45359237 * 9.80665 / 1000}},
    {"lb", {"kg", 0.45359237}},
    {"lb/ft\u00b3", {"kg/m\u00b3", 0.45359237 / (0.3048 * 0.3048 * 0.3048)}},
};

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string t; in >> t;) {
    while (!t.empty() && (t.back() == ',' || t.back() == '.' || t.back() == ')')) t.pop_back();
    if (!t.empty() && t.front() == '(') t.erase(0, 1);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

std::optional<double> number(const std::string& t) {
  static const std::regex re(R"(-?\d+(\.\d+)?)");
  if (!std::regex_match(t, re)) return std::nullopt;
  return std::stod(t);
}

// Given the same study in US and SI units, every figure of the tables and title block should be the US one
// converted, with the SI unit in place of the US one, and every other word the same.
TEST(StudyReport, SiAndUsReportsDifferOnlyByTheUnitConversion) {
  Fixture f;
  const std::vector<std::string> us = linesOf(squeezed(test::pdfText(f.report(UnitSystem::us, {}, "us.pdf"))));
  const std::vector<std::string> si = linesOf(squeezed(test::pdfText(f.report(UnitSystem::si, {}, "si.pdf"))));
  // The lines of the title blocks and tables, not the figures' axes (whose ticks fall where they fall).
  const std::vector<std::string> prefixes = {"Rock ",   "Start velocity",  "Analysis position", "Collector at",
                                             "speed (", "bounce height (", "kinetic energy (",  "5 % of",
                                             "Passed:"};
  auto pick = [&](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      for (const std::string& p : prefixes)
        if (l.rfind(p, 0) == 0 && std::any_of(l.begin(), l.end(), ::isdigit)) {
          out.push_back(l);
          break;
        }
    return out;
  };
  // A US report also gives each energy row in kJ: the same row as the SI report's.
  std::vector<std::string> usLines, usKj;
  for (const std::string& l : pick(us)) (l.rfind("kinetic energy (kJ)", 0) == 0 ? usKj : usLines).push_back(l);
  const std::vector<std::string> siLines = pick(si);
  std::vector<std::string> siKj;
  std::copy_if(siLines.begin(), siLines.end(), std::back_inserter(siKj),
               [](const std::string& l) { return l.rfind("kinetic energy (kJ)", 0) == 0; });
  EXPECT_FALSE(usKj.empty());
  EXPECT_EQ(usKj, siKj);
  ASSERT_EQ(usLines.size(), siLines.size());
  ASSERT_GE(usLines.size(), 15u);
  int converted = 0;
  for (std::size_t i = 0; i < usLines.size(); ++i) {
    SCOPED_TRACE(usLines[i] + "  |  " + siLines[i]);
    const std::vector<std::string> a = tokens(usLines[i]);
    const std::vector<std::string> b = tokens(siLines[i]);
    ASSERT_EQ(a.size(), b.size());
    // A row of a table takes its unit from its label; other numbers from the unit after them.
    std::string rowUnit;
    for (const std::string& t : a)
      if (kSiOf.count(t) != 0) {
        rowUnit = t;
        break;
      }
    const bool table = usLines[i].find(") ") != std::string::npos && usLines[i].rfind("Passed", 0) != 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      const std::optional<double> va = number(a[k]);
      const bool percent = k + 1 < a.size() && a[k + 1] == "%";
      if (!va || percent) {
        if (a[k] == "weight")  // a weight in lb is, in SI, the rock's mass in kg
          EXPECT_EQ(b[k], "mass");
        else if (kSiOf.count(a[k]) != 0)
          EXPECT_EQ(b[k], kSiOf.at(a[k]).first);
        else
          EXPECT_EQ(b[k], a[k]);
        continue;
      }
      std::string unit = table ? rowUnit : "";
      for (std::size_t j = k + 1; unit.empty() && j < a.size(); ++j)
        if (kSiOf.count(a[j]) != 0) unit = a[j];
      const std::optional<double> vb = number(b[k]);
      ASSERT_TRUE(vb.has_value()) << b[k];
      if (unit.empty() || usLines[i].rfind("Passed", 0) == 0) {
        EXPECT_EQ(b[k], a[k]);  // counts and fractions
        continue;
      }
      // Each figure is rounded to three significant digits (within 0.5 % of it) or to its last place shown
      // (within half of it); a whole number below 100 is an input or a position, as given.
      auto rounding = [](const std::string& t, double v) {
        const std::size_t point = t.find('.');
        const int places = point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
        const bool rounded = places > 0 || v == 0 || std::abs(v) >= 100;
        return (rounded ? 0.5 * std::pow(10.0, -places) : 0.0) + 0.005 * std::abs(v);
      };
      const double factor = kSiOf.at(unit).second;
      EXPECT_NEAR(*vb, *va * factor, rounding(b[k], *vb) + rounding(a[k], *va) * factor) << a[k] << " " << unit;
      ++converted;
    }
  }
  EXPECT_GT(converted, 40);
}

// Page structure: the summary comes first; each case begins a page with its title block; pages are numbered
// in order; the contents and the outline (bookmarks) name the page each case begins on; --case reports the
// cases asked for only, in the order asked.
TEST(StudyReport, EachCaseStartsAPageAndCasesCanBeChosen) {
  Fixture f;
  struct Choice {
    std::vector<int64_t> cases;
    std::vector<int64_t> order;
  };
  for (const Choice& c : {Choice{{}, {1, 2}}, Choice{{2}, {2}}, Choice{{2, 1}, {2, 1}}}) {
    const std::string pdf = f.report(UnitSystem::us, c.cases, "choice.pdf");
    const int pages = test::pdfPages(pdf);
    ASSERT_GT(pages, 0);
    const std::vector<std::string> front = linesOf(squeezed(test::pdfText(pdf, 1, 1)));
    ASSERT_GE(front.size(), 2u);
    EXPECT_EQ(front[1], "Study summary");
    std::vector<int64_t> starts;
    std::map<int64_t, int> startPage;
    for (int p = 1; p <= pages; ++p) {
      const std::string text = squeezed(test::pdfText(pdf, p, p));
      const std::vector<std::string> lines = linesOf(text);
      std::smatch m;
      for (std::size_t i = 0; i < lines.size() && i < 3; ++i)
        if (std::regex_search(lines[i], m, std::regex(R"(^Case (\d+): )"))) {
          starts.push_back(std::stoll(m[1]));
          startPage[std::stoll(m[1])] = p;
        }
      EXPECT_NE(text.find("page " + std::to_string(p) + "\n"), std::string::npos) << "page " << p << ": " << text;
    }
    EXPECT_EQ(starts, c.order);
    // The contents: a line per case ending in the page it begins on, in the order of the report.
    std::vector<int64_t> listed;
    for (const std::string& l : front) {
      std::smatch m;
      if (std::regex_match(l, m, std::regex(R"(Case (\d+): .* rocks (\d+))"))) {
        listed.push_back(std::stoll(m[1]));
        EXPECT_EQ(std::stoi(m[2]), startPage[std::stoll(m[1])]) << l;
      }
    }
    EXPECT_EQ(listed, c.order);
    // The outline: the summary, the input, then each case at its first page with its sections under it.
    const std::vector<test::OutlineEntry> outline = test::pdfOutline(pdf);
    std::vector<int64_t> marked;
    int sectionsUnder = 0;
    for (const test::OutlineEntry& e : outline) {
      std::smatch m;
      if (e.depth == 0 && std::regex_search(e.title, m, std::regex(R"(^Case (\d+): FIXTURE.DAT)"))) {
        marked.push_back(std::stoll(m[1]));
        EXPECT_EQ(e.page, startPage[std::stoll(m[1])]) << e.title;
      } else if (e.depth == 1) {
        ++sectionsUnder;
        EXPECT_NE(test::pdfText(pdf, e.page, e.page, "-raw").find(e.title), std::string::npos)
            << e.title << " not on page " << e.page;
      }
    }
    EXPECT_EQ(marked, c.order);
    EXPECT_GE(sectionsUnder, static_cast<int>(c.order.size()));
    ASSERT_GE(outline.size(), 2u);
    EXPECT_EQ(outline[0].title, "Summary");
    EXPECT_EQ(outline[0].page, 1);
    EXPECT_EQ(outline[1].title, "Input");
    EXPECT_NE(test::pdfText(pdf, outline[1].page, outline[1].page).find("Input: the study file"), std::string::npos);
  }
}

// The words of a region of a page: between the words `from` (its line) and `to` (above its line).
std::vector<Word> wordsBetween(const std::vector<Word>& words, const Word& from, double toY) {
  std::vector<Word> out;
  for (const Word& w : words)
    if (w.yMin > from.yMax && w.yMax < toY) out.push_back(w);
  return out;
}

std::optional<Word> findWord(const std::vector<Word>& words, const std::string& text, std::size_t skip = 0) {
  for (const Word& w : words)
    if (w.text == text && skip-- == 0) return w;
  return std::nullopt;
}

// A linear axis read from its tick labels: value -> pt on the page.
struct Axis {
  double a = 0, b = 0;  // pt = a + b * value
  double at(double v) const { return a + b * v; }
};

// The x axis: the row of number labels under a plot (the most numbers on one line); the y axis: the
// column of number labels right-aligned at its left (the most numbers with one right edge).
std::pair<Axis, Axis> axesOf(const std::vector<Word>& region) {
  std::map<long, std::vector<Word>> rows, columns;
  for (const Word& w : region) {
    if (!number(w.text)) continue;
    rows[std::lround(w.yMin * 2)].push_back(w);
    columns[std::lround(w.xMax * 2)].push_back(w);
  }
  auto most = [](const std::map<long, std::vector<Word>>& groups) {
    const std::vector<Word>* best = nullptr;
    for (const auto& [key, g] : groups)
      if (best == nullptr || g.size() > best->size()) best = &g;
    return best == nullptr ? std::vector<Word>{} : *best;
  };
  auto fit = [](const std::vector<Word>& labels, bool horizontal) {
    Axis axis;
    if (labels.size() < 2) return axis;
    const Word& lo = *std::min_element(labels.begin(), labels.end(),
                                       [](auto& p, auto& q) { return std::stod(p.text) < std::stod(q.text); });
    const Word& hi = *std::max_element(labels.begin(), labels.end(),
                                       [](auto& p, auto& q) { return std::stod(p.text) < std::stod(q.text); });
    const double plo = horizontal ? lo.cx() : lo.cy();
    const double phi = horizontal ? hi.cx() : hi.cy();
    axis.b = (phi - plo) / (std::stod(hi.text) - std::stod(lo.text));
    axis.a = plo - axis.b * std::stod(lo.text);
    return axis;
  };
  return {fit(most(rows), true), fit(most(columns), false)};
}

// Whether a pixel of the colour lies within `r` pixels of a point.
bool colourNear(const test::Picture& pic, int x, int y, int r, const Colour& c, int tolerance = 45) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (test::near(pic.at(x + dx, y + dy), c.r, c.g, c.b, tolerance)) return true;
  return false;
}

// Given the slope (0,100)-(100,40)-(200,0), the surface line should run through those points as the
// figure's axes label them, at one scale on both axes, and end there.
TEST(StudyReport, TheSlopeIsDrawnToScaleThroughItsEndPoints) {
  Fixture f;
  TempDir pages;
  const std::string pdf = f.report(UnitSystem::us, {1});
  const int page = test::pageWith(pdf, "Slope to scale");
  ASSERT_GT(page, 0);
  const std::vector<Word> words = test::pdfWords(pdf, page);
  const std::optional<Word> title = findWord(words, "Slope");
  const std::optional<Word> next = findWord(words, "envelope");
  ASSERT_TRUE(title && next);
  const auto [x, y] = axesOf(wordsBetween(words, *title, next->yMin));
  ASSERT_GT(x.b, 0);
  ASSERT_LT(y.b, 0);
  EXPECT_NEAR(x.b, -y.b, x.b * 0.01) << "not to scale";
  const test::Picture pic = test::renderPage(pdf, page, 100, pages);
  auto px = [&](double ft) { return pic.px(x.at(ft)); };
  auto py = [&](double ft) { return pic.px(y.at(ft)); };
  struct Point {
    double x, y;
    bool surface;
  };
  const Point points[] = {
      {0, 100, true},   {100, 40, true},  {200, 0, true},  {50, 70, true},   {150, 20, true},
      {100, 60, false}, {150, 40, false}, {212, 0, false}, {200, 12, false}, {-12, 100, false},
  };
  for (const Point& p : points) {
    SCOPED_TRACE("x " + std::to_string(p.x) + " y " + std::to_string(p.y));
    EXPECT_EQ(colourNear(pic, px(p.x), py(p.y), 2, palette::surface), p.surface);
  }
}

// Given ten rocks at the analysis position, four of them between 10 and 12 ft/s and two between 20 and 22,
// the speed histogram's bars should reach the tick labels 4 and 2 of its count axis, over those speeds.
TEST(StudyReport, AHistogramBarIsAsLongAsItsCount) {
  Fixture f;
  TempDir pages;
  const std::string pdf = f.report(UnitSystem::us, {1});
  for (int p = 1; p <= test::pdfPages(pdf); ++p) {
    const std::vector<Word> words = test::pdfWords(pdf, p);
    std::optional<Word> heading;
    for (std::size_t i = 0; i + 4 < words.size(); ++i)
      if (words[i].text == "Analysis" && words[i + 1].text == "position," && words[i + 4].text == "150")
        heading = words[i];
    if (!heading) continue;
    std::vector<Word> below;
    std::copy_if(words.begin(), words.end(), std::back_inserter(below),
                 [&](const Word& w) { return w.yMin > heading->yMax; });
    const std::optional<Word> speed = findWord(below, "Speed");
    const std::optional<Word> height = findWord(below, "Bounce");
    ASSERT_TRUE(speed && height);
    std::vector<Word> region;
    for (const Word& w : wordsBetween(words, *speed, speed->yMax + 150))
      if (w.xMax < height->xMin) region.push_back(w);
    const auto [x, y] = axesOf(region);
    ASSERT_GT(x.b, 0);
    ASSERT_LT(y.b, 0);
    const test::Picture pic = test::renderPage(pdf, p, 150, pages);
    struct Bar {
      double speed;
      int count;
    };
    for (const Bar& bar : {Bar{11, 4}, Bar{21, 2}, Bar{31, 2}}) {
      SCOPED_TRACE("bar at " + std::to_string(bar.speed));
      const int column = pic.px(x.at(bar.speed));
      int top = pic.px(y.at(0)) - 4;
      ASSERT_TRUE(test::near(pic.at(column, top), palette::bar.r, palette::bar.g, palette::bar.b))
          << pic.at(column, top)[0] << "," << pic.at(column, top)[1] << "," << pic.at(column, top)[2];
      while (test::near(pic.at(column, top - 1), palette::bar.r, palette::bar.g, palette::bar.b)) --top;
      EXPECT_NEAR(top, pic.px(y.at(bar.count)), 2);
    }
    // No rock between 14 and 20 ft/s: no bar there.
    EXPECT_FALSE(
        test::near(pic.at(pic.px(x.at(17)), pic.px(y.at(0.5))), palette::bar.r, palette::bar.g, palette::bar.b));
    return;
  }
  FAIL() << "no page with the analysis position";
}

// Each figure also as a file of its own, SVG and PNG, named by case, collector and quantity.
TEST(StudyReport, FiguresAreWrittenAsFilesOfTheirOwn) {
  Fixture f;
  StudyReportOptions o;
  o.databasePath = f.db;
  o.pdfPath = f.dir.file("r.pdf");
  o.caseIds = {1};
  o.svgDir = f.dir.file("svg");
  o.pngDir = f.dir.file("png");
  const StudyReportSummary s = writeStudyReport(o);
  std::vector<std::string> stems = {"case1-slope",           "case1-speed-envelope", "case1-height-envelope",
                                    "case1-energy-envelope", "case1-runout",         "case1-endpoints"};
  for (const char* x : {"x50", "x150"})
    for (const char* q : {"speed", "height", "energy"}) stems.push_back(std::string("case1-") + x + "-" + q);
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    const std::string svg = test::readFile(o.svgDir + "/" + stem + ".svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    const std::string png = test::readFile(o.pngDir + "/" + stem + ".png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
  }
  EXPECT_EQ(s.figureFiles.size(), stems.size() * 2);

  // A figure folder that cannot be made: an error, and no half-written PDF left behind.
  test::writeFile(f.dir.file("plain"), "a file where the folder should be");
  o.svgDir = f.dir.file("plain");
  o.pdfPath = f.dir.file("failed.pdf");
  EXPECT_THROW(writeStudyReport(o), ReportError);
  EXPECT_FALSE(std::filesystem::exists(o.pdfPath));
}

// The orange bar of the rocks that left the slope, in a figure file: the rows of its middle column that
// carry its colour.
int leftSlopeBarRows(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << png;
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int best = 0;
  for (int x = w * 3 / 4; x < w; ++x) {
    int rows = 0;
    for (int y = 0; y < h; ++y) {
      const uint32_t p = *(reinterpret_cast<const uint32_t*>(data + y * stride) + x);
      const std::array<int, 3> rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                   static_cast<int>(p & 0xFF)};
      if (test::near(rgb, palette::leftSlope.r, palette::leftSlope.g, palette::leftSlope.b, 16)) ++rows;
    }
    best = std::max(best, rows);
  }
  cairo_surface_destroy(s);
  return best;
}

// Given a case whose rocks all leave the slope (the ditch fails), the runout figure should still show it:
// a bar beyond the slope's end as tall as the whole share, the note on the figure and the words below it;
// given one where none leaves, no bar and the share 0.
TEST(StudyReport, TheRunoutShowsTheShareThatLeftTheSlope) {
  struct Case {
    const char* name;
    const char* sql;
    std::vector<std::string> texts;
    bool tallBar;
  };
  const Case cases[] = {
      {"none left", "", {"0.0 % of the rocks left the slope beyond its end"}, false},
      {"every rock left",
       "UPDATE runout SET fraction_beyond = 1 WHERE case_id = 1; UPDATE stops SET outcome = 'left', x_ft = 200;",
       {"Every rock left the slope beyond its end (x = 200 ft): none stopped on it.",
        "More than 5 % of the rocks released travel beyond the slope's last x (200 ft)",
        "100.0 % of the rocks left the slope beyond its end", "no rock stopped on the slope"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (*c.sql != 0) test::SqlWriter(f.db).exec(c.sql);
    StudyReportOptions o;
    o.databasePath = f.db;
    o.pdfPath = f.dir.file("r.pdf");
    o.caseIds = {1};
    o.pngDir = f.dir.file("png");
    writeStudyReport(o);
    const std::string text = squeezed(test::pdfText(o.pdfPath));
    for (const std::string& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << "missing: " << t;
    // The runout figure is 175 pt tall at 150 dpi (about 365 px), its plot some 270 px of it.
    const int rows = leftSlopeBarRows(o.pngDir + "/case1-runout.png");
    if (c.tallBar)
      EXPECT_GT(rows, 200);
    else
      EXPECT_LT(rows, 3);
    EXPECT_EQ(leftSlopeBarRows(o.pngDir + "/case1-endpoints.png") > 100, c.tallBar);
  }
}

// The spread between runs of a fence's design percentile and of W95: each run's own figure, the runs read
// one after another.
TEST(StudyReport, EachRunsOwnDesignFiguresAreThoseOfItsRowsAlone) {
  TempDir dir;
  const std::string db = test::writeFixtureStudy(dir);
  std::string fence = "INSERT INTO fence_design VALUES (1, 50, 'F', 10, 50";
  for (int i = 0; i < 24; ++i) fence += ", 1";
  test::SqlWriter(db).exec(fence + ")");
  test::SqlWriter(db).exec(
      "INSERT INTO catchment (case_id, toe_x_ft, rocks, reaching_toe, left_slope)"
      " VALUES (1, 150, 20, 12, 0)");
  // Run 2 ends two rocks 1 and 3 ft beyond the toe; run 1's ten lie 4 to 40 ft beyond it.
  test::SqlWriter(db).exec("INSERT INTO stops VALUES (2, 1, 1, 'stopped', 151, NULL), (2, 1, 2, 'stopped', 153, NULL)");
  const ReportCase c = loadStudy(db, {1}).cases.at(0);
  ASSERT_EQ(c.fences.size(), 1u);
  // At x = 50 run 1's speeds are 5.1 .. 10.5 (median by nearest rank 5.3), run 2's 15 .. 16.5 (15.5).
  EXPECT_EQ(c.fences[0].runsCrossed, 2);
  EXPECT_DOUBLE_EQ(c.fences[0].speedRunMinFps, 5.3);
  EXPECT_DOUBLE_EQ(c.fences[0].speedRunMaxFps, 15.5);
  ASSERT_TRUE(c.catchment);
  EXPECT_EQ(c.catchment->w95Runs, 2);
  EXPECT_DOUBLE_EQ(c.catchment->w95RunMinFt, 3);
  EXPECT_DOUBLE_EQ(c.catchment->w95RunMaxFt, 40);
}

// The rows a report would hold are counted before they are read: past the limit, the message names it.
TEST(StudyReport, ARowLimitIsCheckedBeforeTheRowsAreRead) {
  TempDir dir;
  const std::string db = test::writeFixtureStudy(dir);
  struct Case {
    int64_t limit;
    std::vector<int64_t> cases;
    bool loads;
  };
  const Case cases[] = {{1, {}, false}, {1, {2}, false}, {1000, {}, false}, {reportByteLimit, {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    try {
      loadStudy(db, c.cases, StudyDepth::whole, c.limit);
      EXPECT_TRUE(c.loads);
    } catch (const ReportError& e) {
      EXPECT_FALSE(c.loads) << e.what();
      EXPECT_NE(std::string(e.what()).find("its limit of " + std::to_string(c.limit) + " bytes"), std::string::npos)
          << e.what();
    }
  }
  // A subset of the cases needs no more than all of them: the smallest limit that reads all reads case 1.
  int64_t enough = 1;
  while (true) {
    try {
      loadStudy(db, {}, StudyDepth::whole, enough);
      break;
    } catch (const ReportError&) {
      enough *= 2;
    }
  }
  EXPECT_NO_THROW(loadStudy(db, {1}, StudyDepth::whole, enough));
  EXPECT_THROW(loadStudy(db, {}, StudyDepth::whole, enough / 2), ReportError);
}

// What the report reads of a case's ends and profile: the stopped rocks' x and the count that left; per
// column the largest of the runs and the median of the runs' own largest, of the runs sampled there.
TEST(StudyReport, EndsAndProfileAreReadAsTheRunsStoredThem) {
  TempDir dir;
  const std::string db = test::writeFixtureStudy(dir);
  test::SqlWriter(db).exec("UPDATE stops SET outcome = 'left' WHERE rock IN (9, 10)");
  const StudyData data = loadStudy(db, {1});
  const ReportCase& c = data.cases.at(0);
  EXPECT_TRUE(c.stopsKept);
  EXPECT_EQ(c.stopXsFt, (std::vector<double>{154, 158, 162, 166, 170, 174, 178, 182}));
  EXPECT_EQ(c.leftSlope, 2);
  ASSERT_EQ(c.profile.size(), 61u);
  struct Column {
    int k;
    int64_t runs;
    double heightMax, heightMedian, speedMax, speedMedian, energyMax;
  };
  // Run 1: height 10 - |k - 30| / 3, speed 40 - |k - 30|, energy 100 × speed; run 2: 2 ft and 4 ft/s less,
  // not sampled from x = 180 on (column 54); column 60 sampled by neither.
  for (const Column& e :
       {Column{30, 2, 10, 9, 40, 38, 4000}, Column{0, 2, 0, -1, 10, 8, 1000}, Column{57, 1, 1, 1, 13, 13, 1300}}) {
    SCOPED_TRACE("column " + std::to_string(e.k));
    const ProfileSpan& p = c.profile.at(static_cast<size_t>(e.k));
    EXPECT_NEAR(p.xFromFt, e.k * 200.0 / 60, 1e-9);
    EXPECT_EQ(p.runs, e.runs);
    EXPECT_EQ(p.heightMaxFt, e.heightMax);
    EXPECT_EQ(p.heightMedianFt, e.heightMedian);
    EXPECT_EQ(p.speedMaxFps, e.speedMax);
    EXPECT_EQ(p.speedMedianFps, e.speedMedian);
    EXPECT_EQ(p.energyMaxFtlb, e.energyMax);
  }
  EXPECT_EQ(c.profile.at(60).runs, 0);
  EXPECT_FALSE(c.profile.at(60).energyMaxFtlb);
}

// Inputs that are not a study database end with an error naming the file, and no PDF.
TEST(StudyReport, ADatabaseThatIsNotAStudysIsAClearError) {
  TempDir dir;
  const std::string good = test::writeFixtureStudy(dir);
  const std::string bytes = test::readFile(good);
  struct Bad {
    const char* name;
    std::string content;  // the file's bytes; none: no file at all
    bool exists;
    const char* reason;
  };
  std::string damaged = bytes;
  for (std::size_t i = 100; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(0xA5);
  const Bad cases[] = {
      {"missing", "", false, "no such file"},
      {"empty", "", true, "empty"},
      {"garbage", std::string(4096, 'x'), true, "not a readable study database"},
      {"damaged", damaged, true, "not a readable study database"},
      {"truncated", bytes.substr(0, bytes.size() / 2), true, "not a readable study database"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".sqlite");
    if (c.exists) test::writeFile(path, c.content);
    StudyReportOptions o;
    o.databasePath = path;
    o.pdfPath = dir.file(std::string(c.name) + ".pdf");
    try {
      writeStudyReport(o);
      ADD_FAILURE() << "accepted";
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(o.pdfPath));
  }
  // An SQLite database of something else, and a study without the case asked for.
  const std::string other = dir.file("other.sqlite");
  test::SqlWriter(other).exec("CREATE TABLE notes(text TEXT);");
  StudyReportOptions o;
  o.pdfPath = dir.file("other.pdf");
  o.databasePath = other;
  EXPECT_THROW(
      {
        try {
          writeStudyReport(o);
        } catch (const ReportError& e) {
          EXPECT_NE(std::string(e.what()).find("no table study"), std::string::npos) << e.what();
          throw;
        }
      },
      ReportError);
  o.databasePath = good;
  o.caseIds = {7};
  EXPECT_THROW(writeStudyReport(o), ReportError);
  EXPECT_FALSE(std::filesystem::exists(o.pdfPath));
}

// The slope is drawn from the cells the study stored: the slope file gone or changed since changes
// nothing; a case whose set-up failed says so in place of the drawing, and the rest of the report stands.
TEST(StudyReport, TheSlopeIsDrawnFromTheDatabase) {
  Fixture f;
  const std::string before = squeezed(test::pdfText(f.report(UnitSystem::us, {1})));
  EXPECT_NE(before.find("speed (ft/s) 12.3 23.5 25.7 28.9 30.1 33.0"), std::string::npos);
  test::writeFile(f.dir.file("FIXTURE.DAT"), std::string(test::kSlopeFile).replace(0, 1, "3"));
  EXPECT_EQ(squeezed(test::pdfText(f.report(UnitSystem::us, {1}))), before);
  std::filesystem::remove(f.dir.file("FIXTURE.DAT"));
  EXPECT_EQ(squeezed(test::pdfText(f.report(UnitSystem::us, {1}))), before);

  test::SqlWriter(f.db).exec(
      "UPDATE cases SET setup_error_code = 53 WHERE case_id = 1;"
      " DELETE FROM cells WHERE case_id = 1;");
  const std::string text = squeezed(test::pdfText(f.report(UnitSystem::us, {1})));
  EXPECT_NE(text.find("slope file FIXTURE.DAT could not be set up (error 53)"), std::string::npos)
      << text.substr(0, 2000);
  EXPECT_NE(text.find("speed (ft/s) 12.3 23.5 25.7 28.9 30.1 33.0"), std::string::npos);
}

// Measured figures: as many digits as their kind can stand behind; inputs and positions as given.
TEST(StudyReport, FiguresOfValues) {
  struct Case {
    double value;
    Measure kind;
    const char* text;
  };
  const Case measured[] = {
      {57.94, Measure::speed, "57.9"},   {3.7612, Measure::speed, "3.76"},      {0.0456, Measure::speed, "0.05"},
      {99.96, Measure::speed, "100"},    {-1, Measure::speed, "-1.00"},         {-0.001, Measure::speed, "0"},
      {1.2345, Measure::height, "1.23"}, {12.44, Measure::height, "12.4"},      {0, Measure::height, "0"},
      {4797, Measure::energy, "4800"},   {6.5149, Measure::energy, "6.51"},     {0.10249, Measure::energy, "0.102"},
      {0.0004, Measure::energy, "0"},    {691.3, Measure::mass, "691"},         {86.42, Measure::mass, "86.4"},
      {0.04, Measure::mass, "0"},        {20, Measure::width, "20.0"},          {6.096, Measure::width, "6.1"},
      {0.04, Measure::width, "0.0"},     {95.349, Measure::share, "95.3"},      {100, Measure::share, "100.0"},
      {0, Measure::share, "0.0"},        {123456.7, Measure::energy, "123000"},
  };
  for (const Case& c : measured) {
    EXPECT_EQ(formatMeasure(c.value, c.kind), c.text) << c.value;
    EXPECT_EQ(roundMeasure(c.value, c.kind), std::stod(c.text)) << c.value;
  }
  EXPECT_EQ(formatMeasure(std::nan(""), Measure::speed), "\u2013");
  const std::pair<double, const char*> inputs[] = {
      {12.34, "12.34"},       {2, "2"}, {1234.4, "1234"}, {0.09144, "0.09144"}, {-1, "-1"},
      {-0.00001, "-0.00001"}, {0, "0"}, {172.5, "172.5"}, {123456.7, "123457"}};
  for (const auto& [value, text] : inputs) EXPECT_EQ(formatShort(value), text) << value;
}

TEST(StudyReport, RunoutDistanceIsTheFirstXAtOrBelowTheFraction) {
  const std::vector<RunoutPoint> runout = {{0, 1}, {1, 0.5}, {2, 0.05}, {3, 0.02}, {4, 0.01}, {5, 0.01}};
  EXPECT_EQ(runoutDistance(runout, 0.05), 2.0);
  EXPECT_EQ(runoutDistance(runout, 0.01), 4.0);
  // More than 1 % leave the slope: no such x.
  EXPECT_FALSE(runoutDistance({{0, 1}, {1, 0.2}}, 0.01).has_value());
}

}  // namespace
}  // namespace rs
