#pragma once
// A drawn value as a report shows it: its distribution in the report's units, in full for a case's title
// block ("uniform 1–3 ft per rock", "1 ft, 2 ft, 3 ft in equal shares per rock") or short for a table row
// ("1/2/3 ft", "1–3 ft").
#include <string>

#include "report/study_data.h"
#include "report/units.h"

namespace rs {

std::string drawText(const ReportDraw& d, const Units& units);
std::string drawShort(const ReportDraw& d, const Units& units);
// What a drawn name stands for: "diameter", "start velocity x", "cell 5 normal coefficient", ...
std::string drawLabel(const std::string& name);

}  // namespace rs
