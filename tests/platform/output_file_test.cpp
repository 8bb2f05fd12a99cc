// Outputs are whole or not there: the temporary file beside the target, renamed only when complete; nothing
// but a regular file is ever replaced, and a failed or abandoned output leaves the target as it was.
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/toml_nesting.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace rs {
namespace {

using test::FileSizeLimit;
using test::ScratchFolder;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(OutputFile, ReplacesTheTargetOnlyWhenCommitted) {
  ScratchFolder folder("rocksim-output");
  const std::string target = folder.file("out.pdf");
  put(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    OutputFile out(target);
    out.write(std::string(100000, 'x'));
    out.stream() << "tail";
    EXPECT_EQ(contents(target), "old");  // nothing shows at the name before the commit
    EXPECT_EQ(folder.names().size(), 2u);
    out.commit();
  }
  EXPECT_EQ(contents(target), std::string(100000, 'x') + "tail");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permission bits
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.pdf"});
}

TEST(OutputFile, FailedOrAbandonedLeavesTheTargetAndNoTemporary) {
  struct Case {
    const char* name;
    std::function<void(OutputFile&)> use;
  };
  const Case cases[] = {
      {"abandoned", [](OutputFile& out) { out.write(std::string(5000, 'y')); }},
      {"full disk on commit",
       [](OutputFile& out) {
         FileSizeLimit full(1000);
         EXPECT_FALSE(out.write(std::string(70000, 'y')));
         EXPECT_NE(out.error(), 0);
         EXPECT_THROW(out.commit(), FileError);
       }},
      {"full disk in the buffer",
       [](OutputFile& out) {
         FileSizeLimit full(10);
         out.write(std::string(20, 'y'));
         try {
           out.commit();
           ADD_FAILURE() << "committed on a full disk";
         } catch (const FileError& e) {
           EXPECT_EQ(e.errnum(), EFBIG);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder("rocksim-output");
    const std::string target = folder.file("report.pdf");
    put(target, "the previous report");
    {
      OutputFile out(target);
      c.use(out);
    }
    EXPECT_EQ(contents(target), "the previous report");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"report.pdf"});
  }
}

TEST(OutputFile, NeverTakesThePlaceOfWhatIsNotARegularFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    bool needsRoot;
  };
  const Case cases[] = {
      {"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, false},
      {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false},
      {"link to a folder", [](const std::string& p) { ::symlink(".", p.c_str()); }, false},
      {"null device", [](const std::string& p) { ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) continue;
    ScratchFolder folder("rocksim-output");
    const std::string target = folder.file("target");
    c.make(target);
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);
    try {
      OutputFile out(target);
      out.write("bytes");
      out.commit();
      ADD_FAILURE() << "replaced";
    } catch (const FileError& e) {
      EXPECT_EQ(e.errnum(), 0);
    }
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"target"});
  }
}

TEST(OutputFile, RemovesOnlyTheRegularTemporariesOfEndedWrites) {
  ScratchFolder folder("rocksim-output");
  const std::string target = folder.file("out.csv");
  put(folder.file(".out.csv.999999999.abcdef"), "left by a killed write");  // no such process
  ::mkdir(folder.file(".out.csv.999999998.abcdef").c_str(), 0700);          // a folder of that form stays
  put(folder.file(".out.csv.1.abcdef"), "process 1 is alive");
  OutputFile out(target);
  out.write("new");
  out.commit();
  EXPECT_EQ(folder.names(), (std::vector<std::string>{".out.csv.1.abcdef", ".out.csv.999999998.abcdef", "out.csv"}));
}

TEST(SameFile, FollowsLinks) {
  ScratchFolder folder("rocksim-output");
  put(folder.file("a"), "x");
  put(folder.file("b"), "x");
  ::link(folder.file("a").c_str(), folder.file("hard").c_str());
  ::symlink("a", folder.file("soft").c_str());
  EXPECT_TRUE(sameFile(folder.file("a"), folder.file("a")));
  EXPECT_TRUE(sameFile(folder.file("a"), folder.file("hard")));
  EXPECT_TRUE(sameFile(folder.file("soft"), folder.file("a")));
  EXPECT_FALSE(sameFile(folder.file("a"), folder.file("b")));
  EXPECT_FALSE(sameFile(folder.file("a"), folder.file("missing")));
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFileAtOnce) {
  ScratchFolder folder("rocksim-output");
  ::mkfifo(folder.file("fifo").c_str(), 0600);  // no writer: a blocking open would wait for ever
  for (const std::string& name : {folder.file("fifo"), std::string("/dev/zero"), folder.path().string()}) {
    SCOPED_TRACE(name);
    try {
      readRegularFile(name);
      ADD_FAILURE() << "read";
    } catch (const FileError& e) {
      EXPECT_EQ(e.errnum(), 0);
    }
  }
  try {
    readRegularFile(folder.file("missing"));
    ADD_FAILURE() << "read";
  } catch (const FileError& e) {
    EXPECT_EQ(e.errnum(), ENOENT);
  }
}

TEST(TomlNesting, CountsBracketsBracesAndDottedKeysOutsideStrings) {
  struct Case {
    std::string text;
    int depth;
  };
  const Case cases[] = {
      {"title = \"a.b.c.d\"\n", 0},
      {"x = 1.5\ny = [1.5, 2.5, 3.5]\n", 2},
      {"a.b.c = 1\n", 2},
      {"[[rock]]\nshape = 'a.b.c.d.e'\n", 2},
      {"x = [[1], [2, [3]]]\n", 3},
      {"p = { q.r = { s = 1 } }\n", 3},
      {"# a.b.c.d.e.f.g [[[[[[\nx = 1\n", 0},
      {"s = \"\"\"\n[[[[ \\\"\"\" ]]]]\n\"\"\"\n", 0},
      {"a" + std::string(40000, '.') + " = 1\n", 40000},
      {"x = " + std::string(300, '[') + std::string(300, ']'), 300},
      {"x = \"unclosed [[[[\n[[y]]\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(tomlNestingDepth(c.text), c.depth);
  }
}

}  // namespace
}  // namespace rs
