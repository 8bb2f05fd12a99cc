#include "platform/frontends/app.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>

#include "platform/command_line.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/frontends/select.h"
#include "platform/headless.h"
#include "platform/version.h"

namespace rs {

namespace {

int runOn(Machine& m, FrontEnd& fe, const std::string& name, const std::function<void(Machine&)>& body) {
  int status = 0;
  try {
    body(m);
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (const RunError& e) {
    fe.ended(m, 1);
    std::fprintf(stderr, "error %d: %s\n", e.code(), e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    // No screen in force (the demonstration has none): the error ends the program as every other one. What
    // the failed work held has been released on the way here.
    fe.ended(m, 1);
    std::fprintf(stderr, "error %d: %s\n", err::OutOfMemory, errorMessage(err::OutOfMemory));
    return 1;
  } catch (const HostFailure& e) {
    // The front end cannot show the end either: it is the one that failed.
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return 2;
  }
  fe.ended(m, status);
  return status;
}

}  // namespace

int runProgram(int argc, char** argv, const ProgramInfo& info, const std::function<void(Machine&)>& body) {
  CLI::App app{info.description, info.name};
  std::string script, snapshots;
  bool window = false, terminal = false;
  auto* headless = app.add_option("--headless", script,
                                  "run without a display, typing the keys of the script file SCRIPT (one line per "
                                  "turn; see the user's guide)")
                       ->type_name("SCRIPT")
                       ->check(CLI::ExistingFile);
  auto* snaps = app.add_option("--snapshots", snapshots,
                               "folder the headless runner writes its numbered snapshots to (made if missing)")
                    ->type_name("DIR");
  std::string printerFile;
  auto* printer = app.add_option("--printer", printerFile,
                                 "file the headless run's printer appends its reports to (default PRINTER.PRN in "
                                 "the current folder)")
                      ->type_name("FILE");
  printer->needs(headless);
  headless->needs(snaps);
  snaps->needs(headless);
  auto* w = app.add_flag("--window", window, "show the program in a window (default when a display is available)");
  auto* t = app.add_flag("--terminal", terminal, "show the program in this terminal (default without a display)");
  std::string scale = "smooth";
  auto* sc = app.add_option("--scale", scale,
                            "how the window scales the screen: smooth fills the window's 4:3 "
                            "area with lines of even thickness; integer shows each pixel as a "
                            "whole block of pixels (Shift+F11 switches)")
                 ->type_name("smooth|integer")
                 ->check(CLI::IsMember({"smooth", "integer"}))
                 ->capture_default_str();
  sc->excludes(headless);
  w->excludes(t);
  w->excludes(headless);
  t->excludes(headless);
  app.set_version_flag("--version", info.name + " " + std::string(versionText()), "print the version and exit");
  app.set_help_flag("-h,--help", "print this help and exit");
  app.footer("Files, all in the folder the program is started in:\n" + info.files +
             "\n"
             "With no options the program opens a window when a graphical display is available (DISPLAY or\n"
             "WAYLAND_DISPLAY is set and a window can be opened), and runs in this terminal otherwise.\n"
             "  Window:   resizable; Alt+Enter or F11 switch full screen, Shift+F11 smooth or integer scaling, F12\n"
             "            saves the screen as PROGRAM-NNNN.png in the current folder; closing the window or Ctrl+C\n"
             "            ends the program.\n"
             "  Terminal: needs at least 80 x 25; 24-bit colour when COLORTERM is truecolor or 24bit, else 256\n"
             "            colours; F12 saves the screen as PROGRAM-NNNN.png in the current folder; Ctrl+C ends the\n"
             "            program.\n"
             "  Headless: no display and a virtual clock; the keys come from SCRIPT and every screen the program\n"
             "            waits on is written to DIR as text, attribute and (graphics) PNG snapshots.\n"
             "\n"
             "Exit status: 0 when the program ends by itself, 1 after an error that ends it (the message goes to\n"
             "standard error), 2 for a bad command line or when the headless runner cannot write its snapshots,\n"
             "3 when a headless script runs out, 128 + N after signal N (130 for Ctrl+C).\n"
             "\n"
             "Examples:\n" +
             info.examples);
  if (const auto status = cli::parse(app, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr))
    return *status;

  if (!script.empty()) {
    std::vector<ScriptTurn> turns;
    try {
      turns = parseScript(readFile(script));
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "%s: %s: %s\n", info.name.c_str(), script.c_str(), e.what());
      return 2;
    } catch (const RunError& e) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", info.name.c_str(), script.c_str(), e.what());
      return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(snapshots, ec);
    if (!std::filesystem::is_directory(snapshots, ec)) {
      std::fprintf(stderr, "%s: cannot use %s as the snapshot folder\n", info.name.c_str(), snapshots.c_str());
      return 2;
    }
    HeadlessFrontEnd fe(std::move(turns), snapshots);
    Machine m(fe, true);
    if (!printerFile.empty()) m.usePrinterFile(printerFile);
    return runOn(m, fe, info.name, body);
  }

  FrontEndChoice choice = window     ? FrontEndChoice::Window
                          : terminal ? FrontEndChoice::Terminal
                                     : FrontEndChoice::Default;
  std::string why;
  std::unique_ptr<FrontEnd> fe =
      makeInteractiveFrontEnd(choice, info.name, &why, scale == "integer" ? ScaleMode::Integer : ScaleMode::Smooth);
  if (!fe) {
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), why.c_str());
    return 2;
  }
  Machine m(*fe, false);
  return runOn(m, *fe, info.name, body);
}

}  // namespace rs
