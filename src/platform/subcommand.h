#pragma once
// One subcommand of a program that has several (rocksim_study): its name, what it does, and how it adds its
// arguments and options to the command line, giving back what runs it once the line is parsed.
#include <functional>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace rs {

struct CommandContext {
  std::string commandLine;  // as typed, quoted where needed (kept in what the command writes)
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;  // standard error is a terminal: progress as a bar
};

// Runs the parsed subcommand; returns the program's exit status (platform/exit_status.h).
using CommandRunner = std::function<int(const CommandContext&)>;

struct Subcommand {
  const char* name;
  const char* description;
  CommandRunner (*define)(CLI::App& command);  // adds the arguments; the runner reads them
};

}  // namespace rs
