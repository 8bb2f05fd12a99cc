// The JSON written value by value: the same bytes the document library writes for the same values, exact
// integers of any size, and the commas and nesting of objects and arrays.
#include "batch/json_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace rs::batch {
namespace {

using Json = nlohmann::ordered_json;

template <class Write>
std::string streamed(Write&& write) {
  std::ostringstream out;
  {
    JsonStream j(out);
    write(j);
  }
  return out.str();
}

// Every double is written as the library dumps it: random bit patterns over the whole range, and the edges.
TEST(JsonStream, DoublesAsTheLibraryWritesThem) {
  std::vector<double> values{0.0,
                             -0.0,
                             1.0,
                             100.0,
                             0.5,
                             1e15,
                             1e16,
                             1e-4,
                             1e-5,
                             123456789.0,
                             0.1,
                             1e308,
                             5e-324,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan("")};
  std::mt19937_64 bits(2024);
  for (int k = 0; k < 20000; ++k) {
    const uint64_t b = bits();
    double v = 0;
    std::memcpy(&v, &b, sizeof v);
    values.push_back(v);
  }
  for (const double v : values) EXPECT_EQ(streamed([&](JsonStream& j) { j.real(v); }), Json(v).dump()) << v;
}

// A single goes out with 9 significant digits: it reads back to the same float.
TEST(JsonStream, SinglesReadBackToTheSameFloat) {
  std::mt19937 bits(7);
  for (int k = 0; k < 20000; ++k) {
    const auto b = static_cast<uint32_t>(bits());
    float f = 0;
    std::memcpy(&f, &b, sizeof f);
    if (!std::isfinite(f)) continue;
    const std::string text = streamed([&](JsonStream& j) { j.single(f); });
    EXPECT_EQ(static_cast<float>(Json::parse(text).get<double>()), f) << text;
  }
  // Values that come again (a slope's few coefficients, sums of 0) are written as the first time, also
  // after others have come between.
  const std::vector<float> again{0.85f, 0.0f, -0.0f, 0.5f, 1e-7f, 3.4e38f, 0.35f, 12.5f, 0.85f, 7.0f, 0.1f, 0.0f};
  std::string one, each;
  for (int round = 0; round < 3; ++round)
    for (const float f : again) each += (each.empty() ? "" : ",") + streamed([&](JsonStream& j) { j.single(f); });
  one = streamed([&](JsonStream& j) {
    j.beginArray();
    for (int round = 0; round < 3; ++round)
      for (const float f : again) j.single(f);
    j.endArray();
  });
  EXPECT_EQ(one, "[" + each + "]");
  EXPECT_EQ(streamed([](JsonStream& j) { j.single(0.85f); }), "0.850000024");
  EXPECT_EQ(streamed([](JsonStream& j) { j.single(2.0f); }), "2.0");
}

// Whole numbers are exact at every size: to 2^63 as integers, beyond as their exact decimal digits.
TEST(JsonStream, WholeNumbersAreExactAtAnySize) {
  const struct {
    Ext value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {691, "691"},
      {-32768, "-32768"},
      {0x1p63L - 1024, "9223372036854774784"},
      {0x1p63L, "9223372036854775808"},
      {-0x1p63L, "-9223372036854775808"},
      {0x1p64L, "18446744073709551616"},
      {0x1p64L - 1, "18446744073709551615"},  // 64 significant bits
      {0x1p100L, "1267650600228229401496703205376"},
      {0x1p130L + 0x1p70L, "1361129467683753855034090050444484149248"},
      {std::ldexp(static_cast<Ext>(std::numeric_limits<float>::max()), 5), "10889035092432923513974533871504541614080"},
      {std::numeric_limits<Ext>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(streamed([&](JsonStream& j) { j.whole(c.value); }), c.text) << c.text;
}

TEST(JsonStream, CommasAndNesting) {
  const std::string text = streamed([](JsonStream& j) {
    j.beginObject();
    j.key("a").integer(1);
    j.key("b").beginArray().integer(2).beginObject().endObject().beginArray().endArray().null().endArray();
    j.key("c").text("qu\"ote \xc3\xb4 \xff");
    j.key("d").beginObject().key("e").real(0.25).endObject();
    j.endObject();
  });
  EXPECT_EQ(text, "{\"a\":1,\"b\":[2,{},[],null],\"c\":\"qu\\\"ote \xc3\xb4 \xef\xbf\xbd\",\"d\":{\"e\":0.25}}");
}

}  // namespace
}  // namespace rs::batch
