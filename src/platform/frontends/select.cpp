#include "platform/frontends/select.h"

namespace rs {

std::unique_ptr<FrontEnd> makeInteractiveFrontEnd(FrontEndChoice, const std::string&, std::string* why) {
  *why = "this build has no window or terminal front end yet; use --headless SCRIPT --snapshots DIR";
  return nullptr;
}

}  // namespace rs
