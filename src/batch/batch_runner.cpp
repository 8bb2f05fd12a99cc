#include "batch/batch_runner.h"

#include <cstring>
#include <new>
#include <optional>

#include "batch/batch_json.h"
#include "batch/batch_setup.h"
#include "batch/batch_text.h"
#include "engine/run.h"
#include "platform/command_line.h"
#include "platform/errors.h"
#include "platform/output_buffer.h"
#include "platform/version.h"

namespace rs::batch {

namespace {

// Errors of the file system and of reading a file: the message names the slope file.
bool isFileError(int code) {
  switch (code) {
    case err::FileNotFound:
    case err::DeviceIoError:
    case err::InputPastEnd:
    case err::BadFileName:
    case err::PermissionDenied:
    case err::DiskNotReady:
    case err::DiskMediaError:
    case err::PathFileAccess:
    case err::PathNotFound: return true;
    default: return false;
  }
}

// The two forms of the results, written piece by piece.
class ResultsWriter {
 public:
  virtual ~ResultsWriter() = default;
  virtual void setUpDone(const Simulation& sim) = 0;
  virtual void runDone(const Simulation& sim, long long k) = 0;
  // The end of the results: after every run, or after the error `code` (with the file it concerns, if any).
  virtual void finish(std::optional<int> code, const std::string& errorFile) = 0;
};

class TextWriter final : public ResultsWriter {
 public:
  TextWriter(std::ostream& out, const std::string& fileName) : out_(out), fileName_(fileName) {}
  void setUpDone(const Simulation& sim) override { writeHeading(out_, sim, fileName_); }
  void runDone(const Simulation& sim, long long k) override { writeRun(out_, sim, k); }
  void finish(std::optional<int>, const std::string&) override {}

 private:
  std::ostream& out_;
  const std::string& fileName_;
};

// The document opened once the set-up is done, each run appended as it finishes, closed with the error.
class JsonWriter final : public ResultsWriter {
 public:
  JsonWriter(std::ostream& out, const std::string& fileName, long long seed)
      : j_(out), fileName_(fileName), seed_(seed) {}
  void setUpDone(const Simulation& sim) override {
    open();
    j_.key("slope");
    writeSlope(j_, sim);
    j_.key("rock");
    writeRock(j_, sim);
    j_.key("settings");
    writeSettings(j_, sim);
    j_.key("runs").beginArray();
    j_.flush();
    setUp_ = true;
  }
  void runDone(const Simulation& sim, long long) override {
    writeRunResults(j_, sim);
    j_.flush();
  }
  void finish(std::optional<int> code, const std::string& errorFile) override {
    if (!setUp_) {
      // The set-up failed: no slope, rock or settings.
      open();
      j_.key("slope").null().key("rock").null().key("settings").null().key("runs").beginArray();
    }
    j_.endArray().key("error");
    if (code)
      writeError(j_, *code, errorFile);
    else
      j_.null();
    j_.endObject().raw("\n");
    j_.flush();
  }

 private:
  // The document's start: what the runs were made from, known before the set-up.
  void open() {
    j_.beginObject();
    j_.key("slopeFile").text(fileName_);
    j_.key("version").text(rs::versionText());
    j_.key("seed").integer(seed_);
  }

  JsonStream j_;
  const std::string& fileName_;
  long long seed_;
  bool setUp_ = false;
};

// The generator's starting state for a --seed: the seed taken modulo 2^24.
long long startState(long long seed) {
  const long long m = RandomGenerator::modulus;
  return ((seed % m) + m) % m;
}

// The cause of a failed write, when the stream says it.
std::string writeFailure(const std::ostream& out) {
  if (const auto* fd = dynamic_cast<const FileDescriptorBuffer*>(out.rdbuf()); fd != nullptr && fd->error() != 0)
    return std::strerror(fd->error());
  return "write failed";
}

}  // namespace

int runBatch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  TextWriter text(out, options.slopeFile);
  JsonWriter json(out, options.slopeFile, startState(options.seed));
  ResultsWriter& writer = options.json ? static_cast<ResultsWriter&>(json) : text;

  std::optional<int> code;
  std::string errorFile;
  bool setUp = false;
  try {
    Simulation sim;
    setUpSimulation(options, sim);
    setUp = true;
    if (const auto warning = startZoneWarning(sim); warning && !options.quiet)
      err << "rocksim_batch: warning: " << *warning << "\n";
    writer.setUpDone(sim);
    RandomGenerator random(static_cast<uint32_t>(startState(options.seed)));
    for (long long k = 1; k <= options.runs && out.good(); ++k) {
      clearRunStores(sim);
      runSimulation(sim, random);
      writer.runDone(sim, k);
    }
  } catch (const RunError& e) {
    code = e.code();
    if (!setUp && isFileError(e.code())) errorFile = options.slopeFile;
  } catch (const std::bad_alloc&) {
    code = err::OutOfMemory;
  }
  if (code) {
    err << "rocksim_batch: error " << *code << ": " << errorMessage(*code);
    if (!errorFile.empty()) err << ": " << errorFile;
    err << "\n";
  }
  try {
    writer.finish(code, errorFile);
  } catch (const std::bad_alloc&) {
    // Nothing more can be built; what was written stands, the status says it is incomplete.
    err << "rocksim_batch: error " << err::OutOfMemory << ": " << errorMessage(err::OutOfMemory) << "\n";
    code = err::OutOfMemory;
  }
  out.flush();
  if (!out.good()) {
    if (const auto* fd = dynamic_cast<const FileDescriptorBuffer*>(out.rdbuf())) cli::endIfReaderGone(fd->error());
    err << "rocksim_batch: cannot write the results to standard output: " << writeFailure(out) << "\n";
    return 1;
  }
  return code ? 1 : 0;
}

}  // namespace rs::batch
