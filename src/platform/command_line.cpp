#include "platform/command_line.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <sstream>

namespace rs::cli {

namespace {

class ProgramHelp : public CLI::Formatter {
 public:
  ProgramHelp() { column_width(28); }

  std::string make_option_opts(const CLI::Option* opt) const override {
    if (opt->get_type_size() == 0 || opt->get_positional()) return "";
    std::string type = opt->get_type_name();
    type = type.substr(0, type.find(':'));  // a validator's choices follow a colon
    return type.empty() ? "" : " " + type;
  }

  std::string make_option_name(const CLI::Option* opt, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(opt, positional);
    // "-q,--quiet" as GNU help shows it: "-q, --quiet".
    for (size_t i = name.find(','); i != std::string::npos; i = name.find(',', i + 2)) name.insert(i + 1, " ");
    return name;
  }

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    return wrapText(CLI::Formatter::make_help(app, std::move(name), mode));
  }
};

// The column at which a broken line goes on.
size_t hangingIndent(const std::string& line) {
  const size_t text = line.find_first_not_of(' ');
  if (text == std::string::npos) return 0;
  const size_t gap = line.find("  ", text);
  if (gap != std::string::npos && gap < 40) {
    const size_t after = line.find_first_not_of(' ', gap);
    if (after != std::string::npos && after < 40) return after;
  }
  return text;
}

// The leading blanks of a line.
size_t indentOf(const std::string& line) {
  const size_t text = line.find_first_not_of(' ');
  return text == std::string::npos ? line.size() : text;
}

// Breaks `line` into lines of at most `width` columns (a word longer than that stays whole) onto `out`, all
// but the last; returns the last, which the next line of the same paragraph may join.
std::string breakLine(std::string line, size_t width, size_t indent, std::string& out) {
  while (line.size() > width) {
    size_t cut = line.rfind(' ', width);
    if (cut == std::string::npos || cut <= indentOf(line)) {
      cut = line.find(' ', width);
      if (cut == std::string::npos) break;
    }
    size_t end = cut;
    while (end > 0 && line[end - 1] == ' ') --end;
    out += line.substr(0, end) + "\n";
    const size_t next = line.find_first_not_of(' ', cut);
    if (next == std::string::npos) return "";
    line = std::string(indent, ' ') + line.substr(next);
  }
  return line;
}

// A line that starts a part of its own ("Usage: ...", "Exit status: ...", "Options:"): never joined to the
// line before.
bool startsPart(const std::string& line) {
  const size_t text = line.find_first_not_of(' ');
  if (text == std::string::npos || line[text] < 'A' || line[text] > 'Z') return false;
  const size_t colon = line.find(':', text);
  if (colon == std::string::npos || colon - text > 20) return false;
  for (size_t i = text; i < colon; ++i)
    if (!std::isalpha(static_cast<unsigned char>(line[i])) && line[i] != ' ') return false;
  return colon + 1 == line.size() || line[colon + 1] == ' ';
}

bool isNumber(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return false;
  const char c = word[1];
  return (c >= '0' && c <= '9') || c == '.';
}

// The edit distance of two names, with a swap of neighbours as one edit.
size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// Every option name ("--diameter", "-q") of the command and the commands above it.
std::vector<std::string> optionNames(const CLI::App* command) {
  std::vector<std::string> names;
  for (const CLI::App* app = command; app != nullptr; app = app->get_parent())
    for (const CLI::Option* opt : app->get_options()) {
      for (const std::string& n : opt->get_lnames()) names.push_back("--" + n);
      for (const std::string& n : opt->get_snames()) names.push_back("-" + n);
    }
  return names;
}

std::string suggestion(const std::string& typed, const std::vector<std::string>& names) {
  std::string best;
  size_t bestDistance = std::string::npos;
  std::vector<std::string> prefixed;
  for (const std::string& n : names) {
    if (n.size() > typed.size() && n.compare(0, typed.size(), typed) == 0 && typed.size() > 2) prefixed.push_back(n);
    const size_t d = distance(typed, n);
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  if (typed.size() <= 2) return "";  // a letter of its own: no near name worth naming
  if (prefixed.size() == 1) return prefixed.front();
  if (bestDistance <= std::max<size_t>(2, typed.size() / 3)) return best;
  return "";
}

}  // namespace

void useProgramHelp(CLI::App& app) {
  app.formatter(std::make_shared<ProgramHelp>());
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
    // A subcommand's help is its own: not the program's footer, which it got when it was added.
    if (sub->get_footer() == app.get_footer()) sub->footer("");
    useProgramHelp(*sub);
  }
}

std::string wrapText(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  std::string carry;  // the end of a broken line, which the next line of its paragraph joins
  size_t carryIndent = 0;
  bool joinable = false;  // a paragraph's line, or a term's explanation; not one line of a list
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if (!carry.empty()) {
      if (joinable && !blank && indentOf(line) == carryIndent && !startsPart(line)) {
        line = carry + " " + line.substr(carryIndent);
      } else {
        out += carry + "\n";
      }
      carry.clear();
    }
    if (line.size() <= width) {
      out += line;
    } else {
      carryIndent = hangingIndent(line);
      joinable = carryIndent == 0 || carryIndent != indentOf(line);
      carry = breakLine(line, width, carryIndent, out);
      if (carry.empty())
        out.pop_back();  // the line ended in blanks: its last line is out already
      else if (i + 1 == lines.size())
        out += carry, carry.clear();
      else
        continue;
    }
    if (i + 1 < lines.size()) out += '\n';
  }
  return out;
}

std::string unknownOption(const CLI::App& app, const std::vector<std::string>& args) {
  const CLI::App* command = &app;
  for (const std::string& word : args) {
    if (word == "--") break;
    if (word.size() < 2 || word[0] != '-') {
      for (const CLI::App* sub : command->get_subcommands([](const CLI::App*) { return true; }))
        if (sub->check_name(word)) {
          command = sub;
          break;
        }
      continue;
    }
    if (isNumber(word)) continue;
    // "--db=X" names --db; "-qv" names -q first.
    const std::string name = word[1] == '-' ? word.substr(0, word.find('=')) : word.substr(0, 2);
    const std::vector<std::string> names = optionNames(command);
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    const std::string near = suggestion(name, names);
    return "unknown option " + name + (near.empty() ? "" : "; did you mean " + near + "?");
  }
  return "";
}

std::string usageMessage(const std::string& program, const std::string& message) {
  return program + ": " + message + "\nRun with --help for the options.\n";
}

std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  useProgramHelp(app);
  const std::string program = app.get_name();
  // Help and version go first, as the parser gives them, however wrong the rest of the line.
  const bool helpOrVersion =
      std::any_of(args.begin(), std::find(args.begin(), args.end(), "--"),
                  [](const std::string& w) { return w == "-h" || w == "--help" || w == "--version"; });
  if (!helpOrVersion)
    if (const std::string unknown = unknownOption(app, args); !unknown.empty()) {
      err << usageMessage(program, unknown);
      return 2;
    }
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    err << usageMessage(program, e.what());
    return 2;
  }
  return std::nullopt;
}

void endIfReaderGone(int error) {
  if (error != EPIPE) return;
  std::signal(SIGPIPE, SIG_DFL);
  std::raise(SIGPIPE);
  _exit(128 + SIGPIPE);  // SIGPIPE blocked: the status a shell would see
}

}  // namespace rs::cli
