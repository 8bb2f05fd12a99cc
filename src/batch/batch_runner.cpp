#include "batch/batch_runner.h"

#include <cstring>
#include <new>
#include <optional>

#include "batch/batch_json.h"
#include "batch/batch_setup.h"
#include "batch/batch_text.h"
#include "engine/run.h"
#include "platform/errors.h"
#include "platform/output_buffer.h"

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
  JsonWriter(std::ostream& out, const std::string& fileName) : out_(out), fileName_(fileName) {}
  void setUpDone(const Simulation& sim) override {
    out_ << "{\"slopeFile\":" << Json(fileName_).dump() << ",\"slope\":" << slopeJson(sim).dump()
         << ",\"rock\":" << rockJson(sim).dump() << ",\"settings\":" << settingsJson(sim).dump() << ",\"runs\":[";
    open_ = true;
  }
  void runDone(const Simulation& sim, long long k) override {
    if (k > 1) out_ << ',';
    out_ << runJson(sim).dump();
  }
  void finish(std::optional<int> code, const std::string& errorFile) override {
    if (!open_) {
      // The set-up failed: no slope, rock or settings.
      out_ << "{\"slopeFile\":" << Json(fileName_).dump()
           << ",\"slope\":null,\"rock\":null,\"settings\":null,\"runs\":[";
    }
    out_ << "],\"error\":" << (code ? errorJson(*code, errorFile).dump() : std::string("null")) << "}\n";
  }

 private:
  std::ostream& out_;
  const std::string& fileName_;
  bool open_ = false;
};

RandomGenerator generatorFor(long long seed) {
  const long long m = RandomGenerator::modulus;
  return RandomGenerator(static_cast<uint32_t>(((seed % m) + m) % m));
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
  JsonWriter json(out, options.slopeFile);
  ResultsWriter& writer = options.json ? static_cast<ResultsWriter&>(json) : text;

  std::optional<int> code;
  std::string errorFile;
  bool setUp = false;
  try {
    Simulation sim;
    setUpSimulation(options, sim);
    setUp = true;
    if (const auto warning = startZoneWarning(sim)) err << "rocksim_batch: warning: " << *warning << "\n";
    writer.setUpDone(sim);
    RandomGenerator random = generatorFor(options.seed);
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
    err << "error " << *code << ": " << errorMessage(*code);
    if (!errorFile.empty()) err << ": " << errorFile;
    err << "\n";
  }
  try {
    writer.finish(code, errorFile);
  } catch (const std::bad_alloc&) {
    // Nothing more can be built; what was written stands, the status says it is incomplete.
    err << "error " << err::OutOfMemory << ": " << errorMessage(err::OutOfMemory) << "\n";
    code = err::OutOfMemory;
  }
  out.flush();
  if (!out.good()) {
    err << "rocksim_batch: cannot write the results to standard output: " << writeFailure(out) << "\n";
    return 1;
  }
  return code ? 1 : 0;
}

}  // namespace rs::batch
