// Reads a study file, rolls run 0 of each of its cases with the engine, and prints, per case and collector,
// the rocks that crossed and the nearest-rank 95th percentile of their speed and bounce height: the
// figures rocksim_study keeps in collector_summary, for a study of one run per case.
//
//   case_figures STUDY.toml
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "study/case_run.h"
#include "study/cases.h"
#include "study/study_file.h"
#include "studydb/percentiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: case_figures STUDY.toml\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "case_figures: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    const rs::study::StudySpec study = rs::study::parseStudy(text.str(), argv[1]);
    const std::vector<rs::study::Case> cases = rs::study::expandCases(study);
    std::printf("case slope               collector_x_ft passes speed_p95_fps height_p95_ft\n");
    for (size_t c = 0; c < cases.size(); ++c) {
      const rs::study::CaseSetup setup = rs::study::setUpCase(cases[c], study);
      const rs::study::RunTask task{static_cast<int64_t>(c) + 1, static_cast<int64_t>(c), 0,
                                    rs::study::runSeed(study.seed, 0)};
      const rs::study::RunRecord run = rs::study::runCase(setup, task);
      std::map<double, std::pair<std::vector<double>, std::vector<double>>> byCollector;
      for (const rs::study::Collector& k : setup.collectors) byCollector[k.x];
      for (const rs::study::PassRow& p : run.passes) {
        byCollector[p.collectorX].first.push_back(p.speed);
        byCollector[p.collectorX].second.push_back(p.bounceHeight);
      }
      for (auto& [x, values] : byCollector) {
        std::sort(values.first.begin(), values.first.end());
        std::sort(values.second.begin(), values.second.end());
        const auto speed = rs::studydb::nearestRank(values.first, 95);
        const auto height = rs::studydb::nearestRank(values.second, 95);
        std::printf("%4zu %-20s %14.1f %6zu %13.3f %13.3f\n", c + 1, cases[c].slope.c_str(), x, values.first.size(),
                    speed ? *speed : 0.0, height ? *height : 0.0);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "case_figures: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
