// rocksim_batch: the simulation without screens, for scripted cases. `rocksim_batch --help` says how.
#include <csignal>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_runner.h"
#include "platform/output_buffer.h"

int main(int argc, char** argv) {
  // A reader that goes away is a failed write, reported as one, not a silent end by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  rs::FileDescriptorBuffer stdoutBuffer(1);
  std::ostream out(&stdoutBuffer);

  const rs::batch::ParsedCommandLine parsed =
      rs::batch::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    out << parsed.out;
    std::cerr << parsed.err;
    out.flush();
    if (!out.good()) {
      std::cerr << "rocksim_batch: cannot write to standard output\n";
      return 1;
    }
    return parsed.exitStatus;
  }
  return rs::batch::runBatch(*parsed.options, out, std::cerr);
}
