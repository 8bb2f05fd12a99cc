#pragma once
// `rocksim_study view`: serves the study viewer over HTTP until interrupted.
//
//   rocksim_study view DB.sqlite [DB2.sqlite ...] [--port N] [--bind ADDR] [--open]
#include <CLI/CLI.hpp>
#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/subcommand.h"

namespace rs::view {

struct ViewCommand {
  std::vector<std::filesystem::path> databases;
  std::string bind = "127.0.0.1";  // the address to listen on; loopback unless told otherwise
  int port = 0;                    // 0: a free port, chosen by the system
  bool open = false;               // start the desktop's browser on the page
};

// The `view` row of rocksim_study's table of subcommands: serves until interrupted.
CommandRunner defineView(CLI::App& command);

// True for an address that only this machine reaches (127.0.0.0/8, ::1, localhost).
bool isLoopback(const std::string& address);

// Checks the databases (each must be a study database that can be read), listens, prints the page's URL to
// `out` and answers requests until `stop` is set. Returns the program's exit status: 0 when it ended on
// `stop`, 2 for a usage error (a database that is missing or not a study's), 1 when it cannot listen.
int serveStudies(const ViewCommand& command, std::ostream& out, std::ostream& err, const std::atomic<bool>& stop);

}  // namespace rs::view
