#pragma once
// The code of the RunError a piece of code raises, for tests of the numbered errors.
//
//   EXPECT_EQ(errorCode([&] { slopeComplete(sim); }), err::DivisionByZero);
//   EXPECT_RUN_ERROR(slopeComplete(sim), err::DivisionByZero);
#include <gtest/gtest.h>

#include <functional>

#include "platform/errors.h"

namespace rs::test {

// The code of the RunError `f` raises; 0 when it raises none.
inline int errorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace rs::test

// The statement raises RunError `code` (0: raises none).
#define EXPECT_RUN_ERROR(statement, code) EXPECT_EQ(::rs::test::errorCode([&] { statement; }), (code))
