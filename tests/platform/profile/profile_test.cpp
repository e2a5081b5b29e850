#include "profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "profile_oracle.h"
#include "support.h"

namespace {

QStringList entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every reading rule in one file; the CRLF copy must read the same.
const char* const kReadFixture =
    "; leading comment\n"
    "orphan=before any section\n"
    "[Tocsin]\n"
    "Server Address =  192.0.2.10  \n"
    "  server name=Main file server\n"
    "\tFrequency\t=\t30\n"
    "frequency=99\n"
    "; Screen Location=2\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Half=\"x\n"
    "Empty=\n"
    "NoEquals\n"
    "=no key\n"
    "Trailing=a ; not a comment\n"
    "[other]\n"
    "Frequency=77\n"
    "[TOCSIN]\n"
    "Screen Location=3\n"
    "[  Spaced Section  ] trailing text\n"
    "Key=v\n";

struct ReadCase {
  const char* section;
  const char* key;
  const char* want;  // nullptr: the default
};

const ReadCase kReadCases[] = {
    {"Tocsin", "Server Address", "192.0.2.10"},     // blanks around name and value trimmed
    {"tocsin", "SERVER NAME", "Main file server"},  // case-insensitive section and key
    {"Tocsin", "Frequency", "30"},                  // tabs trimmed; the first duplicate wins
    {"Tocsin", "Screen Location", nullptr},         // commented out; the later [TOCSIN] does not count
    {"Tocsin", "Quoted", "  spaced  "},             // matching quotes removed, blanks inside kept
    {"Tocsin", "Single", "x"},
    {"Tocsin", "Half", "\"x"},  // an unmatched quote stays
    {"Tocsin", "Empty", ""},    // present and empty is not missing
    {"Tocsin", "NoEquals", nullptr},
    {"Tocsin", "", nullptr},
    {"Tocsin", "Trailing", "a ; not a comment"},
    {"Tocsin", "orphan", nullptr},  // keys before the first section belong to none
    {"other", "Frequency", "77"},
    {"Spaced Section", "key", "v"},
    {" Tocsin ", " Server Address ", "192.0.2.10"},  // requested names are trimmed too
    {"Missing", "Key", nullptr},
};

TEST(ProfileRead, WindowsRulesOnLfAndCrlfFiles) {
  QTemporaryDir dir;
  const QString lf = dir.filePath("lf.ini"), crlf = dir.filePath("crlf.ini");
  ASSERT_TRUE(support::WriteFile(lf, kReadFixture));
  ASSERT_TRUE(support::WriteFile(crlf, QByteArray(kReadFixture).replace("\n", "\r\n")));
  for (const QString& file : {lf, crlf}) {
    for (const auto& c : kReadCases) {
      const QString got = profile::ReadProfileString(file, c.section, c.key, "<default>");
      EXPECT_EQ(got, c.want ? QString::fromUtf8(c.want) : QString("<default>"))
          << file.toStdString() << " [" << c.section << "] " << c.key;
    }
  }
}

TEST(ProfileRead, EachValueDecodedOnItsOwn) {
  QTemporaryDir dir;
  const QString file = dir.filePath("mixed.ini");
  // A byte order mark, a value in Windows-1252 beside values in UTF-8, and a key name in Windows-1252.
  support::WriteFile(file,
                     "\xEF\xBB\xBF[Tocsin]\n"
                     "Old=\xBDNO ADDRESS\xBD\n"
                     "New=\xC2\xBDNO ADDRESS\xC2\xBD\n"
                     "Caf\xE9=\xE2\x82\xAC 5\n");
  EXPECT_EQ(profile::ReadProfileString(file, "Tocsin", "Old", ""), QStringLiteral("\u00BDNO ADDRESS\u00BD"));
  EXPECT_EQ(profile::ReadProfileString(file, "Tocsin", "New", ""), QStringLiteral("\u00BDNO ADDRESS\u00BD"));
  EXPECT_EQ(profile::ReadProfileString(file, "tocsin", QStringLiteral("CAF\u00C9"), ""),
            QStringLiteral("\u20AC 5"));
}

// Only the file's first bytes can be a byte order mark; a name or value that begins with U+FEFF keeps it.
TEST(ProfileRead, ByteOrderMarkOnlyAtTheStartOfTheFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath("bom.ini");
  ASSERT_TRUE(support::WriteFile(file, "\xEF\xBB\xBF[S]\nV=\xEF\xBB\xBFServer\n\xEF\xBB\xBFK=1\n"));
  EXPECT_EQ(profile::ReadProfileString(file, "S", "V", "<default>"), QStringLiteral("\uFEFFServer"));
  EXPECT_EQ(profile::ReadProfileString(file, "S", QStringLiteral("\uFEFFK"), "<default>"), "1");
  EXPECT_EQ(profile::ReadProfileString(file, "S", "K", "<default>"), "<default>");
  // A key that begins with U+FEFF is replaced where it stands, not added again at each write.
  ASSERT_TRUE(profile::WriteProfileString(file, "S", QStringLiteral("\uFEFFK"), "2"));
  ASSERT_TRUE(profile::WriteProfileString(file, "S", QStringLiteral("\uFEFFK"), "3"));
  EXPECT_EQ(support::ReadFile(file), QByteArray("\xEF\xBB\xBF[S]\nV=\xEF\xBB\xBFServer\n\xEF\xBB\xBFK=3\n"));
}

// The one-pass reader of several keys keeps every reading rule: it finds what the one-key reader finds.
TEST(ProfileRead, SeveralKeysInOnePassFindWhatEachKeyFinds) {
  QTemporaryDir dir;
  const QString lf = dir.filePath("lf.ini"), crlf = dir.filePath("crlf.ini");
  ASSERT_TRUE(support::WriteFile(lf, kReadFixture));
  ASSERT_TRUE(support::WriteFile(crlf, QByteArray(kReadFixture).replace("\n", "\r\n")));
  for (const QString& file : {lf, crlf}) {
    for (const char* section : {"Tocsin", "tocsin", " Tocsin ", "other", "Spaced Section", "Missing"}) {
      QStringList keys;
      for (const auto& c : kReadCases) keys << c.key;
      const auto all = profile::ReadProfileValues(file, section, keys);
      ASSERT_EQ(all.size(), size_t(keys.size()));
      for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString one = profile::ReadProfileString(file, section, keys[i], "<default>");
        EXPECT_EQ(all[size_t(i)] ? QString::fromUtf8(*all[size_t(i)]) : QString("<default>"), one)
            << file.toStdString() << " [" << section << "] " << keys[i].toStdString();
      }
    }
  }
  EXPECT_EQ(profile::ReadProfileValues(dir.filePath("none.ini"), "Tocsin", {"A", "B"}),
            (std::vector<std::optional<QByteArray>>(2)));
}

// The one-pass reader skips long runs of lines that cannot hold a key: every line that can, wherever it falls
// in the text (on either side of any 32-byte boundary), is still found, with the reading rules kept.
TEST(ProfileRead, SeveralKeysInOnePassFindLinesAfterLongRunsOfOthers) {
  const QStringList keys{"Server Address", "frequency", QStringLiteral("\u212Aelvin"), "Screen Location"};
  // Lines that can match: a key in another case, one after blanks, one whose name begins with a non-ASCII
  // character (U+017F folds to s), a key whose wanted name begins with the Kelvin sign; a later duplicate
  // and a second section of the same name that must lose; the first line of the next section ends it.
  const QByteArrayView lines[] = {
      "SERVER ADDRESS=first",
      " \tFrequency = 15 ",
      "\xC5\xBF"
      "creen Location=2",
      "kelvin=k",
      "Server Address=second",
      "[tocsin]",
      "[Next]",
      "Frequency=99",
  };
  for (int shift = 0; shift < 40; ++shift) {
    QByteArray text = "[Tocsin]\n" + QByteArray(shift, 'x') + "\n";
    for (const QByteArrayView line : lines) {
      for (int i = 0; i < 300; ++i)
        text += "Note" + QByteArray::number(i) + "=noise " + QByteArray(i % 37, 'n') + "\n";
      text += line.toByteArray() + "\n";
    }
    const auto all = profile::FindAll(text, "Tocsin", keys);
    for (qsizetype i = 0; i < keys.size(); ++i)
      EXPECT_EQ(all[size_t(i)], profile::Find(text, "Tocsin", keys[i])) << "shift " << shift << " key " << i;
    EXPECT_EQ(all[0], QByteArray("first"));
    EXPECT_EQ(all[1], QByteArray("15"));
    EXPECT_EQ(all[3], QByteArray("2"));
  }
}

TEST(ProfileRead, MissingOrUnreadableNeverCreates) {
  QTemporaryDir dir;
  const QString file = dir.filePath("sub/none.ini");
  EXPECT_EQ(profile::ReadProfileString(file, "Tocsin", "Key", "d"), "d");
  EXPECT_EQ(profile::ReadProfileInt(file, "Tocsin", "Key", 42), 42);
  EXPECT_TRUE(entries(dir.path()).isEmpty());
  // A directory where the file should be reads as missing, and so does a named pipe, without blocking.
  ASSERT_TRUE(QDir().mkpath(dir.filePath("isdir.ini")));
  EXPECT_EQ(profile::ReadProfileString(dir.filePath("isdir.ini"), "Tocsin", "Key", "d"), "d");
  ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.ini")).constData(), 0600), 0);
  EXPECT_EQ(profile::ReadProfileString(dir.filePath("pipe.ini"), "Tocsin", "Key", "d"), "d");
  EXPECT_EQ(profile::ReadProfileInt(dir.filePath("pipe.ini"), "Tocsin", "Key", 42), 42);
}

TEST(ProfileInt, ParsesHexDecimalAndRejectsTheRest) {
  struct Case {
    const char* text;
    std::optional<qint32> want;
  };
  const Case cases[] = {
      {"60", 60},
      {"-3", -3},
      {"+7", 7},
      {"007", 7},
      {"0x3C", 60},
      {"0X3c", 60},
      {"0x0", 0},
      {"0xFFFFFFFF", -1},  // eight digits are the 32 bits they name
      {"0x80000000", INT32_MIN},
      {"0x7fffffff", INT32_MAX},
      {"0x000000001", std::nullopt},  // nine digits
      {"0x100000000", std::nullopt},
      {"0x", std::nullopt},
      {"0x1G", std::nullopt},
      {"-0x10", std::nullopt},
      {"x10", std::nullopt},
      {"2147483647", INT32_MAX},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"65546", 65546},
      {"12abc", std::nullopt},
      {"4 2", std::nullopt},
      {"1.5", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(profile::ParseInt(c.text), c.want) << '"' << c.text << '"';
}

TEST(ProfileInt, ReadsTrimmedValuesAndFallsBackToTheDefault) {
  QTemporaryDir dir;
  const QString file = dir.filePath("int.ini");
  ASSERT_TRUE(support::WriteFile(file, "[S]\nA= 0x3C \nB=abc\nC=\nD=\"12\"\n"));
  EXPECT_EQ(profile::ReadProfileInt(file, "S", "A", 1), 60);
  EXPECT_EQ(profile::ReadProfileInt(file, "S", "B", 1), 1);
  EXPECT_EQ(profile::ReadProfileInt(file, "S", "C", 1), 1);
  EXPECT_EQ(profile::ReadProfileInt(file, "S", "D", 1), 12);
  EXPECT_EQ(profile::ReadProfileInt(file, "S", "Missing", -9), -9);
}

struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

const WriteCase kWriteCases[] = {
    {"new file", nullptr, "Tocsin", "Key", "v", "[Tocsin]\nKey=v\n"},
    {"replaced in place, every other byte kept",
     "\xEF\xBB\xBF; keep me\r\n[Tocsin]\r\nServer Address = 10.0.0.1   \r\nServer Name=\xBDold\xBD\r\n\r\n"
     "[Other]\r\nFrequency=1\r\n",
     "tocsin", "SERVER ADDRESS", "192.0.2.10",
     "\xEF\xBB\xBF; keep me\r\n[Tocsin]\r\nServer Address = 192.0.2.10\r\nServer Name=\xBDold\xBD\r\n\r\n"
     "[Other]\r\nFrequency=1\r\n"},
    {"only the first duplicate replaced", "[S]\nK=1\nk=2\n", "S", "K", "3", "[S]\nK=3\nk=2\n"},
    {"empty value replaced", "[S]\nK=\nL=1", "S", "K", "x", "[S]\nK=x\nL=1"},
    {"appended at the end of its own section", "[Tocsin]\nA=1\n; note\n\n[Other]\nB=2\n", "Tocsin", "New",
     "v", "[Tocsin]\nA=1\n; note\nNew=v\n\n[Other]\nB=2\n"},
    {"appended with the file's line breaks", "[Tocsin]\r\nA=1\r\n[Other]\r\n", "Tocsin", "New", "v",
     "[Tocsin]\r\nA=1\r\nNew=v\r\n[Other]\r\n"},
    {"appended after a last line without a break", "[Tocsin]\nA=1", "Tocsin", "New", "v",
     "[Tocsin]\nA=1\nNew=v\n"},
    {"appended to an empty section", "[Tocsin]", "Tocsin", "New", "v", "[Tocsin]\nNew=v\n"},
    {"appended to the first of duplicate sections", "[S]\nA=1\n[T]\n[s]\nB=2\n", "S", "B", "3",
     "[S]\nA=1\nB=3\n[T]\n[s]\nB=2\n"},
    {"section added at the end", "[Other]\nB=2", "Tocsin", "Key", "v", "[Other]\nB=2\n\n[Tocsin]\nKey=v\n"},
    {"section added after a trailing blank line", "[Other]\r\nB=2\r\n\r\n", "Tocsin", "Key", "v",
     "[Other]\r\nB=2\r\n\r\n[Tocsin]\r\nKey=v\r\n"},
    {"a key before any section is not the section's", "K=1\n", "S", "K", "2", "K=1\n\n[S]\nK=2\n"},
    {"empty file", "", "Tocsin", "Key", "v", "[Tocsin]\nKey=v\n"},
    {"non-ASCII value stored as UTF-8", "[S]\nK=\xE9\n", "S", "K", "\xC3\xA9\xE2\x82\xAC",
     "[S]\nK=\xC3\xA9\xE2\x82\xAC\n"},
};

TEST(ProfileWrite, ReplacesInPlaceOrAppendsKeepingEveryOtherByte) {
  for (const auto& c : kWriteCases) {
    QTemporaryDir dir;
    const QString file = dir.filePath("w.ini");
    if (c.before) support::WriteFile(file, c.before);
    EXPECT_TRUE(profile::WriteProfileString(file, c.section, c.key, QString::fromUtf8(c.value))) << c.name;
    EXPECT_EQ(support::ReadFile(file), QByteArray(c.after)) << c.name;
    EXPECT_EQ(profile::ReadProfileString(file, c.section, c.key, "<default>"), QString::fromUtf8(c.value))
        << c.name;
    EXPECT_EQ(entries(dir.path()), QStringList{"w.ini"}) << c.name << ": a temporary file was left";
  }
}

TEST(ProfileWrite, OldAndNewValuesBothReadRightAfterAWrite) {
  QTemporaryDir dir;
  const QString file = dir.filePath("legacy.ini");
  ASSERT_TRUE(support::WriteFile(file, "[Tocsin]\nServer Name=Caf\xE9\nNote=\xBD\n"));
  ASSERT_TRUE(profile::WriteProfileString(file, "Tocsin", "Server Name", QStringLiteral("Caf\u00E9 \u20AC")));
  EXPECT_EQ(profile::ReadProfileString(file, "Tocsin", "Server Name", ""),
            QStringLiteral("Caf\u00E9 \u20AC"));
  EXPECT_EQ(profile::ReadProfileString(file, "Tocsin", "Note", ""), QStringLiteral("\u00BD"));
}

TEST(ProfileWrite, RefusedWritesLeaveTheOldFile) {
  QTemporaryDir dir;
  const QByteArray old = "[S]\nK=old\n";

  // A name or value that would break the line structure.
  const QString rw = dir.filePath("rw.ini");
  ASSERT_TRUE(support::WriteFile(rw, old));
  EXPECT_FALSE(profile::WriteProfileString(rw, "S", "K", "a\n[Injected]\nK=b"));
  EXPECT_FALSE(profile::WriteProfileString(rw, "S", "K", "a\rb"));
  EXPECT_FALSE(profile::WriteProfileString(rw, "S]x", "K", "v"));
  EXPECT_FALSE(profile::WriteProfileString(rw, "S", "K=1", "v"));
  EXPECT_FALSE(profile::WriteProfileString(rw, "S", "  ", "v"));
  EXPECT_FALSE(profile::WriteProfileString(rw, "S", ";K", "v"));
  EXPECT_EQ(support::ReadFile(rw), old);
  EXPECT_EQ(entries(dir.path()), QStringList{"rw.ini"});
}

// Several keys in one replacement: each applied as profile::WriteProfileString would, every other byte kept.
TEST(ProfileWrite, SeveralKeysInOneReplacement) {
  QTemporaryDir dir;
  const QString file = dir.filePath("many.ini");
  support::WriteFile(file, "; mine\r\n[Tocsin]\r\nFrequency=30\r\nExtra=keep\r\n[Other]\r\nA=1\r\n");
  const atomicfile::Result r = profile::WriteProfileStrings(
      file, "Tocsin", {{"Server Address", "192.0.2.10"}, {"Frequency", "45"}, {"New", ""}});
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(support::ReadFile(file), QByteArray("; mine\r\n[Tocsin]\r\nFrequency=45\r\nExtra=keep\r\n"
                                                "Server Address=192.0.2.10\r\nNew=\r\n[Other]\r\nA=1\r\n"));
  EXPECT_EQ(entries(dir.path()), QStringList{"many.ini"});
}

TEST(ProfileWrite, SeveralKeysRefusedBeforeAnyIsWritten) {
  QTemporaryDir dir;
  const QString file = dir.filePath("w.ini");
  const QByteArray old = "[S]\nA=1\nB=2\n";
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QString>> entries;
    std::string message;
  };
  const Case cases[] = {
      {"line break in the second value", {{"A", "ok"}, {"B", "x\ny"}}, "The text holds a control character"},
      {"tab", {{"A", "ok"}, {"B", "x\ty"}}, "The text holds a control character"},
      {"NUL", {{"A", "ok"}, {"B", QString("x") + QChar(0)}}, "The text holds a control character"},
      {"a key that cannot be stored",
       {{"A", "ok"}, {"B=", "v"}},
       "The name cannot be stored in a profile file"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(support::WriteFile(file, old));
    const atomicfile::Result r = profile::WriteProfileStrings(file, "S", c.entries);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    EXPECT_EQ(support::ReadFile(file), old) << c.what;
  }
  // Not a regular file: the cause, and the pipe or directory stays.
  ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.ini")).constData(), 0600), 0);
  EXPECT_EQ(profile::WriteProfileStrings(dir.filePath("pipe.ini"), "S", {{"A", "1"}}).message,
            "Not a regular file");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("dir.ini")));
  EXPECT_EQ(profile::WriteProfileStrings(dir.filePath("dir.ini"), "S", {{"A", "1"}}).message,
            "Is a directory");
  EXPECT_TRUE(QFileInfo(dir.filePath("pipe.ini")).exists() && !QFileInfo(dir.filePath("pipe.ini")).isFile());
}

// The windowed reader and writer against the whole-text oracle they replaced. Windows of 16 and 17 bytes put
// line breaks, byte order marks and every other byte at each offset of a window's edge; lines of hundreds
// of bytes outgrow them; the largest window holds each text whole.
struct WindowText {
  const char* what;
  QByteArray bytes;
};

std::vector<WindowText> windowTexts() {
  std::vector<WindowText> texts{
      {"every reading rule", kReadFixture},
      {"every reading rule, CRLF", QByteArray(kReadFixture).replace("\n", "\r\n")},
      {"empty", ""},
      {"byte order mark only", "\xEF\xBB\xBF"},
      {"byte order mark and blanks", "\xEF\xBB\xBF  \t"},
      {"no line break at the end", "[Tocsin]\nFrequency=1"},
      {"blank last line", "[x]\na=b\n \t\r\n"},
      {"blank last line without a break", "a=b\n   "},
      {"last line ending in a carriage return", "[x]\r\n[Tocsin]\r\nNotify=0\r"},
      {"last line ending in a carriage return, LF", "[x]\n[Tocsin]\nNotify=\r"},
      {"one line ending in a carriage return", "a=b\r"},
      {"wide names",
       "[Tocsin]\n\xC5\xBF"
       "creen Location=2\n\xE2\x84\xAA=k\nSe\xC5\xBFver=3\n\xC2\xA0Notify=4\n"},
  };
  // Lines of every length from 0 to 40 with the keys among them, so that lines straddle each window edge.
  QByteArray straddling = "[Tocsin]\n";
  for (int i = 0; i < 120; ++i) {
    straddling +=
        (i % 3 ? "Note" : "Notify") + QByteArray(i % 41, 'n') + "=" + QByteArray(i % 7, ' ') + "v\n";
    if (i % 17 == 5) straddling += "  Frequency\t= " + QByteArray::number(i) + "\r\n";
    if (i % 23 == 11) straddling += "Server Address=" + QByteArray(i % 13, 'a') + "\n";
  }
  straddling += "[Notes]\nNotify=9\n";
  texts.push_back({"lines straddling the window's edges", straddling});
  // Lines longer than the window: a comment, a key's value, blanks between a key and '=', a section name
  // with blanks before its ']' and one with text after it, a name too long to be a key, a long section name.
  const QByteArray blanks(300, ' '), run(300, 'x');
  texts.push_back({"lines longer than the window",
                   "; " + run + "\n[Tocsin" + blanks + "] " + run + "\n" + "Server Address=  '" + run +
                       "'  \r\n" + "Frequency" + blanks + "=" + blanks + "60" + blanks + "\n" + run +
                       "=long name\n" + blanks + "Notify=1\n" + "Screen" + blanks + "Location=3\n[" + run +
                       "]\nFrequency=2\n[Other]\n" + run + run + "\n"});
  // A large text without a line break, and one whose only entry is one long line.
  texts.push_back({"large text without a line break", QByteArray(200000, 'x')});
  texts.push_back(
      {"one long entry without a line break", "[Tocsin]\nServer Name=" + QByteArray(100000, 'n')});
  // A byte order mark that is not at the start belongs to the name it begins, wherever it falls.
  QByteArray marks;
  for (int pad = 0; pad < 20; ++pad)
    marks += "[S" + QByteArray::number(pad) + "]\n" + QByteArray(pad, 'p') + "\n\xEF\xBB\xBF" +
             "Frequency=bom\n" + "Frequency=" + QByteArray::number(pad) + "\n";
  texts.push_back({"byte order marks after the start", marks});
  texts.push_back({"byte order mark at the start, CRLF", "\xEF\xBB\xBF\r\n[Tocsin]\r\nFrequency=1\r\n"});
  return texts;
}

using Scan = profile::ReadOptions::Scan;

TEST(ProfileWindow, ReadsWhatTheWholeTextReaderRead) {
  const QStringList keys{"Server Address",
                         "Server Name",
                         "Screen Location",
                         "Frequency",
                         "Notify",
                         "screen  location",
                         QStringLiteral("\u212A"),
                         QStringLiteral("\uFEFFFrequency"),
                         "Key"};
  const QStringList sections{"Tocsin", "other", "S0", "S17", "Spaced Section", "missing", QString(300, 'x')};
  for (const WindowText& t : windowTexts()) {
    for (const int window : {16, 17, 64, 1 << 20}) {
      for (const Scan scan : {Scan::Fastest, Scan::Avx2, Scan::Plain}) {
        const profile::ReadOptions options{window, scan};
        for (const QString& section : sections) {
          EXPECT_EQ(profile::FindAll(t.bytes, section, keys, options),
                    oracle::FindAll(t.bytes, section, keys))
              << t.what << ", window " << window << ", scan " << int(scan) << ", [" << section.toStdString()
              << "]";
          // One key at a time, so that the filter of one key is tested alone.
          for (const QString& key : keys)
            EXPECT_EQ(profile::Find(t.bytes, section, key, options), oracle::Find(t.bytes, section, key))
                << t.what << ", window " << window << ", scan " << int(scan) << ", [" << section.toStdString()
                << "] " << key.toStdString();
        }
      }
    }
  }
}

TEST(ProfileWindow, WritesWhatTheWholeTextWriterWrote) {
  using Entries = std::vector<std::pair<QString, QString>>;
  const std::pair<const char*, Entries> writes[] = {
      {"Tocsin", {{"Frequency", "61"}}},
      {"Tocsin",
       {{"Server Address", "192.0.2.1"},
        {"Server Name", "n"},
        {"Screen Location", "2"},
        {"Frequency", "10"}}},
      {"Tocsin", {{"Notify", "1"}}},
      {"Tocsin", {{"Frequency", "5"}, {"Notify", "1"}, {"Server Name", "n"}}},
      {"Tocsin", {{"New", "a"}, {"new", "b"}, {"Frequency", "7"}, {"NEW", "c"}}},
      {"other", {{"Frequency", "1"}, {"Added", "2"}}},
      {"missing", {{"Server Name", "n"}, {"Frequency", "1"}}},
  };
  for (const WindowText& t : windowTexts()) {
    for (const int window : {16, 17, 64, 1 << 20}) {
      for (const Scan scan : {Scan::Fastest, Scan::Avx2, Scan::Plain}) {
        for (const auto& [section, entries] : writes)
          EXPECT_EQ(profile::WithValues(t.bytes, section, entries, {window, scan}),
                    oracle::WithValues(t.bytes, section, entries))
              << t.what << ", window " << window << ", scan " << int(scan) << ", [" << section << "] "
              << entries.front().first.toStdString();
      }
    }
  }
}

// Files take the same path, and a line longer than the window is read again from the file for its value.
TEST(ProfileWindow, FilesReadAndWrittenThroughASmallWindow) {
  QTemporaryDir dir;
  const QString file = dir.filePath("w.ini");
  const QStringList keys{"Server Address", "Server Name", "Frequency", "Notify"};
  const std::vector<std::pair<QString, QString>> save{
      {"Server Address", "a"}, {"Frequency", "20"}, {"Notify", "0"}};
  for (const WindowText& t : windowTexts()) {
    ASSERT_TRUE(support::WriteFile(file, t.bytes));
    EXPECT_EQ(profile::ReadProfileValues(file, "Tocsin", keys, {16, Scan::Fastest}),
              oracle::FindAll(t.bytes, "Tocsin", keys))
        << t.what;
    const atomicfile::Result r = profile::WriteProfileStrings(file, "Tocsin", save, {17, Scan::Plain});
    ASSERT_TRUE(r.ok()) << t.what << ": " << r.message;
    EXPECT_EQ(support::ReadFile(file), oracle::WithValues(t.bytes, "Tocsin", save)) << t.what;
  }
  EXPECT_EQ(entries(dir.path()), QStringList{"w.ini"});
}

}  // namespace
