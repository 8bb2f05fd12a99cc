#pragma once
// What the command lines of all four programs share: help that fits 80 columns and shows no parser
// internals, an unknown or misspelt option named (with the nearest known one) before anything else is
// checked, messages that start with the program's name, and the end of a program whose reader went away.
//
//   CLI::App app{description, "rocksim_batch"};
//   ... options ...
//   if (const auto status = rs::cli::parse(app, args, std::cout, std::cerr)) return *status;
#include <CLI/CLI.hpp>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace rs::cli {

inline constexpr std::size_t helpWidth = 80;

// Gives `app` and each subcommand it has so far the programs' help: an option with the name of its value
// only (no "Needs:", "Excludes:", choices or defaults: the description says them), every line within
// helpWidth columns.
void useProgramHelp(CLI::App& app);

// Lines longer than `width` broken at blanks; a broken line goes on at the column its text starts after
// the first gap of two blanks (an option's description, a term's explanation), else at its own indent.
std::string wrapText(const std::string& text, std::size_t width = helpWidth);

// "unknown option --diam; did you mean --diameter?" for the first word of `args` (in order) that looks
// like an option and names none of the command, or of the subcommand the words before it select; empty
// when there is none. Words after "--" and negative numbers are values.
std::string unknownOption(const CLI::App& app, const std::vector<std::string>& args);

// The message of a usage error as every program writes it: "PROGRAM: MESSAGE" and a line saying where the
// options are.
std::string usageMessage(const std::string& program, const std::string& message);

// Parses `args` (the words after the program's name, in order) with the programs' help. Nothing: the
// program goes on. Otherwise its exit status: 0 after the help or the version went to `out`, 2 after a
// usage error went to `err` (an unknown option first, whatever else is wrong).
std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A write that failed with `error` (an errno): when it is EPIPE, the reader of the output went away, and
// the program ends at once, quietly, killed by SIGPIPE as GNU tools are (a shell sees 128 + 13). Any other
// error (a full disk) returns, for the caller to report.
void endIfReaderGone(int error);

}  // namespace rs::cli
