#include "view/view_server.h"

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/interrupts.h"
#include "view/view_api.h"

extern char** environ;

namespace rs::view {

namespace {

// The browser of the desktop, when there is one: xdg-open on PATH and a display to show it on.
bool openBrowser(const std::string& url, std::ostream& err) {
  const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!display) {
    err << "rocksim_study: no desktop to open a browser on; open " << url << " yourself\n";
    return false;
  }
  pid_t pid = 0;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    err << "rocksim_study: cannot start xdg-open; open " << url << " yourself\n";
    return false;
  }
  // xdg-open hands the page to the browser and ends; it is waited for so that no zombie stays.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

std::string urlOf(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace

CommandRunner defineView(CLI::App& view) {
  auto command = std::make_shared<ViewCommand>();
  view.add_option("DB", command->databases, "the study databases to serve (read only)")->required();
  view.add_option("--port", command->port, "the port to listen on (default: a free one)")->check(CLI::Range(0, 65535));
  view.add_option("--bind", command->bind, "the address to listen on (default 127.0.0.1, this machine only)");
  view.add_flag("--open", command->open, "open the page in the desktop's browser");
  view.footer(
      "The page reads the databases only; only those named here are served. While `rocksim_study run` is\n"
      "still writing one, the page shows its progress and reads it again as runs land. Ctrl+C ends.");
  return [command](const CommandContext& ctx) { return serveStudies(*command, ctx.out, ctx.err, catchInterrupts()); };
}

bool isLoopback(const std::string& address) {
  if (address == "localhost" || address == "::1") return true;
  in_addr a{};
  if (inet_pton(AF_INET, address.c_str(), &a) == 1) return (ntohl(a.s_addr) >> 24) == 127;
  return false;
}

int serveStudies(const ViewCommand& command, std::ostream& out, std::ostream& err, const std::atomic<bool>& stop) {
  if (command.databases.empty()) {
    err << "rocksim_study: view needs at least one study database\n";
    return 2;
  }
  for (const auto& db : command.databases) {
    try {
      // Each database is looked at once now, so that a wrong name is a usage error, not a page of errors.
      checkStudyDatabase(db);
    } catch (const std::exception& e) {
      err << "rocksim_study: " << e.what() << '\n';
      return 2;
    }
  }
  if (command.port < 0 || command.port > 65535) {
    err << "rocksim_study: --port must be 0..65535\n";
    return 2;
  }
  ViewApi api(command.databases);
  httplib::Server server;
  // Requests are small: a request line and headers. Bodies are refused.
  server.set_payload_max_length(64 * 1024);
  server.set_read_timeout(std::chrono::seconds(10));
  server.set_pre_routing_handler([&api](const httplib::Request& req, httplib::Response& res) {
    const Answer a = api.answer(req.method, req.target);
    res.status = a.status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (!a.downloadName.empty())
      res.set_header("Content-Disposition", "attachment; filename=\"" + a.downloadName + "\"");
    res.set_content(a.body, a.contentType.c_str());
    return httplib::Server::HandlerResponse::Handled;
  });
  int port = command.port;
  if (port == 0) {
    port = server.bind_to_any_port(command.bind);
    if (port < 0) {
      err << "rocksim_study: cannot listen on " << command.bind << '\n';
      return 1;
    }
  } else if (!server.bind_to_port(command.bind, port)) {
    err << "rocksim_study: cannot listen on " << command.bind << " port " << port << '\n';
    return 1;
  }
  if (!isLoopback(command.bind))
    err << "rocksim_study: warning: listening on " << command.bind
        << ", reachable from other machines; anyone who reaches it can read these studies\n";
  const std::string url = urlOf(command.bind, port);
  out << "rocksim_study: serving " << command.databases.size()
      << (command.databases.size() == 1 ? " study" : " studies") << " at " << url << " (Ctrl+C ends)" << std::endl;
  if (command.open) openBrowser(url, err);
  std::atomic<bool> ended{false};
  std::thread watcher([&] {
    while (!stop.load() && !ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
  });
  server.listen_after_bind();
  ended.store(true);
  watcher.join();
  if (stop.load()) return 0;
  err << "rocksim_study: the server stopped listening\n";
  return 1;
}

}  // namespace rs::view
