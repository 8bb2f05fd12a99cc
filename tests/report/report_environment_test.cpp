// The report tests end as a program ends: with the font caches given back, so that the leak checker of the
// sanitizer build sees every allocation of the report layer freed.
#include <gtest/gtest.h>

#include "report/text.h"

namespace {

class ReportEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { rs::releaseTextResources(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ReportEnvironment);

}  // namespace
