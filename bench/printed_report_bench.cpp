// Pages per second of `rocksim_study print`: a PRINTER.PRN of about 1 MB (the report fixture of the tests,
// appended again and again as the program appends its reports) laid out and drawn into a PDF on A4.
// Counters: pages/s ("items_per_second").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "report/printed_report.h"

namespace {

std::string megabyteReport() {
  std::ifstream in(std::string(ROCKSIM_SOURCE_DIR) + "/tests/results/fixtures/report.prn", std::ios::binary);
  std::ostringstream one;
  one << in.rdbuf();
  std::string bytes;
  while (bytes.size() < 1'000'000) bytes += one.str();
  return bytes;
}

void BM_PrintedReportPdf_1MB(benchmark::State& state) {
  const std::vector<rs::PrintedForm> forms = rs::layOutPrinterFile(megabyteReport(), "PRINTER.PRN");
  const std::string pdf =
      (std::filesystem::temp_directory_path() / ("rocksim-print-bench-" + std::to_string(::getpid()) + ".pdf"))
          .string();
  for (auto _ : state) rs::writePrintedPdf(forms, rs::Paper::a4, pdf);
  std::filesystem::remove(pdf);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(forms.size()));
}

BENCHMARK(BM_PrintedReportPdf_1MB)->Unit(benchmark::kMillisecond);

}  // namespace
