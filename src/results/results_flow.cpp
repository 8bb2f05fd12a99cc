#include "results/results_flow.h"

#include "platform/errors.h"
#include "results/result_page_drawing.h"

namespace rs {

namespace {

// The report being printed while the pages are shown again, or none while they are only viewed.
struct Printing {
  ItemSink* printer = nullptr;
  ReportHeading heading;
};

// The page sequence: the summary page with the bounce-height distribution, the velocity distribution, the
// two graphs, the cell table and the stopping places. Viewed, each page waits for a key (any key, though
// the cell page's note and the last page's prompt name the space bar); printed, each printed page follows
// its screen page at once. Returns false after the message page when no rock passed the analysis
// position.
bool pageSequence(Machine& m, const ResultsInput& in, const Printing& printing) {
  ItemSink* p = printing.printer;
  const ReportHeading& h = printing.heading;

  summaryPageTop(m, in.slopeFileName);
  if (in.analysis.passCount == 0) {
    noRocksMessage(m);
    m.waitKey();
    return false;
  }
  summaryStatistics(m, in);
  bounceHeightDistribution(m, in.analysis);
  if (p) {
    printStatisticsPage(*p, m, in, h);
  } else {
    m.waitKey();
    m.cls();
  }

  velocityDistributionPage(m, in);
  if (p) {
    printVelocityDistributionPage(*p, m, in, h);
  } else {
    m.waitKey();
    m.cls();
  }

  bounceHeightGraphPage(m, in);
  if (p) {
    printBounceHeightGraphPage(*p, m, in, h);
  } else {
    m.waitKey();
    m.cls();
  }

  velocityGraphPage(m, in);
  if (p) {
    printVelocityGraphPage(*p, m, in, h);
  } else {
    m.waitKey();
    m.cls();
  }

  cellDataPage(m, in, interactivePages);
  if (!p) {
    cellPageNote(m);
    m.waitKey();
  }
  m.cls();

  stoppingPlacePage(m, in, interactivePages);
  if (p) {
    printTablesPage(*p, m, in, h);
  } else {
    stoppingPagePrompt(m);
    m.waitKey();
  }
  return true;
}

enum class ResultsMenuChoice { ViewAgain = 1, Print = 2, MainMenu = 3 };

ResultsMenuChoice resultsMenu(Machine& m) {
  m.cls();
  m.write(6, 15, "PRESS NUMBER CORRESPONDING TO OPTION OF YOUR CHOICE");
  m.out().endLine();
  m.write(10, 28, "1.  VIEW RESULTS AGAIN");
  m.out().endLine();
  m.write(12, 28, "2.  PRINT SIMULATION RESULTS");
  m.out().endLine();
  m.write(14, 28, "3.  RETURN TO MENU");
  m.out().endLine();
  int choice = 0;
  while (choice < 1 || choice > 3) choice = m.waitKey().numericValue();
  return static_cast<ResultsMenuChoice>(choice);
}

// The screen shown for any failure once printing has begun; returns when the space bar is pressed, with
// the screen cleared and the foreground bright white.
void printerNotReadyScreen(Machine& m) {
  m.cls();
  m.color(31, m.background());
  m.write(10, 30, "PRINTER IS NOT READY");
  m.out().endLine();
  m.color(15, m.background());
  m.write(16, 24, "IS PRINTER TURNED ON AND ON LINE?");
  m.out().endLine();
  m.write(22, 24, "PRESS SPACE BAR TO RETRY PRINTING");
  m.out().endLine();
  while (!m.waitKey().is(' ')) {
  }
  m.cls();
}

// The printed report: page 1, then the pages shown again with pages 2 to 6 printed among them.
void printReport(Machine& m, const ResultsInput& in, LinePrinter& printer) {
  printer.reset();
  Printing printing{&printer, reportHeading(in)};
  printHeaderPage(printer, in, printing.heading);
  pageSequence(m, in, printing);
}

}  // namespace

void showResults(Machine& m, const ResultsInput& in) {
  LinePrinter& printer = m.printer();
  printer.endReport();
  printer.reset();  // nothing of an earlier report's unfinished line
  // Armed when the first report begins; from then on every error leads to the printer-not-ready screen.
  bool printerTrap = false;
  ResultsMenuChoice next = ResultsMenuChoice::ViewAgain;
  for (;;) {
    try {
      if (next == ResultsMenuChoice::Print) {
        printerTrap = true;
        printReport(m, in, printer);
        printer.endReport();
      } else if (!pageSequence(m, in, Printing{})) {
        return;
      }
      next = resultsMenu(m);
      if (next == ResultsMenuChoice::MainMenu) return;
    } catch (const RunError&) {
      printer.endReport();
      if (!printerTrap) throw;
      printerNotReadyScreen(m);
      next = ResultsMenuChoice::Print;
    }
  }
}

void showDemoResults(Machine& m, const ResultsInput& in, const std::function<void()>& demoPause) {
  const PageVariant& variant = demonstrationPages;
  auto nextPage = [&] {
    demoPause();
    m.cls();
  };
  summaryPageTop(m, in.slopeFileName);
  if (in.analysis.passCount == 0) {
    noRocksMessage(m);
    demoPause();
    return;
  }
  summaryStatistics(m, in);
  bounceHeightDistribution(m, in.analysis);
  nextPage();
  velocityDistributionPage(m, in);
  nextPage();
  bounceHeightGraphPage(m, in);
  nextPage();
  velocityGraphPage(m, in);
  nextPage();
  cellDataPage(m, in, variant);
  nextPage();
  if (!variant.stopPageOnlyWithStops || stoppedRockCount(in) > 0) {
    stoppingPlacePage(m, in, variant);
    nextPage();
  }
}

}  // namespace rs
