#pragma once
// The viewer's page, script and style, built into the program from src/view/page/ so that it needs no
// files (and no network) at run time.
#include <string_view>

namespace rs::view {

std::string_view pageHtml();
std::string_view pageScript();
std::string_view pageStyle();

}  // namespace rs::view
