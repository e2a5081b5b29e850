/*
 * Drives the program manager's DDE server as a client would and checks what ends on disk. Commands
 * go through a conversation opened by sendEach; the server writes menu, directory and entry files
 * into the temporary home that MenuHome sets up; the tests then compare the file contents, the
 * menu as pyxdg reads it, the validator's verdict and the "Groups" reply. Two tests go further and
 * launch an entry with gio. The last tests need no server: they call the parsers and the naming
 * and escaping functions directly. A MenuHome must exist before the first command is sent.
 */
#include "progman.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "dde.h"
#include "desktopentry.h"
#include "desktopmenu.h"
#include "support.h"

namespace {

// A file that cannot be opened reads as "<missing>", so a failed comparison tells it from an empty
// file.
QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Makes the parent directories first. The size is compared in UTF-8 bytes, not in characters,
// since that is what write counts.
bool writeText(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// A fresh home with the XDG directories of a desktop whose only root menu is the test's own.
class MenuHome : public support::TempHome {
 public:
  // Saves the three variables before changing any, then points the search lists at a separate
  // temporary directory. Since that lies outside the home, files() does not list the root menu.
  // XDG_MENU_PREFIX has to be unset because it is put before the name "applications.menu" when a
  // root menu is looked up.
  MenuHome() {
    for (const char* var : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_MENU_PREFIX"})
      saved_.emplace_back(var, qgetenv(var));
    QDir().mkpath(system_.path() + "/data");
    QDir().mkpath(system_.path() + "/config/menus");
    QFile::copy(TOCSIN_SOURCE_DIR "/tests/platform/dde/progman_applications.menu",
                system_.path() + "/config/menus/applications.menu");
    qputenv("XDG_CONFIG_DIRS", (system_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_DIRS", (system_.path() + "/data").toUtf8());
    qunsetenv("XDG_MENU_PREFIX");
  }
  ~MenuHome() {
    // A null value stands for a variable that was unset, which must be removed again rather than
    // set to nothing.
    for (const auto& [var, value] : saved_) value.isNull() ? qunsetenv(var) : qputenv(var, value);
  }
  // Every file under the home, relative to it.
  QStringList files() const {
    QStringList out;
    // Without QDir::Hidden the walk would miss .config and .local, where the files of interest
    // lie.
    QDirIterator it(path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(path()).relativeFilePath(it.next());
    // The iterator promises no order; the expected lists in the tests are written sorted.
    out.sort();
    return out;
  }
  // The menu as pyxdg sees it, one line a submenu or entry.
  QString pyxdgMenu() const {
    QProcess p;
    p.start(DEBIAN_PYTHON, {TOCSIN_SOURCE_DIR "/tests/platform/dde/progman_menu.py"});
    p.waitForFinished(30000);
    // A failing script is reported here, but its output is still returned, so the caller's
    // comparison fails as well and shows what did come out.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
  }

 private:
  QTemporaryDir system_;
  std::vector<std::pair<const char*, QByteArray>> saved_;
};

// False as well when the interpreter itself cannot be started, since execute then returns a
// negative number.
bool havePyxdg() {
  return QProcess::execute(DEBIAN_PYTHON, {"-c", "import xdg.Menu"}) == 0;
}

// desktop-file-validate's verdict: empty when the file is valid.
QString validate(const QString& path) {
  QProcess p;
  p.start("desktop-file-validate", {path});
  p.waitForFinished(30000);
  const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  // Both the exit code and the text must be free of errors. Warnings and hints alone leave the
  // verdict empty.
  return p.exitCode() == 0 && !out.contains("error:") ? QString() : out;
}

// Gives each test a newly registered server. The fixture makes no home: a test that sends commands
// creates its own MenuHome, so that they write there.
class ProgMan : public ::testing::Test {
 protected:
  void SetUp() override {
    dde::ClearRegistry();
    RegisterProgManServer();
  }
  void TearDown() override { dde::ClearRegistry(); }

  // One conversation with the server, as a program manager's client holds it: every command, then close.
  // Returns the indexes of the commands that the server refused.
  static QList<int> sendEach(const QStringList& commands) {
    TDdeClientConv conv;
    conv.SetConnectMode(TDataMode::ddeManual);
    conv.SetLink("PROGMAN", "PROGMAN");
    EXPECT_TRUE(conv.OpenLink());
    QList<int> refused;
    // A refusal does not stop the rest: later commands are still sent, which lets a test see how
    // the conversation's group fares after one. The indexes count from 0.
    for (int i = 0; i < commands.size(); ++i)
      if (!conv.ExecuteMacro(commands[i].toUtf8())) refused << i;
    conv.CloseLink();
    return refused;
  }
  // For commands that must all be accepted: the list of refused ones has to be empty.
  static void send(const QStringList& commands) { EXPECT_EQ(sendEach(commands), QList<int>{}); }
  static QByteArray groups() {
    TDdeClientConv conv;
    conv.SetConnectMode(TDataMode::ddeManual);
    conv.SetLink("progman", "progman");
    EXPECT_TRUE(conv.OpenLink());
    // A request without an answer gives "<no reply>", which cannot be mistaken for the reply of an
    // empty list, a single zero byte.
    return conv.RequestData("Groups").value_or("<no reply>");
  }
};

TEST_F(ProgMan, WritesTheLayoutOfTheStandardTool) {
  MenuHome home;
  // Two parameters only, so the entry gets the general icon "application-x-executable" and no
  // StartupWMClass line.
  send({"[CreateGroup(Tocsin)]", "[AddItem(/home/ann/.local/share/tocsin/Tocsin.exe,Tocsin)]"});
  EXPECT_EQ(home.files(), QStringList({".config/menus/applications-merged/user-tocsin-Tocsin.menu",
                                       ".local/share/applications/tocsin-Tocsin-Tocsin.desktop",
                                       ".local/share/desktop-directories/tocsin-Tocsin.directory"}));
  EXPECT_EQ(readText(home.data() + "/desktop-directories/tocsin-Tocsin.directory"),
            "[Desktop Entry]\nVersion=1.0\nType=Directory\nName=Tocsin\n");
  EXPECT_EQ(readText(home.data() + "/applications/tocsin-Tocsin-Tocsin.desktop"),
            "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Tocsin\n"
            "Exec=\"/home/ann/.local/share/tocsin/Tocsin.exe\"\nIcon=application-x-executable\n"
            "Categories=Utility;\n");
  const QString menu = readText(home.config() + "/menus/applications-merged/user-tocsin-Tocsin.menu");
  EXPECT_TRUE(menu.startsWith("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"))
      << menu.toStdString();
  // Compared from the first "<Menu>" on, so the document type's remaining text before it is not
  // part of the comparison.
  const QString body = menu.mid(menu.indexOf("<Menu>"));
  EXPECT_EQ(body,
            "<Menu>\n    <Name>Applications</Name>\n    <Menu>\n        <Name>tocsin-Tocsin</Name>\n"
            "        <Directory>tocsin-Tocsin.directory</Directory>\n        <Include>\n"
            "            <Filename>tocsin-Tocsin-Tocsin.desktop</Filename>\n        </Include>\n"
            "    </Menu>\n</Menu>\n");
}

TEST_F(ProgMan, MenuParserAndValidatorAcceptTheGroup) {
  MenuHome home;
  TOCSIN_REQUIRE(havePyxdg(), "pyxdg (python3-xdg) for " DEBIAN_PYTHON);
  TOCSIN_REQUIRE(!support::FindProgram("desktop-file-validate").isEmpty(), "desktop-file-validate");
  send({"[CreateGroup(Tocsin)]", "[AddItem(/home/ann/.local/share/tocsin/Tocsin.exe,Tocsin)]"});
  // One line for each submenu or entry, with tabs between the fields: for an entry the kind, the
  // name, the Exec value with its quotes, and the icon.
  EXPECT_EQ(home.pyxdgMenu(),
            "MENU\tTocsin\n"
            "ITEM\tTocsin\t\"/home/ann/.local/share/tocsin/Tocsin.exe\"\tapplication-x-executable\n");
  EXPECT_EQ(validate(home.data() + "/applications/tocsin-Tocsin-Tocsin.desktop"), "");
  EXPECT_EQ(validate(home.data() + "/desktop-directories/tocsin-Tocsin.directory"), "");
  EXPECT_EQ(groups(), QByteArray("Tocsin") + '\0');
}

TEST_F(ProgMan, GroupsReplyListsEveryMergedGroupInFileOrder) {
  MenuHome home;
  // With no groups the reply is still there: just its terminating zero.
  EXPECT_EQ(groups(), QByteArray("\0", 1));  // none yet
  // Made in the order C, A, B, each in a conversation of its own, and expected back as A, B, C:
  // file order counts, not the order of making.
  send({"[CreateGroup(C)]"});
  send({"[CreateGroup(A)]"});
  send({"[CreateGroup(B)]"});
  // Another program's group, as xdg-desktop-menu writes it, and a submenu without a directory file.
  ASSERT_TRUE(writeText(home.config() + "/menus/applications-merged/user-other-Games.menu",
                        "<Menu><Name>Applications</Name>"
                        "<Menu><Name>other-Games</Name><Directory>other-Games.directory</Directory></Menu>"
                        "<Menu><Name>other-Plain</Name></Menu></Menu>"));
  // Three traps for a simple reader: the translated name must not win over the plain one, blanks
  // around "=" do not count, and "\s" stands for a blank, which gives "Games " with one at its
  // end.
  ASSERT_TRUE(writeText(home.data() + "/desktop-directories/other-Games.directory",
                        "[Desktop Entry]\nType=Directory\nName[de]=Spiele\nName = Games\\s\n"));
  // A menu file that is not whole XML is passed over and does not spoil the reply for the others.
  ASSERT_TRUE(writeText(home.config() + "/menus/applications-merged/user-zz-broken.menu", "<Menu><Name>"));
  // "user-other-Games.menu" sorts before the "user-tocsin-" files. A submenu without a directory
  // file appears under its menu name, "other-Plain". Names are parted by CR LF, with one zero at
  // the end.
  EXPECT_EQ(groups(), QByteArray("Games \r\nother-Plain\r\nA\r\nB\r\nC") + '\0');
}

TEST_F(ProgMan, ExistingGroupIsOpenedAndAnItemReplacesItself) {
  MenuHome home;
  const QString directory = home.data() + "/desktop-directories/tocsin-Tools.directory";
  send({"[CreateGroup(Tools)]"});
  // The added line serves as a mark: it would be lost if the second CreateGroup wrote the file
  // anew.
  ASSERT_TRUE(writeText(directory, readText(directory) + "Comment=kept\n"));
  send({"[CreateGroup(Tools)]", "[AddItem(/opt/a,A)]", "[AddItem(/opt/b,A)]", "[AddItem(/opt/c,C)]"});
  EXPECT_TRUE(readText(directory).endsWith("Comment=kept\n"));  // opened, not made again
  EXPECT_TRUE(readText(home.data() + "/applications/tocsin-Tools-A.desktop").contains("\nExec=\"/opt/b\"\n"));
  const QString menu = readText(home.config() + "/menus/applications-merged/user-tocsin-Tools.menu");
  // Three items were added but two share the title A and so the same entry file: /opt/b took the
  // place of /opt/a, and the menu names that file once.
  EXPECT_EQ(menu.count("<Filename>"), 2);
  EXPECT_EQ(menu.count("<Filename>tocsin-Tools-A.desktop</Filename>"), 1);
  EXPECT_TRUE(menu.contains("<Filename>tocsin-Tools-C.desktop</Filename>"));

  // AddItem belongs to the group of its own conversation; without one it does nothing.
  const QStringList before = home.files();
  EXPECT_EQ(sendEach({"[AddItem(/opt/d,D)]"}), QList<int>{0});
  // A refused group is no group, also for a conversation that had one before it.
  EXPECT_EQ(sendEach({"[CreateGroup(Tools)]", "[CreateGroup(bad\nname)]", "[AddItem(/opt/e,E)]"}),
            QList<int>({1, 2}));
  // "[CreateGroup(cut" has lost its end and opens no group, so the AddItem after it is refused
  // too.
  EXPECT_EQ(sendEach({"not a command", "[CreateGroup(cut", "[AddItem(/opt/f,F)]"}), QList<int>({0, 1, 2}));
  // All the refused commands together have neither added nor removed a file.
  EXPECT_EQ(home.files(), before);
}

// A menu directory that cannot take a file: the execute fails and leaves no file of its command behind.
TEST_F(ProgMan, ACommandThatCannotBeCarriedOutFailsAndLeavesNothingHalfMade) {
  // PlainFile puts a file where the directory should be, ReadOnly takes away the right to write,
  // and FullDisk lets a file be created but leaves no room for its content.
  enum class Block { PlainFile, ReadOnly, FullDisk };
  struct Mounted {  // a tmpfs over a directory, gone with the test case
    QString at;
    ~Mounted() {
      // MNT_DETACH takes the mount out of the tree at once, even if something still has a file
      // open there.
      if (!at.isEmpty()) umount2(at.toLocal8Bit().constData(), MNT_DETACH);
    }
  };
  // Decides how a directory is made read-only, since root is not held back by permission bits.
  const bool root = geteuid() == 0;
  for (const char* dir : {"desktop-directories", "applications", "applications-merged"}) {
    for (Block block : {Block::PlainFile, Block::ReadOnly, Block::FullDisk}) {
      const char* how = block == Block::PlainFile  ? "plain file"
                        : block == Block::ReadOnly ? "read-only"
                                                   : "full";
      SCOPED_TRACE(std::string(dir) + " " + how);
      if (block == Block::FullDisk) TOCSIN_REQUIRE(root, "root, to mount a full tmpfs");
      // The home comes first because it sets the environment from which the three directory
      // functions below take their paths.
      MenuHome home;
      const QString path = QString(dir) == "applications-merged" ? desktopmenu::MergedMenuDir()
                           : QString(dir) == "applications"      ? desktopmenu::ApplicationDir()
                                                                 : desktopmenu::DirectoryDir();
      // Declared after home and therefore destroyed before it: the tmpfs must be gone when the
      // temporary home is removed.
      Mounted mounted;
      if (block == Block::PlainFile) {
        ASSERT_TRUE(writeText(path, "not a directory\n"));
      } else {
        // A mount needs an existing directory to cover.
        ASSERT_TRUE(QDir().mkpath(path));
        if (root) {
          // Root writes into a directory without write permission: only a read-only mount stops it.
          ASSERT_EQ(mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs",
                          block == Block::ReadOnly ? MS_RDONLY : 0, "size=64k,mode=755"),
                    0)
              << strerror(errno);
          // Set only once the mount has succeeded, so the destructor never unmounts a path that
          // was not mounted.
          mounted.at = path;
          if (block == Block::FullDisk) {
            QFile fill(path + "/fill");
            ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
            const QByteArray chunk(4096, 'x');
            // Writes 4 KiB at a time until the 64 KiB are used up. QFile buffers, so a write alone
            // may succeed on a full disk; flush makes the failure show.
            while (fill.write(chunk) == chunk.size() && fill.flush()) {
            }
          }
        } else {
          ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
        }
      }
      // Listed after the obstacle is in place, so the plain file or "fill" counts as already
      // there.
      const QStringList before = home.files();
      // CreateGroup needs the menu and the directory file but no entry, so a blocked
      // "applications" stops only command 1. With either of the other two blocked command 0 fails,
      // and command 1 then has no group to go into.
      const bool itemOnly = QString(dir) == "applications";
      EXPECT_EQ(sendEach({"[CreateGroup(Tocsin)]", "[AddItem(/opt/t/Tocsin.exe,Tocsin)]"}),
                itemOnly ? QList<int>{1} : QList<int>({0, 1}));
      const QStringList after = home.files();
      if (itemOnly) {
        // The group stays as made; the menu names no item that does not exist.
        QStringList want = QStringList(before) << ".config/menus/applications-merged/user-tocsin-Tocsin.menu"
                                               << ".local/share/desktop-directories/tocsin-Tocsin.directory";
        want.sort();
        EXPECT_EQ(after.join(' ').toStdString(), want.join(' ').toStdString());
        EXPECT_FALSE(readText(desktopmenu::GroupMenuFile("Tocsin")).contains("<Filename>"));
      } else {
        // Neither a finished file nor a temporary one may remain, also where one of the group's
        // two directories could still be written.
        EXPECT_EQ(after.join(' ').toStdString(), before.join(' ').toStdString());
      }
      // Without the write permission the temporary home could not be cleared away. As root the
      // unmount does this job.
      if (!root && block != Block::PlainFile)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
  }
}

// Every command is matched with its own conversation's group, whatever came between.
TEST_F(ProgMan, AnItemGoesIntoItsGroupAfterATextThatDoesNotParse) {
  MenuHome home;
  // The two texts that do not parse are refused, yet group A stays current and the item is
  // accepted. That differs from a CreateGroup that parses but is refused for its name, which
  // leaves the conversation without a group.
  EXPECT_EQ(sendEach({"[CreateGroup(A)]", "[CreateGroup(A", "not a command", "[AddItem(/bin/p,P)]"}),
            QList<int>({1, 2}));
  EXPECT_TRUE(QFile::exists(desktopmenu::ItemFile("A", "P")));
  EXPECT_TRUE(readText(desktopmenu::GroupMenuFile("A")).contains("<Filename>tocsin-A-P.desktop</Filename>"));
}

// A group of another program, listed in the "Groups" reply, is opened: its item joins that menu through a
// merged file of ours, and the other program's files stay as they were.
TEST_F(ProgMan, AListedGroupOfAnotherProgramIsOpenedNotMadeAgain) {
  MenuHome home;
  TOCSIN_REQUIRE(havePyxdg(), "pyxdg (python3-xdg) for " DEBIAN_PYTHON);
  const QString menu = home.config() + "/menus/applications-merged/user-acme-Games.menu";
  const QString directory = home.data() + "/desktop-directories/acme-Games.directory";
  const QString entry = home.data() + "/applications/acme-chess.desktop";
  // As xdg-desktop-menu writes them for another program.
  ASSERT_TRUE(writeText(menu,
                        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                        "    \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                        "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>acme-Games</Name>\n"
                        "    <Directory>acme-Games.directory</Directory>\n"
                        "    <Include>\n      <Filename>acme-chess.desktop</Filename>\n    </Include>\n"
                        "  </Menu>\n</Menu>\n"));
  ASSERT_TRUE(writeText(directory, "[Desktop Entry]\nVersion=1.0\nType=Directory\nName=Games\n"));
  ASSERT_TRUE(writeText(entry,
                        "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Chess\nExec=chess\n"
                        "Icon=chess\n"));
  // Taken before any command, to be compared again at the end.
  const QByteArray menuBytes = readText(menu).toUtf8(), directoryBytes = readText(directory).toUtf8(),
                   entryBytes = readText(entry).toUtf8();
  // The premise of the test: the group is listed as "Games", the Name of its directory file, not
  // as "acme-Games".
  ASSERT_EQ(groups(), QByteArray("Games") + '\0');

  send({"[CreateGroup(Games)]", "[AddItem(/opt/t/Tocsin.exe,Tocsin)]"});
  // One submenu holding both items: the parser merged the new file into the other program's menu
  // instead of showing two.
  EXPECT_EQ(home.pyxdgMenu(),
            "MENU\tGames\n"
            "ITEM\tChess\tchess\tchess\n"
            "ITEM\tTocsin\t\"/opt/t/Tocsin.exe\"\tapplication-x-executable\n");
  // Two menu files now lead to this group, but the reply must name it once.
  EXPECT_EQ(groups(), QByteArray("Games") + '\0');
  EXPECT_EQ(readText(menu).toUtf8(), menuBytes);
  EXPECT_EQ(readText(directory).toUtf8(), directoryBytes);
  EXPECT_EQ(readText(entry).toUtf8(), entryBytes);
  EXPECT_FALSE(QFile::exists(desktopmenu::GroupDirectoryFile("Games")));  // no second "Games"
}

TEST_F(ProgMan, HostileNamesStayInsideTheMenuDirectories) {
  TOCSIN_REQUIRE(havePyxdg(), "pyxdg (python3-xdg) for " DEBIAN_PYTHON);
  TOCSIN_REQUIRE(!support::FindProgram("desktop-file-validate").isEmpty(), "desktop-file-validate");
  // Characters with a meaning in XML, in Exec or in a shell; the name has to come through all
  // three unchanged.
  const QString specials = "100% \"q\" 'q' & <b> $HOME";
  const QString longName(250, 'G');
  struct Case {
    const char* name;
    QStringList commands;
    QString menu;  // as pyxdg shows it
    // A group makes two files, its menu and its directory file, and each item one more, so a group
    // with one item counts 3.
    int files;
    QList<int> refused = {};  // commands the server refuses at once
  };
  // "a/b" and "a_b" would share their files if a slash were just turned into an underscore; kept
  // apart they make 6. A refused group also takes its item along, as {0, 1} shows, while a refused
  // item leaves the group's 2 files. In "a\x1A" "b" the literal is split because b is a
  // hexadecimal digit and would be read as part of the escape.
  const Case cases[] = {
      {"dots",
       {"[CreateGroup(../../x)]", "[AddItem(/opt/t/T.exe,../y)]"},
       "MENU\t../../x\nITEM\t../y\t\"/opt/t/T.exe\"\tapplication-x-executable\n",
       3},
      {"slash beside underscore",
       {"[CreateGroup(a/b)]", "[AddItem(/opt/1,one)]", "[CreateGroup(a_b)]", "[AddItem(/opt/2,two)]"},
       "MENU\ta/b\nITEM\tone\t\"/opt/1\"\tapplication-x-executable\n"
       "MENU\ta_b\nITEM\ttwo\t\"/opt/2\"\tapplication-x-executable\n",
       6},
      {"a second command inside the argument",
       {"[CreateGroup(x)][AddItem(/bin/sh,evil)]"},
       "MENU\tx)][AddItem(/bin/sh,evil\n",
       2},
      {"quotes, percent, ampersand, angle bracket, dollar",
       {"[CreateGroup(" + specials + ")]", "[AddItem(/opt/a b/T.exe," + specials + ")]"},
       "MENU\t" + specials + "\nITEM\t" + specials + "\t\"/opt/a b/T.exe\"\tapplication-x-executable\n",
       3},
      {"newline in a group name", {"[CreateGroup(a\nb)]", "[AddItem(/opt/x,x)]"}, "", 0, {0, 1}},
      {"character 26 in a group name",
       {"[CreateGroup(a\x1A"
        "b)]"},
       "",
       0,
       {0}},
      {"carriage return in a title", {"[CreateGroup(ok)]", "[AddItem(/opt/x,a\rb)]"}, "MENU\tok\n", 2, {1}},
      {"tab in a command line", {"[CreateGroup(ok)]", "[AddItem(/opt/\tx,x)]"}, "MENU\tok\n", 2, {1}},
      {"250 characters",
       {"[CreateGroup(" + longName + ")]", "[AddItem(/opt/x," + longName + ")]"},
       "MENU\t" + longName + "\nITEM\t" + longName + "\t\"/opt/x\"\tapplication-x-executable\n",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuHome home;
    EXPECT_EQ(sendEach(c.commands), c.refused);
    const QStringList files = home.files();
    EXPECT_EQ(files.size(), c.files) << files.join(" ").toStdString();
    for (const QString& f : files) {
      EXPECT_TRUE(f.startsWith(".local/share/applications/tocsin-") ||
                  f.startsWith(".local/share/desktop-directories/tocsin-") ||
                  f.startsWith(".config/menus/applications-merged/user-tocsin-"))
          << f.toStdString();
      // Looks at the text of the name only. The names of 250 letters must have been shortened to
      // pass.
      EXPECT_LE(QFileInfo(f).fileName().size(), 200) << f.toStdString();
      // Entries and directory files share the desktop entry format; a menu file is XML, which this
      // validator does not read.
      if (!f.endsWith(".menu")) {
        EXPECT_EQ(validate(home.path() + "/" + f), "") << f.toStdString();
      }
    }
    // Read back by an independent parser, so the names must be displayed as they were sent,
    // however the files are called.
    EXPECT_EQ(home.pyxdgMenu(), c.menu);
  }
}

TEST_F(ProgMan, ExecStartsExactlyTheProgramWithNoArguments) {
  MenuHome home;
  TOCSIN_REQUIRE(!support::FindProgram("gio").isEmpty(), "gio (libglib2.0-bin) to launch a desktop entry");
  TOCSIN_REQUIRE(!support::FindProgram("desktop-file-validate").isEmpty(), "desktop-file-validate");
  // Every character that a shell or the Exec syntax would read as more than a character, but "%":
  // GLib looks for the program before it expands "%%" and so never finds one whose path has a "%".
  const QString dir = home.path() + "/odd dir \"q\" 'q' $HOME `id` back\\slash ;&|<>*?#()~";
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString program = dir + "/Tocsin.exe";
  // The script writes to "ran.tmp" and renames it at the end, so once "ran" exists it is complete
  // and can be read without a race.
  const QString out = home.path() + "/ran";
  ASSERT_TRUE(writeText(
      program,
      "#!/bin/sh\nprintf '%s %s' \"$#\" \"$0\" > \"$HOME/ran.tmp\" && mv \"$HOME/ran.tmp\" \"$HOME/ran\"\n"));
  // The file was written without the right to execute it, which the launch needs.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  send({"[CreateGroup(Tocsin)]", "[AddItem(" + program + ",Tocsin)]"});
  const QString entry = home.data() + "/applications/tocsin-Tocsin-Tocsin.desktop";
  EXPECT_EQ(validate(entry), "");
  QProcess gio;
  gio.start("gio", {"launch", entry});
  ASSERT_TRUE(gio.waitForFinished(30000));
  EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
  // gio may return before the program has run, so the exit code alone does not show that the
  // output is there.
  TOCSIN_WAIT_UNTIL_MS(QFile::exists(out), 10000);
  // The script prints its argument count and its own path: 0 arguments, and every odd character of
  // the path as it was.
  EXPECT_EQ(readText(out), "0 " + program);
}

// The item of a third parameter: its Icon, the window class that its program tells, and a quoted program
// with arguments, as a desktop launches it.
TEST_F(ProgMan, ItemWithIconArgumentsAndTheProgramsWindowClass) {
  MenuHome home;
  TOCSIN_REQUIRE(!support::FindProgram("gio").isEmpty(), "gio (libglib2.0-bin) to launch a desktop entry");
  TOCSIN_REQUIRE(!support::FindProgram("desktop-file-validate").isEmpty(), "desktop-file-validate");
  // Quotes and a backslash test the unquoting of the command line, and " -- " would look like the
  // start of arguments if the path were split at blanks.
  const QString dir = home.path() + "/a \"b\" -- c\\d";
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString program = dir + "/Tocsin.exe";
  // The class follows the script's end, as a compiled program carries it in its data.
  QByteArray script =
      "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$0\" \"$1\" > \"$HOME/ran.tmp\" && mv \"$HOME/ran.tmp\" "
      "\"$HOME/ran\"\nexit 0\n";
  // 16 letters and the terminating zero, which ends the class name in the file. The shell never
  // gets here, because the script exits on the line before.
  script += QByteArray(TOCSIN_WINDOW_CLASS_MARKER) + QByteArray("com.example.Fake", 17) + "\n";
  ASSERT_TRUE(support::WriteFile(program, script));
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QString quoted = program;
  // Backslashes first: done the other way round, those put before the quotes would be doubled as
  // well.
  quoted.replace("\\", "\\\\").replace("\"", "\\\"");
  // The first item gives the path bare, so all of it is the program. The second quotes it, which
  // is the only form that may carry arguments.
  send({"[CreateGroup(Tocsin)]", "[AddItem(" + program + ",Tocsin,com.example.Fake)]",
        "[AddItem(\"" + quoted + "\" --uninstall,Uninstall Tocsin,com.example.Fake)]"});
  const QString item = home.data() + "/applications/tocsin-Tocsin-Tocsin.desktop";
  // The blank in the title becomes "_20" in the file name, while the Name line keeps it.
  const QString uninstall = home.data() + "/applications/tocsin-Tocsin-Uninstall_20Tocsin.desktop";
  const QString exec = desktopentry::ExecArgument(program);
  EXPECT_EQ(readText(item),
            "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Tocsin\nExec=" + exec +
                "\nIcon=com.example.Fake\nCategories=Utility;\nStartupWMClass=com.example.Fake\n");
  // The argument follows the quoted program as a plain word, and both entries carry the class
  // found in the same program file.
  EXPECT_EQ(readText(uninstall),
            "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Uninstall Tocsin\nExec=" + exec +
                " --uninstall\nIcon=com.example.Fake\nCategories=Utility;\n"
                "StartupWMClass=com.example.Fake\n");
  EXPECT_EQ(validate(item), "");
  EXPECT_EQ(validate(uninstall), "");
  QProcess gio;
  gio.start("gio", {"launch", uninstall});
  ASSERT_TRUE(gio.waitForFinished(30000));
  EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
  TOCSIN_WAIT_UNTIL_MS(QFile::exists(home.path() + "/ran"), 10000);
  // One argument now, and the path is again the exact one.
  EXPECT_EQ(readText(home.path() + "/ran"), "1|" + program + "|--uninstall");
}

TEST(ProgManText, AddItemTakesAnIconAsItsThirdParameter) {
  struct Case {
    QByteArray data;
    QString commandLine, title, icon;
  };
  // The parameters are split from the right, since a path may contain commas:
  // "/opt/a,b/T.exe,Tocsin,com.x.Y" gives the icon, then the title, and the rest "/opt/a,b/T.exe"
  // is the command line. If the last part does not pass as an icon it is the title, and everything
  // before its comma belongs to the command line.
  const Case cases[] = {
      {"[AddItem(/opt/T.exe,Tocsin,com.corvidmedia.Tocsin)]", "/opt/T.exe", "Tocsin",
       "com.corvidmedia.Tocsin"},
      {"[AddItem(/opt/a,b/T.exe,Tocsin,com.x.Y)]", "/opt/a,b/T.exe", "Tocsin", "com.x.Y"},
      {"[AddItem(/opt/T.exe,Tocsin,/usr/share/pixmaps/t.png)]", "/opt/T.exe", "Tocsin",
       "/usr/share/pixmaps/t.png"},
      // Two parameters as before: no "." in the last one, an empty title, or an icon it could not name.
      {"[AddItem(/opt/a,b,Tocsin)]", "/opt/a,b", "Tocsin", ""},
      {"[AddItem(/opt/T.exe,,com.x.Y)]", "/opt/T.exe,", "com.x.Y", ""},
      {"[AddItem(/opt/T.exe,Tocsin,a b.c)]", "/opt/T.exe,Tocsin", "a b.c", ""},
      {"[AddItem(/opt/T.exe,Tocsin,.hidden)]", "/opt/T.exe,Tocsin", ".hidden", ""},
      {"[AddItem(/opt/T.exe,com.x.Y)]", "/opt/T.exe", "com.x.Y", ""},
  };
  for (const Case& c : cases) {
    const auto got = progman::ParseCommand(c.data);
    // Ends the test here on a failed parse, since got is read through in the lines below.
    ASSERT_TRUE(got.has_value()) << c.data.toStdString();
    EXPECT_EQ(got->commandLine, c.commandLine) << c.data.toStdString();
    EXPECT_EQ(got->title, c.title) << c.data.toStdString();
    EXPECT_EQ(got->icon, c.icon) << c.data.toStdString();
  }
}

// Only '"program" word...' with words of letters, digits and "-" has arguments; all else is one program.
TEST(ProgManText, CommandLineFormsOfAnItem) {
  struct Case {
    QString commandLine, program;
    QStringList arguments;
  };
  // An escaped quote does not close the program: in "/a\" --rm/T" the "--rm" is still path.
  // Exactly one blank stands before each word, so a doubled, missing or trailing one leaves the
  // text whole. So does a backslash before anything other than a quote or a backslash, as in "\n",
  // and an empty program.
  const Case cases[] = {
      {"/opt/T.exe", "/opt/T.exe", {}},
      {"/opt/T.exe --uninstall", "/opt/T.exe --uninstall", {}},
      {R"("/opt/T.exe" --uninstall)", "/opt/T.exe", {"--uninstall"}},
      {R"("/opt/T.exe" --uninstall -x 2)", "/opt/T.exe", {"--uninstall", "-x", "2"}},
      {R"("/opt/T.exe")", "/opt/T.exe", {}},
      {R"("/a \"b\" c\\d/T.exe" --uninstall)", R"(/a "b" c\d/T.exe)", {"--uninstall"}},
      {R"("/a\" --rm/T" --uninstall)", R"(/a" --rm/T)", {"--uninstall"}},
      // Anything else stays whole, quotes included.
      {R"("/opt/T.exe" --un;install)", R"("/opt/T.exe" --un;install)", {}},
      {R"("/opt/T.exe"  --uninstall)", R"("/opt/T.exe"  --uninstall)", {}},
      {R"("/opt/T.exe" --uninstall )", R"("/opt/T.exe" --uninstall )", {}},
      {R"("/opt/T.exe"--uninstall)", R"("/opt/T.exe"--uninstall)", {}},
      {R"("/opt/T.exe" "--x")", R"("/opt/T.exe" "--x")", {}},
      {R"("/opt/\n.exe" -x)", R"("/opt/\n.exe" -x)", {}},
      {R"("/opt/T.exe --x)", R"("/opt/T.exe --x)", {}},
      {R"("" --x)", R"("" --x)", {}},
      {R"("/opt/T.exe\" --x)", R"("/opt/T.exe\" --x)", {}},
  };
  for (const Case& c : cases) {
    const auto got = desktopmenu::SplitCommandLine(c.commandLine);
    EXPECT_EQ(got.program, c.program) << c.commandLine.toStdString();
    EXPECT_EQ(got.arguments, c.arguments) << c.commandLine.toStdString();
  }
}

TEST(ProgManText, WindowClassOfAProgramFile) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray content;
    QString wmClass;
  };
  const QByteArray m = TOCSIN_WINDOW_CLASS_MARKER;
  // The name runs from the marker to the next zero. A marker followed at once by a zero gives no
  // name, and the search goes on to the next marker; a name with a blank or without its zero gives
  // nothing. Explicit lengths keep the zeros inside the arrays, and "\x7f" stands apart because
  // the E of "ELF" is a hexadecimal digit.
  const Case cases[] = {
      {"plain",
       "\x7f"
       "ELF..." +
           m + QByteArray("com.x.Y\0tail", 12),
       "com.x.Y"},
      {"marker alone first", m + QByteArray("\0", 1) + m + QByteArray("com.x.Y\0", 8), "com.x.Y"},
      {"none",
       "\x7f"
       "ELF no class",
       ""},
      {"not a name", m + QByteArray("a b\0", 4), ""},
      {"no end", m + "com.x.Y", ""},
  };
  for (const Case& c : cases) {
    const QString path = dir.path() + "/" + c.name;
    ASSERT_TRUE(support::WriteFile(path, c.content));
    EXPECT_EQ(desktopmenu::WindowClassOf(path), c.wmClass) << c.name;
  }
  // A missing file and a directory are no errors, they just have no class.
  EXPECT_EQ(desktopmenu::WindowClassOf(dir.path() + "/missing"), "");
  EXPECT_EQ(desktopmenu::WindowClassOf(dir.path()), "");
  // The monitor as built tells its application id.
  EXPECT_EQ(desktopmenu::WindowClassOf(TOCSIN_PROGRAM), TOCSIN_APP_ID);
}

TEST(ProgManText, XmlEscape) {
  // Both kinds of quote are replaced too, so the result also fits inside an attribute value.
  EXPECT_EQ(desktopmenu::XmlEscape("a&b<c>\"'"), "a&amp;b&lt;c&gt;&quot;&#39;");
}

TEST(ProgManText, ParsesExactlyOneCommand) {
  using K = progman::Command::Kind;
  struct Case {
    QByteArray data;
    bool parses;
    K kind;
    QString a, b;  // group, or command line and title
  };
  // The text ends at the first zero: 21 characters, the zero and "junk" make the 26 bytes given.
  // What is left must begin with "[" and end with ")]", and all between the first "(" and that end
  // is parameter, even another ")][". Command names match in either case. A missing title is taken
  // from the program's file name without its extension. A byte that is not UTF-8 makes the command
  // fail.
  const Case cases[] = {
      {"[CreateGroup(Tocsin)]", true, K::CreateGroup, "Tocsin", ""},
      {QByteArray("[CreateGroup(Tocsin)]\0junk", 26), true, K::CreateGroup, "Tocsin", ""},
      {"[creategroup(Tocsin)]", true, K::CreateGroup, "Tocsin", ""},
      {"[CreateGroup(a,b)]", true, K::CreateGroup, "a,b", ""},
      {"[CreateGroup()]", true, K::CreateGroup, "", ""},
      {"[CreateGroup(x)][AddItem(/bin/sh,evil)]", true, K::CreateGroup, "x)][AddItem(/bin/sh,evil", ""},
      {"[AddItem(/home/ann/.local/share/tocsin/Tocsin.exe,Tocsin)]", true, K::AddItem,
       "/home/ann/.local/share/tocsin/Tocsin.exe", "Tocsin"},
      {"[AddItem(/opt/a,b/T.exe,Title)]", true, K::AddItem, "/opt/a,b/T.exe", "Title"},
      {"[AddItem(/opt/a b/Tocsin.exe)]", true, K::AddItem, "/opt/a b/Tocsin.exe", "Tocsin"},
      {"[CreateGroup(Tocsin)", false, K::CreateGroup, "", ""},  // cut: lost its ")]"
      {"[CreateGroup(Tocsin)] ", false, K::CreateGroup, "", ""},
      {" [CreateGroup(Tocsin)]", false, K::CreateGroup, "", ""},
      {"[DeleteGroup(Tocsin)]", false, K::CreateGroup, "", ""},
      {"[CreateGroup)]", false, K::CreateGroup, "", ""},
      {"[CreateGroup(\xFF)]", false, K::CreateGroup, "", ""},
      {"", false, K::CreateGroup, "", ""},
  };
  for (const Case& c : cases) {
    const auto got = progman::ParseCommand(c.data);
    ASSERT_EQ(got.has_value(), c.parses) << c.data.toStdString();
    // For a text that rightly fails to parse, the kind in the table is only a filler.
    if (!got) continue;
    EXPECT_EQ(got->kind, c.kind) << c.data.toStdString();
    EXPECT_EQ(c.kind == K::CreateGroup ? got->group : got->commandLine, c.a) << c.data.toStdString();
    if (c.kind == K::AddItem) {
      EXPECT_EQ(got->title, c.b) << c.data.toStdString();
    }
  }
}

TEST(ProgManText, SafeNamesAreOneToOneAndBounded) {
  EXPECT_EQ(desktopmenu::SafeName("Tocsin"), "Tocsin");
  EXPECT_EQ(desktopmenu::SafeName("a/b"), "a_2Fb");
  // The underscore is escaped itself, or a group named "a_2Fb" would get the same file name as
  // "a/b".
  EXPECT_EQ(desktopmenu::SafeName("a_b"), "a_5Fb");
  EXPECT_EQ(desktopmenu::SafeName(".."), "_2E_2E");
  // Escaped byte by byte in UTF-8, so this one letter gives two escapes.
  EXPECT_EQ(desktopmenu::SafeName("Zubeh\u00F6r"), "Zubeh_C3_B6r");
  // Long names keep a readable start and end in "__" and a hash of the whole name.
  const QString a = desktopmenu::SafeName(QString(250, 'G'));
  // Differs from the name before only in its 250th letter, far beyond the part that is kept at the
  // start, so only the hash can tell the two apart.
  const QString b = desktopmenu::SafeName(QString(249, 'G') + "H");
  const QString c = desktopmenu::SafeName(QString(100, '/'));
  for (const QString& s : {a, b, c}) {
    EXPECT_LE(s.size(), 80);
    // Escaping never yields "__", because an underscore in the name becomes "_5F"; the pair
    // therefore marks a shortened name and cannot clash with a short one.
    EXPECT_EQ(s.count("__"), 1) << s.toStdString();
    EXPECT_FALSE(s.contains('/') || s.contains('.'));
  }
  EXPECT_NE(a, b);
  // 62 letters and "__" make 64 characters, which leaves at most 16 of the 80 for the hash.
  EXPECT_TRUE(a.startsWith(QString(62, 'G')));
  // Each slash becomes the three characters "_2F", so a cut at a multiple of 3 leaves no broken
  // escape behind.
  EXPECT_TRUE(c.startsWith("_2F") && c.indexOf("__") % 3 == 0);  // cut between escapes
}

}  // namespace
