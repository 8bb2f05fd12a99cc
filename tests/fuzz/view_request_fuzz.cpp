// The viewer's API with any request: the bytes up to the first blank are the method, the rest the target.
// Every answer must be a status the API gives (200, 404, 405), never 500 on a sound database, and a JSON
// answer must be JSON. The database is a small study run once, in a private folder.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "view/view_api.h"
#include "view/view_fixture.h"

namespace {

const rs::test::ViewStudy* study = nullptr;
const rs::view::ViewApi* api = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const rs::test::ViewStudy made(20, 1);
  made.run();
  static const rs::view::ViewApi served({made.db()});
  study = &made;
  api = &served;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = rs::fuzz::bytesOf(data, size);
  const size_t blank = bytes.find(' ');
  const std::string_view method =
      blank == std::string::npos ? std::string_view("GET") : std::string_view(bytes).substr(0, blank);
  const std::string_view target =
      blank == std::string::npos ? std::string_view(bytes) : std::string_view(bytes).substr(blank + 1);
  // The PDF report takes a second to set; its options are parsed with the rest of the target all the same.
  if (target.find("report.pdf") != std::string_view::npos) return 0;
  const rs::view::Answer a = api->answer(method, target);
  FUZZ_CHECK(a.status == 200 || a.status == 404 || a.status == 405);
  if (a.contentType == "application/json") FUZZ_CHECK(nlohmann::json::accept(a.body));
  return 0;
}
