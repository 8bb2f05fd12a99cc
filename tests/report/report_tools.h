#pragma once
// What the report tests need from outside: a private folder, the poppler tools run on a PDF, the words of
// a page with their boxes, and a page turned into pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace rs::test {

// A folder of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rocksim-report-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command and returns its standard output; a failure of the command fails the test.
inline std::string run(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  if (status != 0) ADD_FAILURE() << command << " failed with status " << status;
  return out;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline int pdfPages(const std::string& pdf) {
  const std::string info = run("pdfinfo " + quoted(pdf));
  std::smatch m;
  if (!std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) return -1;
  return std::stoi(m[1]);
}

// The text of the pages `first`..`last` (1-based; 0: all), laid out as on the page.
inline std::string pdfText(const std::string& pdf, int first = 0, int last = 0, const std::string& mode = "-layout") {
  std::string range = first > 0 ? " -f " + std::to_string(first) + " -l " + std::to_string(last) : "";
  return run("pdftotext " + mode + range + " " + quoted(pdf) + " -");
}

// XML text with its entities as the characters they stand for.
inline std::string unescaped(std::string text) {
  for (auto [entity, c] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}})
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, std::string(entity).size(), c);
  return text;
}

// The first page (1-based) whose text holds `text`; 0 when none does.
inline int pageWith(const std::string& pdf, const std::string& text) {
  const int pages = pdfPages(pdf);
  for (int p = 1; p <= pages; ++p)
    if (pdfText(pdf, p, p, "-raw").find(text) != std::string::npos) return p;
  return 0;
}

// The entries of a PDF's outline (bookmarks) as poppler reads them: title, the page it opens, and its depth
// (0 at the top).
struct OutlineEntry {
  std::string title;
  int page = 0;
  int depth = 0;
};

inline std::vector<OutlineEntry> pdfOutline(const std::string& pdf) {
  const std::string xml = run("pdftohtml -xml -stdout -i -q " + quoted(pdf));
  std::vector<OutlineEntry> entries;
  const std::regex tag(R"re(<outline>|</outline>|<item page="(\d+)">([^<]*)</item>)re");
  int depth = -1;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::string t = (*it)[0];
    if (t == "<outline>")
      ++depth;
    else if (t == "</outline>")
      --depth;
    else
      entries.push_back({unescaped((*it)[2]), std::stoi((*it)[1]), depth});
  }
  return entries;
}

// A word of a page and its box, in pt from the page's top left.
struct Word {
  double xMin, yMin, xMax, yMax;
  std::string text;
  double cx() const { return (xMin + xMax) / 2; }
  double cy() const { return (yMin + yMax) / 2; }
};

inline std::vector<Word> pdfWords(const std::string& pdf, int page) {
  const std::string html =
      run("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + quoted(pdf) + " -");
  std::vector<Word> words;
  const std::regex word(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), unescaped(m[5])});
  }
  return words;
}

// A page as pixels, from pdftoppm.
struct Picture {
  int width = 0, height = 0;
  double dpi = 0;
  std::vector<unsigned char> rgb;
  std::array<int, 3> at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {255, 255, 255};
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // The pixel of a point given in pt.
  int px(double pt) const { return static_cast<int>(pt * dpi / 72.0); }
};

inline Picture renderPage(const std::string& pdf, int page, double dpi, const TempDir& dir) {
  const std::string prefix = dir.file("page" + std::to_string(page));
  run("pdftoppm -r " + std::to_string(static_cast<int>(dpi)) + " -f " + std::to_string(page) + " -l " +
      std::to_string(page) + " -singlefile " + quoted(pdf) + " " + quoted(prefix));
  const std::string ppm = readFile(prefix + ".ppm");
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  Picture p;
  p.dpi = dpi;
  in >> magic >> p.width >> p.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) throw std::runtime_error("not a PPM from pdftoppm");
  p.rgb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  return p;
}

// Whether a pixel is within `tolerance` of a colour given as 0..1 components.
inline bool near(const std::array<int, 3>& px, double r, double g, double b, int tolerance = 40) {
  return std::abs(px[0] - static_cast<int>(r * 255)) <= tolerance &&
         std::abs(px[1] - static_cast<int>(g * 255)) <= tolerance &&
         std::abs(px[2] - static_cast<int>(b * 255)) <= tolerance;
}

}  // namespace rs::test
