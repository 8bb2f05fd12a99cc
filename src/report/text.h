#pragma once
// Drawing surfaces and text for the reports: a PDF file of pages, text set with pango, and one
// monospaced character stretched over a printer cell.
#include <cairo.h>
#include <pango/pango-layout.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/output_file.h"
#include "report/paper.h"

namespace rs {

// A PDF file being written, page by page, into a temporary file beside its name. finish() checks that every
// byte reached the disk and only then puts the file in place; a document destroyed unfinished (an error on the
// way) leaves whatever was at its name.
class PdfDocument {
 public:
  PdfDocument(const std::string& path, PaperSize size);
  // A document whose bytes go nowhere: a layout pass that learns where each page falls.
  explicit PdfDocument(PaperSize size);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  cairo_t* context() { return cr_; }
  // The document's title and its creator, as PDF readers show them.
  void setTitle(const std::string& title);
  void endPage();
  // An entry of the reader's outline (bookmarks) that opens `page` (1-based), under `parent` (0: at the top);
  // returns its id, the parent of entries under it.
  int addOutline(int parent, const std::string& title, int page);
  // Closes the file; a ReportError when cairo could not write it.
  void finish();

 private:
  std::string path_;
  std::unique_ptr<OutputFile> output_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// Gives back pango's default font map and the fonts it holds (made again on the next use). fontconfig's own
// configuration stays: pango reads it from a start-up thread of its own, and FcFini under that thread aborts
// the program now and then.
void releaseTextResources();

// The write function of a cairo stream surface into an OutputFile (the closure): a write error when the
// file takes no more bytes, which the file keeps with its cause.
cairo_status_t writeToOutput(void* output, const unsigned char* data, unsigned int length);
// After cairo finished writing into `output` with `status`: puts the file in place, or throws a ReportError
// with the cause (the file's own when a write failed) and leaves nothing behind.
void commitOutput(OutputFile& output, cairo_status_t status);
// An OutputFile for a report's file; a ReportError when it cannot be made.
std::unique_ptr<OutputFile> reportOutput(const std::string& path);

// Throws a ReportError naming `what` when the surface or its context is in error.
void checkCairo(cairo_t* cr, const std::string& what);

enum class Align { left, centre, right };

struct Font {
  double sizePt = 9;
  bool bold = false;
  bool mono = false;
};

// Sets up a context for text: no hinting, so that text measures the same on every surface.
void prepareForText(cairo_t* cr);

// Draws `utf8` with its top at y, its left edge, centre or right edge at x. Returns the text's width.
double drawText(cairo_t* cr, double x, double y, const std::string& utf8, const Font& font, Align align = Align::left);
double textWidth(cairo_t* cr, const std::string& utf8, const Font& font);
// Draws `utf8` with its top left at x, y, broken into lines at most `width` wide; returns its height.
double drawWrapped(cairo_t* cr, double x, double y, const std::string& utf8, const Font& font, double width);
double wrappedHeight(cairo_t* cr, const std::string& utf8, const Font& font, double width);
double textHeight(cairo_t* cr, const Font& font);

// Characters of the printer: each drawn into a cell of the given size in the monospaced face, its
// glyph stretched so that block and box characters fill the cell as the printer's did.
class MonoCell {
 public:
  MonoCell(cairo_t* cr, double cellWidthPt, double cellHeightPt);
  ~MonoCell();
  MonoCell(const MonoCell&) = delete;
  MonoCell& operator=(const MonoCell&) = delete;
  void draw(double x, double y, char32_t character);

 private:
  cairo_t* cr_;
  std::unordered_map<char32_t, PangoLayout*> layouts_;  // one per character drawn, made on its first use
  double fontSizePt_ = 10;
  double stretchX_ = 1;
  double raisePt_ = 0;  // the glyph starts this far above its cell
};

}  // namespace rs
