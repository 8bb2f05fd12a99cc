#include "platform/font.h"

#include <zlib.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/cp437.h"

namespace rs {

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

[[noreturn]] void bad(const std::string& name, const std::string& why) {
  throw std::runtime_error("console font " + name + ": " + why);
}

// PSF1: 2 magic bytes, mode, glyph height; glyphs 8 pixels wide; 256 or 512 glyphs; the Unicode table
// holds for each glyph 16-bit code points, 0xFFFE before multi-code-point sequences, 0xFFFF at the end.
ConsoleFont parsePsf1(const std::vector<uint8_t>& b, const std::string& name) {
  if (b.size() < 4) bad(name, "truncated header");
  const uint8_t mode = b[2];
  ConsoleFont f;
  f.width = 8;
  f.height = b[3];
  f.bytesPerRow = 1;
  f.glyphCount = (mode & 0x01) ? 512 : 256;
  if (f.height == 0) bad(name, "glyph height 0");
  const size_t glyphBytes = static_cast<size_t>(f.glyphCount) * f.height;
  if (b.size() < 4 + glyphBytes) bad(name, "truncated glyph data");
  f.bitmaps.assign(b.begin() + 4, b.begin() + 4 + glyphBytes);
  if (mode & 0x06) {
    size_t at = 4 + glyphBytes;
    int glyph = 0;
    bool inSequence = false;
    while (at + 1 < b.size() && glyph < f.glyphCount) {
      const unsigned u = b[at] | b[at + 1] << 8;
      at += 2;
      if (u == 0xFFFF) {
        ++glyph;
        inSequence = false;
      } else if (u == 0xFFFE) {
        inSequence = true;
      } else if (!inSequence) {
        f.glyphOf.emplace(static_cast<char32_t>(u), glyph);
      }
    }
  }
  return f;
}

// Decodes one UTF-8 character at b[at]; advances at. Returns nullopt for a malformed byte (skipped).
std::optional<char32_t> utf8At(const std::vector<uint8_t>& b, size_t& at, size_t end) {
  const uint8_t c = b[at++];
  int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return std::nullopt;
  char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  for (int i = 0; i < extra; ++i) {
    if (at >= end || (b[at] & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (b[at++] & 0x3F);
  }
  return cp;
}

// PSF2: a 32-byte little-endian header (magic, version, header size, flags, glyph count, bytes per glyph,
// height, width); the Unicode table holds for each glyph UTF-8 text, 0xFE before sequences, 0xFF at the end.
ConsoleFont parsePsf2(const std::vector<uint8_t>& b, const std::string& name) {
  if (b.size() < 32) bad(name, "truncated header");
  const uint32_t headerSize = le32(b, 8), flags = le32(b, 12), count = le32(b, 16), charSize = le32(b, 20),
                 height = le32(b, 24), width = le32(b, 28);
  if (width == 0 || height == 0 || count == 0 || width > 64 || height > 64 || count > 65536)
    bad(name, "implausible glyph size or count");
  ConsoleFont f;
  f.width = static_cast<int>(width);
  f.height = static_cast<int>(height);
  f.glyphCount = static_cast<int>(count);
  f.bytesPerRow = static_cast<int>((width + 7) / 8);
  if (charSize != static_cast<uint32_t>(f.bytesPerRow) * height) bad(name, "glyph size does not match its dimensions");
  const size_t glyphBytes = static_cast<size_t>(count) * charSize;
  if (headerSize < 32 || b.size() < headerSize + glyphBytes) bad(name, "truncated glyph data");
  f.bitmaps.assign(b.begin() + headerSize, b.begin() + headerSize + glyphBytes);
  if (flags & 0x01) {
    size_t at = headerSize + glyphBytes;
    int glyph = 0;
    bool inSequence = false;
    while (at < b.size() && glyph < f.glyphCount) {
      if (b[at] == 0xFF) {
        ++at;
        ++glyph;
        inSequence = false;
      } else if (b[at] == 0xFE) {
        ++at;
        inSequence = true;
      } else if (auto cp = utf8At(b, at, b.size()); cp && !inSequence) {
        f.glyphOf.emplace(*cp, glyph);
      }
    }
  }
  return f;
}

// Close equivalents of a PC character's code point that console fonts carry instead of it; tried only
// when no font has the character's own code point.
std::vector<char32_t> alternativesFor(uint8_t code) {
  const char32_t cp = cp437ToUnicode(code);
  std::vector<char32_t> out;
  switch (cp) {
    case U'\u25BA': out.push_back(U'\u25B6'); break;  // black right-pointing pointer -> triangle
    case U'\u25C4': out.push_back(U'\u25C0'); break;  // black left-pointing pointer -> triangle
    case U'\u00A0': out.push_back(U' '); break;       // no-break space
    case U'\u2219': out.push_back(U'\u00B7'); break;  // bullet operator -> middle dot
    default: break;
  }
  return out;
}

// The fonts a PC font of one height is assembled from, best first. The VGA-shaped fonts keep the PC's own
// letter shapes; the later ones fill in the line-drawing, block and symbol characters that some lack.
std::vector<std::string> candidateNames(int height) {
  const std::string h = std::to_string(height);
  if (height == 16) return {"FullGreek-VGA16", "Uni2-VGA16", "Uni1-VGA16", "Lat15-VGA16", "Lat2-VGA16"};
  return {"Uni2-VGA" + h, "FullGreek-VGA" + h, "Uni1-VGA" + h, "Lat15-VGA" + h, "Lat2-VGA" + h, "Lat38-VGA" + h};
}

// The bytes of a font file, uncompressed (gzread passes uncompressed files through unchanged, so one reader
// serves .psf and .psf.gz); nothing when it cannot be opened. std::runtime_error when it cannot be read.
std::optional<std::vector<uint8_t>> readFontFile(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t buf[16384];
  for (;;) {
    const int n = gzread(in, buf, sizeof buf);
    if (n < 0) {
      gzclose(in);
      throw std::runtime_error("cannot read console font " + path);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  gzclose(in);
  return bytes;
}

std::optional<ConsoleFont> tryRead(const std::string& dir, const std::string& name) {
  for (const char* ext : {".psf.gz", ".psf"}) {
    const std::string path = dir + "/" + name + ext;
    std::optional<std::vector<uint8_t>> bytes = readFontFile(path);
    if (!bytes) continue;
    ConsoleFont f = parseConsoleFont(*bytes, path);
    if (f.width == 8 && !f.glyphOf.empty()) return f;
  }
  return std::nullopt;
}

std::vector<ConsoleFont> fontsOfHeight(int height, const std::string& dir) {
  std::vector<ConsoleFont> out;
  for (const std::string& name : candidateNames(height))
    if (auto f = tryRead(dir, name); f && f->height == height) out.push_back(std::move(*f));
  return out;
}

bool blank(const ConsoleFont& f, int g) {
  const uint8_t* p = f.glyph(g);
  for (int i = 0; i < f.height * f.bytesPerRow; ++i)
    if (p[i]) return false;
  return true;
}

// Copies the glyph of the first of the code points that one of the fonts has into dst (height rows),
// scaling the rows when the font is of another height: each target row is the union of the source rows it
// covers. An empty glyph for a visible character is a defect of that font and passed over.
// With `distinct`, a visible glyph that the font also shows for another PC character is passed over too:
// some fonts draw an equivalent code point with a merely similar shape (a triangle as an arrow), and two
// PC characters must not look the same.
bool copyGlyph(const std::vector<const ConsoleFont*>& fonts, const std::vector<char32_t>& codePoints, int height,
               uint8_t* dst, bool distinct = false) {
  auto sharedWithAnother = [](const ConsoleFont& f, int g) {
    for (int c = 1; c < 256; ++c)
      if (f.find(cp437ToUnicode(static_cast<uint8_t>(c))) == g) return true;
    return false;
  };
  for (char32_t cp : codePoints) {
    for (const ConsoleFont* font : fonts) {
      const ConsoleFont& f = *font;
      const int g = f.find(cp);
      if (g < 0) continue;
      const bool empty = blank(f, g);
      if (empty && cp != U' ' && cp != U'\u00A0') continue;
      if (distinct && !empty && sharedWithAnother(f, g)) continue;
      const uint8_t* src = f.glyph(g);
      for (int y = 0; y < height; ++y) {
        int from = y * f.height / height, to = (y + 1) * f.height / height;
        if (to <= from) to = from + 1;
        uint8_t bits = 0;
        for (int s = from; s < to && s < f.height; ++s) bits |= src[s];
        dst[y] = bits;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

ConsoleFont parseConsoleFont(const std::vector<uint8_t>& bytes, const std::string& name) {
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return parsePsf1(bytes, name);
  if (bytes.size() >= 4 && le32(bytes, 0) == 0x864AB572u) return parsePsf2(bytes, name);
  bad(name, "not a PSF font");
}

ConsoleFont readConsoleFont(const std::string& path) {
  std::optional<std::vector<uint8_t>> bytes = readFontFile(path);
  if (!bytes) throw std::runtime_error("cannot open console font " + path);
  return parseConsoleFont(*bytes, path);
}

Font::Font(int height, std::vector<uint8_t> rows) : height_(height), rows_(std::move(rows)) {
  if (height <= 0 || rows_.size() != static_cast<size_t>(256) * height)
    throw std::invalid_argument("a PC font needs 256 glyphs of the given height");
}

namespace {

// The console fonts of each height, each read the first time a PC font asks for it: fonts of several
// heights assembled from one source read every file once.
class FontFiles {
 public:
  explicit FontFiles(std::string dir) : dir_(std::move(dir)) {}
  const std::vector<ConsoleFont>& ofHeight(int height) {
    auto it = read_.find(height);
    if (it == read_.end()) it = read_.emplace(height, fontsOfHeight(height, dir_)).first;
    return it->second;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::map<int, std::vector<ConsoleFont>> read_;
};

Font assemblePcFont(int height, FontFiles& files) {
  if (height <= 0 || height > 64) throw std::invalid_argument("unsupported font height " + std::to_string(height));
  // Each character is looked for by its own code point in the fonts of this height, then in those of
  // other heights (scaled), and only then by an equivalent code point, in the same order.
  std::vector<const ConsoleFont*> own;
  for (const ConsoleFont& f : files.ofHeight(height)) own.push_back(&f);
  std::vector<const ConsoleFont*> others;
  bool othersRead = false;
  std::vector<uint8_t> rows(static_cast<size_t>(256) * height, 0);
  for (int code = 0; code < 256; ++code) {
    uint8_t* dst = rows.data() + static_cast<size_t>(code) * height;
    const std::vector<char32_t> ownPoint{cp437ToUnicode(static_cast<uint8_t>(code))};
    const std::vector<char32_t> alternatives = alternativesFor(static_cast<uint8_t>(code));
    if (copyGlyph(own, ownPoint, height, dst)) continue;
    if (!othersRead) {
      for (int h : {16, 14, 8})
        if (h != height)
          for (const ConsoleFont& f : files.ofHeight(h)) others.push_back(&f);
      othersRead = true;
      if (own.empty() && others.empty())
        throw std::runtime_error("no PC console font found in " + files.dir() +
                                 "; please install the Debian package console-setup-linux");
    }
    if (copyGlyph(others, ownPoint, height, dst) || copyGlyph(own, alternatives, height, dst, true)) continue;
    copyGlyph(others, alternatives, height, dst, true);  // a character that no font shows stays blank
  }
  return Font(height, std::move(rows));
}

std::mutex cacheLock;
std::map<int, std::unique_ptr<Font>> cache;

}  // namespace

Font loadPcFont(int height, const std::string& dir) {
  FontFiles files(dir);
  return assemblePcFont(height, files);
}

const Font& pcFont(int height) { return *pcFonts({height}).front(); }

std::vector<const Font*> pcFonts(std::initializer_list<int> heights) {
  std::lock_guard<std::mutex> guard(cacheLock);
  FontFiles files(kConsoleFontDir);
  std::vector<const Font*> out;
  for (int height : heights) {
    auto& slot = cache[height];
    if (!slot) slot = std::make_unique<Font>(assemblePcFont(height, files));
    out.push_back(slot.get());
  }
  return out;
}

}  // namespace rs
