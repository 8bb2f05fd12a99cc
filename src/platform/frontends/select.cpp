/*
 * Makes the window or terminal front end and turns a failure into a null pointer and a reason. An
 * explicit choice is tried alone, while Default tries the window first and then the terminal. Only
 * std::runtime_error is turned into a reason; other exceptions reach the caller.
 */
#include "platform/frontends/select.h"

#include <unistd.h>

#include <stdexcept>

#include "platform/frontends/terminal_front_end.h"
#include "platform/frontends/window_front_end.h"

namespace rs {

namespace {

std::unique_ptr<FrontEnd> window(const std::string& programName, ScaleMode scale, std::string* why) {
  std::string reason;
  if (!windowAvailable(&reason)) {
    *why = "cannot show a window: " + reason;
    return nullptr;
  }
  try {
    // Construction can still fail after windowAvailable() has agreed, hence the catch.
    return std::make_unique<WindowFrontEnd>(programName, 0, 0, scale);
  } catch (const std::runtime_error& e) {
    *why = std::string("cannot show a window: ") + e.what();
    return nullptr;
  }
}

std::unique_ptr<FrontEnd> terminal(const std::string& programName, std::string* why) {
  try {
    // 0 and 1 are standard input and output.
    return std::make_unique<TerminalFrontEnd>(0, 1, programName);
  } catch (const std::runtime_error& e) {
    *why = std::string("cannot use the terminal: ") + e.what();
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<FrontEnd> makeInteractiveFrontEnd(FrontEndChoice choice, const std::string& programName,
                                                  std::string* why, ScaleMode scale) {
  switch (choice) {
    case FrontEndChoice::Window: return window(programName, scale, why);
    case FrontEndChoice::Terminal: return terminal(programName, why);
    case FrontEndChoice::Default: break;
  }
  std::string windowWhy;
  if (windowAvailable(&windowWhy)) {
    if (auto fe = window(programName, scale, &windowWhy)) return fe;
  }
  // On failure terminal() sets *why, which is then joined behind the window's reason, so why must
  // not be null.
  if (auto fe = terminal(programName, why)) return fe;
  *why = windowWhy + "; " + *why + " (use --headless SCRIPT --snapshots DIR to run without either)";
  return nullptr;
}

}  // namespace rs
