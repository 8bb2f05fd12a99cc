#include "report/text.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <memory>

#include "platform/cp437.h"
#include "report/report_error.h"

namespace rs {

namespace {

constexpr const char* kSansFamily = "DejaVu Sans";
constexpr const char* kMonoFamily = "DejaVu Sans Mono";
constexpr double kBlockOverlap = 1.06;

struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
struct FontDeleter {
  void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

LayoutPtr makeLayout(cairo_t* cr, const std::string& utf8, const Font& font) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  std::unique_ptr<PangoFontDescription, FontDeleter> desc(pango_font_description_new());
  pango_font_description_set_family(desc.get(), font.mono ? kMonoFamily : kSansFamily);
  pango_font_description_set_weight(desc.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(desc.get(), font.sizePt * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), desc.get());
  pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
  return layout;
}

PangoRectangle logicalRect(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return logical;
}

}  // namespace

cairo_status_t writeToOutput(void* output, const unsigned char* data, unsigned int length) {
  return static_cast<OutputFile*>(output)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void commitOutput(OutputFile& output, cairo_status_t status) {
  try {
    if (status != CAIRO_STATUS_SUCCESS && output.error() == 0)
      throw ReportError("cannot write " + output.target() + ": " + cairo_status_to_string(status));
    output.commit();
  } catch (const FileError& e) {
    throw ReportError(e.what());
  }
}

std::unique_ptr<OutputFile> reportOutput(const std::string& path) {
  try {
    return std::make_unique<OutputFile>(path);
  } catch (const FileError& e) {
    throw ReportError(e.what());
  }
}

PdfDocument::PdfDocument(const std::string& path, PaperSize size) : path_(path), output_(reportOutput(path)) {
  surface_ = cairo_pdf_surface_create_for_stream(writeToOutput, output_.get(), size.widthPt, size.heightPt);
  cr_ = cairo_create(surface_);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(surface_));
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    throw ReportError("cannot write " + path + ": " + why);
  }
  prepareForText(cr_);
}

namespace {
cairo_status_t discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }
}  // namespace

PdfDocument::PdfDocument(PaperSize size) {
  surface_ = cairo_pdf_surface_create_for_stream(discard, nullptr, size.widthPt, size.heightPt);
  cr_ = cairo_create(surface_);
  prepareForText(cr_);
}

PdfDocument::~PdfDocument() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) {
    // Never finished: the temporary file goes with the output; whatever was at the name stays.
    cairo_surface_destroy(surface_);
  }
}

void PdfDocument::setTitle(const std::string& title) {
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "rocksim_study");
}

void PdfDocument::endPage() { cairo_show_page(cr_); }

int PdfDocument::addOutline(int parent, const std::string& title, int page) {
  const std::string link = "page=" + std::to_string(page);
  return cairo_pdf_surface_add_outline(surface_, parent, title.c_str(), link.c_str(),
                                       static_cast<cairo_pdf_outline_flags_t>(0));
}

void PdfDocument::finish() {
  checkCairo(cr_, path_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (output_) commitOutput(*output_, status);
}

void releaseTextResources() { pango_cairo_font_map_set_default(nullptr); }

void checkCairo(cairo_t* cr, const std::string& what) {
  cairo_status_t status = cairo_status(cr);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(cairo_get_target(cr));
  if (status != CAIRO_STATUS_SUCCESS) throw ReportError("cannot write " + what + ": " + cairo_status_to_string(status));
}

void prepareForText(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double drawText(cairo_t* cr, double x, double y, const std::string& utf8, const Font& font, Align align) {
  LayoutPtr layout = makeLayout(cr, utf8, font);
  const PangoRectangle rect = logicalRect(layout.get());
  const double width = static_cast<double>(rect.width) / PANGO_SCALE;
  double left = x;
  if (align == Align::centre) left = x - width / 2;
  if (align == Align::right) left = x - width;
  cairo_move_to(cr, left, y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_new_path(cr);
  return width;
}

namespace {
LayoutPtr wrappedLayout(cairo_t* cr, const std::string& utf8, const Font& font, double width) {
  LayoutPtr layout = makeLayout(cr, utf8, font);
  pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  return layout;
}
}  // namespace

double drawWrapped(cairo_t* cr, double x, double y, const std::string& utf8, const Font& font, double width) {
  LayoutPtr layout = wrappedLayout(cr, utf8, font, width);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_new_path(cr);
  return static_cast<double>(logicalRect(layout.get()).height) / PANGO_SCALE;
}

double wrappedHeight(cairo_t* cr, const std::string& utf8, const Font& font, double width) {
  LayoutPtr layout = wrappedLayout(cr, utf8, font, width);
  return static_cast<double>(logicalRect(layout.get()).height) / PANGO_SCALE;
}

double textWidth(cairo_t* cr, const std::string& utf8, const Font& font) {
  LayoutPtr layout = makeLayout(cr, utf8, font);
  return static_cast<double>(logicalRect(layout.get()).width) / PANGO_SCALE;
}

double textHeight(cairo_t* cr, const Font& font) {
  LayoutPtr layout = makeLayout(cr, "Xg", font);
  return static_cast<double>(logicalRect(layout.get()).height) / PANGO_SCALE;
}

MonoCell::MonoCell(cairo_t* cr, double cellWidthPt, double cellHeightPt) : cr_(cr) {
  // The full block spans the face's whole line height: sized so that it fills the cell's height.
  const Font probe{10, false, true};
  LayoutPtr layout = makeLayout(cr, utf8(U'\u2588'), probe);
  const PangoRectangle rect = logicalRect(layout.get());
  const double width = static_cast<double>(rect.width) / PANGO_SCALE;
  const double height = static_cast<double>(rect.height) / PANGO_SCALE;
  // A little taller than the cell, so that blocks one above the other overlap instead of leaving a seam
  // where antialiased edges meet.
  fontSizePt_ = probe.sizePt * cellHeightPt * kBlockOverlap / height;
  stretchX_ = cellWidthPt / (width * fontSizePt_ / probe.sizePt);
  raisePt_ = cellHeightPt * (kBlockOverlap - 1) / 2;
}

MonoCell::~MonoCell() {
  for (auto& [character, layout] : layouts_) g_object_unref(layout);
}

void MonoCell::draw(double x, double y, char32_t character) {
  // Laying a character out is most of the cost of drawing it: each character is laid out once, when it is
  // first drawn, and that layout is shown wherever it comes again.
  PangoLayout*& layout = layouts_[character];
  if (layout == nullptr) layout = makeLayout(cr_, utf8(character), Font{fontSizePt_, false, true}).release();
  cairo_save(cr_);
  cairo_translate(cr_, x, y - raisePt_);
  cairo_scale(cr_, stretchX_, 1.0);
  cairo_move_to(cr_, 0, 0);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  cairo_new_path(cr_);
}

}  // namespace rs
