#include "platform/frontends/select.h"

#include <unistd.h>

#include <stdexcept>

#include "platform/frontends/terminal_front_end.h"
#include "platform/frontends/window_front_end.h"

namespace rs {

namespace {

std::unique_ptr<FrontEnd> window(const std::string& programName, std::string* why) {
  std::string reason;
  if (!windowAvailable(&reason)) {
    *why = "cannot show a window: " + reason;
    return nullptr;
  }
  try {
    return std::make_unique<WindowFrontEnd>(programName);
  } catch (const std::runtime_error& e) {
    *why = e.what();
    return nullptr;
  }
}

std::unique_ptr<FrontEnd> terminal(std::string* why) {
  try {
    return std::make_unique<TerminalFrontEnd>();
  } catch (const std::runtime_error& e) {
    *why = std::string("cannot use the terminal: ") + e.what();
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<FrontEnd> makeInteractiveFrontEnd(FrontEndChoice choice, const std::string& programName,
                                                  std::string* why) {
  switch (choice) {
    case FrontEndChoice::Window:
      return window(programName, why);
    case FrontEndChoice::Terminal:
      return terminal(why);
    case FrontEndChoice::Default:
      break;
  }
  std::string windowWhy;
  if (windowAvailable(&windowWhy)) {
    if (auto fe = window(programName, &windowWhy)) return fe;
  }
  if (auto fe = terminal(why)) return fe;
  *why = windowWhy + "; " + *why + " (use --headless SCRIPT --snapshots DIR to run without either)";
  return nullptr;
}

}  // namespace rs
