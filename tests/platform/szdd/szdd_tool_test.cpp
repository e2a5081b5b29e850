// The szdd tool as the build and a user run it: results, messages, exit codes, and no output left on failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "bytes.h"
#include "support.h"
#include "szdd.h"

namespace {

// Runs the built szdd program as a child process and compares its exit code, its messages and the
// files it writes with what a user should see. szddTool does the running for nearly all tests and
// hands back a Run, which holds the exit code and standard error but not standard output. The
// SzddTool fixture supplies a temporary directory for outputs, while damaged and plain inputs come
// from the source tree through fixture(). Failure cases go through expectOneLineMessage, then
// check what is left on disk.
struct Run {
  int exitCode;
  QByteArray err;
};

// Returns -1 for a timeout, a failed start or a crash, so none of these can pass for exit code 0
// or 2. The text "did not finish" also lacks the "szdd: " prefix, so expectOneLineMessage rejects
// it.
Run szddTool(const QStringList& args) {
  QProcess p;
  p.start(SZDD_TOOL, args);
  if (!p.waitForFinished(60000)) return {-1, "did not finish"};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

QString fixture(const char* name) {
  return QStringLiteral(TOCSIN_SOURCE_DIR "/tests/data/") + name;
}

// One line on stderr, naming the tool.
void expectOneLineMessage(const Run& r) {
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.startsWith("szdd: ")) << r.err.constData();
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
}

// googletest builds a new fixture object for each test, so every test gets its own directory,
// removed with its contents when the object is destroyed.
class SzddTool : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) const { return dir.filePath(name); }
};

}  // namespace

TEST_F(SzddTool, CompressStoresTheNamesLastCharacterAndExpandsBack) {
  const QByteArray program = support::ReadFile(SZDD_TOOL).left(256 * 1024);  // part of a real executable
  ASSERT_FALSE(program.isEmpty());
  ASSERT_TRUE(support::WriteFile(path("Tocsin.exe"), program));
  // The second case names Tocsin.hlp while the input is still Tocsin.exe, so the 'p' can only come
  // from the option. Without --name the stored character is 0.
  const std::pair<QStringList, char> cases[] = {
      {{"--name", "Tocsin.exe"}, 'e'}, {{"--name=Tocsin.hlp"}, 'p'}, {{}, 0}};
  for (const auto& [option, want] : cases) {
    SCOPED_TRACE(option.join(' ').toStdString());
    // Each round must make both files itself; leftovers from the round before could hide a run
    // that wrote nothing.
    QFile::remove(path("Tocsin.ex_"));
    QFile::remove(path("back.exe"));
    auto r = szddTool(QStringList{"compress"} + option + QStringList{path("Tocsin.exe"), path("Tocsin.ex_")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray packed = support::ReadFile(path("Tocsin.ex_"));
    // Stops here on a short file, because packed[9] below must lie inside the array.
    ASSERT_GE(packed.size(), szdd::kHeaderSize);
    // The literal is split because a hex escape takes in every hex digit that follows: \x33A would
    // be read as one escape.
    EXPECT_EQ(packed.left(9), QByteArray("SZDD\x88\xF0\x27\x33"
                                         "A",
                                         9));
    EXPECT_EQ(packed[9], want);
    EXPECT_LT(packed.size(), program.size());
    r = szddTool({"expand", path("Tocsin.ex_"), path("back.exe")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Compared inside EXPECT_TRUE so that a failure does not print up to 256 KiB of binary data.
    EXPECT_TRUE(support::ReadFile(path("back.exe")) == program);
  }
}

TEST_F(SzddTool, ExpandCopiesAPlainFileAndSucceeds) {
  auto r = szddTool({"expand", fixture("szdd-original.txt"), path("File_id.diz")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(support::ReadFile(path("File_id.diz")), support::ReadFile(fixture("szdd-original.txt")));
}

TEST_F(SzddTool, BadInputFailsWithOneLineAndLeavesNoOutput) {
  // All cases share the output name "out". Each must leave it absent, so the next one starts
  // without it.
  const std::pair<const char*, QStringList> cases[] = {
      {"stream cut short", {"expand", fixture("szdd-stream-cut-short.bin"), path("out")}},
      {"header cut short", {"expand", fixture("szdd-header-cut-short.bin"), path("out")}},
      {"length that lies", {"expand", fixture("szdd-length-too-long.bin"), path("out")}},
      {"length above 2 GiB", {"expand", fixture("szdd-length-above-2gib.bin"), path("out")}},
      {"missing input to expand", {"expand", path("missing"), path("out")}},
      {"missing input to compress", {"compress", path("missing"), path("out")}},
      {"input is a directory", {"compress", dir.path(), path("out")}},
  };
  for (const auto& [name, args] : cases) {
    SCOPED_TRACE(name);
    auto r = szddTool(args);
    expectOneLineMessage(r);
    EXPECT_FALSE(QFile::exists(path("out")));
  }
  // Nothing else, no temporary file either, was left in the directory.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The output exists beforehand here, so a failed run must neither truncate nor delete it.
TEST_F(SzddTool, AFailedExpandKeepsAnExistingOutputAsItWas) {
  ASSERT_TRUE(support::WriteFile(path("Tocsin.exe"), "the old program"));
  auto r = szddTool({"expand", fixture("szdd-stream-cut-short.bin"), path("Tocsin.exe")});
  expectOneLineMessage(r);
  EXPECT_EQ(support::ReadFile(path("Tocsin.exe")), "the old program");
}

TEST_F(SzddTool, AnOutputThatCannotBeWrittenFails) {
  expectOneLineMessage(szddTool({"compress", fixture("szdd-original.txt"), path("no/such/dir/out")}));
  // The missing parent directories must not be created on the way to the failure.
  EXPECT_FALSE(QFile::exists(path("no")));
}

// A pipe or device is written in place: renaming a temporary file over it would replace it with a plain file.
TEST_F(SzddTool, APipeIsWrittenInPlace) {
  const QString fifo = path("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QProcess reader;
  reader.setStandardOutputFile(path("received"));
  // The reader starts first because opening a FIFO for writing normally blocks until some process
  // opens it for reading. cat ends when the tool closes its end.
  reader.start("cat", {fifo});
  ASSERT_TRUE(reader.waitForStarted());
  auto r = szddTool({"expand", fixture("szdd-original.txt"), fifo});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_FALSE(QFileInfo(fifo).isFile());
  // If the tool never opened the pipe, cat would wait forever; it is killed after 10 seconds, and
  // the second wait collects it.
  if (!reader.waitForFinished(10000)) reader.kill();
  reader.waitForFinished();
  EXPECT_EQ(support::ReadFile(path("received")), support::ReadFile(fixture("szdd-original.txt")));
}

// A wrong command line: getopt_long's words, or the same style for the operands, then the Try line; exit 2.
TEST_F(SzddTool, WrongCommandLinesSayWhatIsWrongAndExitWith2) {
  const std::pair<QStringList, const char*> cases[] = {
      {{}, "szdd: missing operand"},
      {{"expand", "one"}, "szdd: missing operand after 'one'"},
      {{"compress", "--name"}, "szdd: option '--name' requires an argument"},
      {{"compress", "-n"}, "szdd: option requires an argument -- 'n'"},
      {{"--bogus", "expand", "a", "b"}, "szdd: unrecognized option '--bogus'"},
      {{"-x", "expand", "a", "b"}, "szdd: invalid option -- 'x'"},
      {{"--help=x"}, "szdd: option '--help' doesn't allow an argument"},
      {{"unpack", "a", "b"}, "szdd: unknown command 'unpack'"},
      {{"compress", "a", "b", "c"}, "szdd: extra operand 'c'"},
      {{"expand", "--name=x", "a", "b"}, "szdd: option '--name' is for compress only"},
  };
  for (const auto& [args, first] : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const auto r = szddTool(args);
    EXPECT_EQ(r.exitCode, 2);
    // Compares the whole of standard error, so an additional line fails the test too.
    EXPECT_EQ(r.err, QByteArray(first) + "\nTry 'szdd --help' for more information.\n");
  }
  // The operands are relative names, and the child shares this process's working directory, so an
  // output "b" would appear here.
  EXPECT_FALSE(QFile::exists("b"));
}

// --help acts where it stands, on standard output; options may stand anywhere, a prefix names a long option.
TEST_F(SzddTool, HelpAndOptionsAnywhere) {
  // Started directly because szddTool drops standard output, where the help goes. --bogus comes
  // after --help and must not be read.
  QProcess p;
  p.start(SZDD_TOOL, {"expand", "--help", "--bogus"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray help = p.readAllStandardOutput();
  EXPECT_TRUE(help.startsWith("Usage: szdd compress [--name NAME] IN OUT\n")) << help.constData();
  for (const char* option : {"-n, --name NAME", "-h, --help", "--version"})
    EXPECT_TRUE(help.contains(option)) << option;

  ASSERT_TRUE(support::WriteFile(path("in.txt"), "Tocsin"));
  // --na stands between the two operands and is short for --name, so 'p' from x.hlp must end up at
  // offset 9.
  auto r = szddTool({"compress", path("in.txt"), "--na", "x.hlp", path("out.hl_")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(support::ReadFile(path("out.hl_"))[9], 'p');
}
