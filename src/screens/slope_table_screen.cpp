/*
 * Draws the table of a slope while its data file is still being read: the run values go up first,
 * then each cell is read and printed in turn, and the location, read last, goes into a row kept
 * free above them. Row positions depend on the cell count, so that short tables get blank rows and
 * longer ones give them up. Each part runs under withStep, which ties an error to its step number.
 */
#include "screens/slope_table_screen.h"

#include "platform/number_form.h"
#include "screens/steps.h"

namespace rs {

std::string rockDescription(const RockSpec& rock) {
  const std::string weight = numberText(rockWeight(rock));
  switch (static_cast<int>(rock.shape)) {
    case shapeCylinder:
      return weight + " LB. CYLINDRICAL ROCK  " + numberText(rock.cylinderRadius * 2) + " FT. X" +
             numberText(static_cast<int>(rock.cylinderLength)) + " FT.";
    case shapeSphere: return weight + " LB. SPHERICAL ROCK  " + numberText(rock.radius * 2) + " FT. DIAMETER";
    default:
      return weight + " LB. DISK SHAPED ROCK: DIAMETER =" + numberText(rock.radius * 2) + " FT. X" +
             numberText(rock.thickness) + " FT. THICK";
  }
}

// Blank rows are given up as the table grows: 13 cells fill rows 12 to 24, 14 lose the blank row
// under the headings and fill 11 to 24, and 15 move everything up one row and fill 10 to 24.
int tableTopRow(int cellCount) { return cellCount < 15 ? 5 : 4; }

void slopeTableScreen(Machine& m, Simulation& sim, SlopeFileReader& reader, std::string_view fileName,
                      std::string_view unknownText) {
  ItemSink& out = m.out();
  const int cellCount = sim.slope.cellCount;
  const int top = tableTopRow(cellCount);
  withStep(step::slopeTable, [&] {
    if (cellCount < 15) out.endLine();
    const std::string rock = rockDescription(sim.rock);
    // The rock text ends at column 76 whatever its length: 40 characters start at column 37.
    out.text(" ").text(fileName).tab(77 - static_cast<int>(rock.size())).text(rock).endLine();
    out.endLine();

    m.locate(top, 5);
    out.formatted("NUMBER OF CELLS      ##", {Ext(cellCount)});
    m.locate(top + 1, 5);
    out.formatted("NUMBER OF ROCKS    ####", {Ext(sim.settings.rockCount)});
    m.locate(top + 2, 5);
    out.formatted("ANALYSIS POSITION  ####", {Ext(sim.slope.analysisX)});
    m.locate(top, 45);
    out.formatted("INITIAL Y ZONE ... ####  TO ####", {Ext(sim.slope.startYLow), Ext(sim.slope.startYHigh)});
  });
  withStep(step::startYStep, [&] { computeStartYStep(sim); });
  withStep(step::tableHeading, [&] {
    m.locate(top + 1, 45);
    out.formatted("INITIAL X VELOCITY ### FT./SEC.", {Ext(sim.settings.startVX)});
    m.locate(top + 2, 45);
    out.formatted("INITIAL Y VELOCITY ### FT./SEC.", {Ext(sim.settings.startVY)});

    m.write(top + 4, 12, "SURFACE");
    m.write(top + 4, 24, "TANGENTIAL");
    m.write(top + 4, 39, "NORM. COEF.");
    m.write(top + 4, 54, "BEGINNING");
    m.write(top + 4, 69, "ENDING");
    m.write(top + 5, 1, " CELL #   ROUGHNESS    COEFFICIENT    RESTITUTION       X,Y           X,Y");
    if (cellCount < 14) out.endLine();
  });
  for (int i = 1; i <= cellCount; ++i) {
    // An error in cell 3 is reported under step 1003.
    withStep(step::cellBase + i, [&] {
      const SlopeCell& c = reader.readCell(sim, i);
      out.endLine();
      out.formatted("   ##        #.#          .##            .##        #### ,####    #### ,####",
                    {Ext(i), Ext(c.roughness), Ext(c.tangentialCoeff), Ext(c.normalCoeff), Ext(c.beginX), Ext(c.beginY),
                     Ext(c.endX), Ext(c.endY)});
    });
  }
  withStep(step::location, [&] {
    reader.readLocation(sim, unknownText);
    m.write(top - 2, 2, "LOCATION: ");
    out.text(sim.slope.location);
  });
}

void spaceBarResumes(Machine& m) {
  withStep(step::spaceBar, [&] {
    // The words keep to columns 33 to 39, inside the gap between the two coefficient columns, so
    // table rows that reach this far down stay readable.
    m.write(19, 34, "SPACE");
    m.write(20, 35, "BAR");
    m.write(21, 33, "RESUMES");
    m.write(22, 33, "PROGRAM");
    while (!m.waitKey().is(' ')) {
    }
  });
}

}  // namespace rs
