/*
 * Runs the uninstall as a sequence of message boxes. UninstallProgram looks up the install record
 * of the program and, without one, only explains why it removes nothing. With a record it stops
 * while an instance runs, asks for a Yes, and hands the removal to installrecord::Uninstall. The
 * path lists in the outcome then become a short summary with counts and a details text built by
 * listed().
 */
#include "Uninstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "Settings.h"
#include "installrecord.h"
#include "messagebox.h"
#include "xdg.h"

namespace {

const QString kCaption = QStringLiteral("Uninstall Tocsin");

// Whether the package manager installed program: it is among the files that dpkg's database lists for the
// package tocsin (in $DPKG_ADMINDIR, as dpkg itself has it, or /var/lib/dpkg).
bool packaged(const QString& program) {
  const QString canonical = QFileInfo(program).canonicalFilePath();
  // A program that does not exist has an empty canonical path. Without this return it would match
  // any listed path that does not exist either.
  if (canonical.isEmpty()) return false;
  const QString admin = qEnvironmentVariableIsEmpty("DPKG_ADMINDIR") ? QStringLiteral("/var/lib/dpkg")
                                                                     : qEnvironmentVariable("DPKG_ADMINDIR");
  QFile list(admin + QStringLiteral("/info/tocsin.list"));
  if (!list.open(QIODevice::ReadOnly)) return false;
  // The list names each file once, as installed; /bin may be a link to /usr/bin.
  constexpr qint64 kLineMax = 4096;
  // An empty line in the file still holds its newline, so an empty result means the end of the
  // list or a read error.
  for (QByteArray line = list.readLine(kLineMax); !line.isEmpty(); line = list.readLine(kLineMax)) {
    const QString path = QFile::decodeName(line.chopped(line.endsWith('\n') ? 1 : 0));
    // Both sides are compared in canonical form, so a listed /bin/x matches a program at
    // /usr/bin/x when /bin is a link.
    if (path.startsWith(QLatin1Char('/')) && QFileInfo(path).canonicalFilePath() == canonical) return true;
  }
  return false;
}

// A path as the user knows it: "~" for the home directory.
QString shown(const QString& path) {
  const QString home = QDir::homePath();
  // The slash keeps a sibling directory out: with home /home/ann, /home/ann/x becomes ~/x, but
  // /home/anna/x stays whole.
  return path.startsWith(home + QLatin1Char('/')) ? QLatin1Char('~') + path.mid(home.size()) : path;
}

// One line a path; the icon theme's files of one name, at every size, on one line.
QString listed(const QString& heading, const QStringList& paths) {
  // An empty list gives no heading at all, so the caller can append every group without testing
  // it.
  if (paths.isEmpty()) return {};
  const QString theme = xdg::DataHome() + QStringLiteral("/icons/hicolor/");
  QStringList lines;
  QMap<QString, int> icons;  // base name -> files
  for (const QString& p : paths) {
    // Two slashes after the theme directory mean a file such as 48x48/apps/name.png, counted under
    // "name". The directory 48x48/apps has one slash and gets a line of its own.
    if (p.startsWith(theme) && p.mid(theme.size()).count(QLatin1Char('/')) == 2)
      ++icons[QFileInfo(p).completeBaseName()];
    else
      lines << shown(p);
  }
  for (auto i = icons.cbegin(); i != icons.cend(); ++i)
    lines << QStringLiteral("%1*/apps/%2.* (%3 icons)").arg(shown(theme), i.key()).arg(i.value());
  // Each group starts with two newlines, which separate the groups; UninstallProgram cuts the
  // first pair off.
  return "\n\n" + heading + "\n" + lines.join(QLatin1Char('\n'));
}

}  // namespace

int UninstallProgram(const QString& program) {
  const auto found = installrecord::FindByProgram(program);
  // A record wins over the package: dpkg's list is read only when no record names this program.
  if (!found && packaged(program)) {
    msgbox::Show(nullptr,
                 QStringLiteral("Tocsin was installed by the package manager. Remove it with apt:\n\n"
                                "sudo apt remove tocsin"),
                 kCaption, msgbox::Icon::Information);
    return 1;
  }
  if (!found) {
    msgbox::Show(
        nullptr,
        QStringLiteral("There is no record of an installation of %1: nothing was removed.").arg(program),
        kCaption, msgbox::Icon::Warning);
    return 1;
  }
  const auto& [recordPath, record] = *found;
  // With several monitors' settings files there, the directory that holds them all.
  const QFileInfo ini(IniPath());
  // One settings file is named itself in the question; from two on, the directory is named
  // instead.
  const bool several = QDir(ini.path())
                           .entryList({QStringLiteral("tocsin.ini"), QStringLiteral("tocsin-*.ini")},
                                      QDir::Files | QDir::Hidden)
                           .size() > 1;
  const QString question = QStringLiteral("Remove Tocsin from this computer? Your settings stay in %1.")
                               .arg(QDir::toNativeSeparators(several ? ini.path() : ini.filePath()));
  // Checked before the question is put, and the box offers only Cancel, so nothing is removed
  // while an instance runs.
  if (!installrecord::RunningInstances(record.program).empty()) {
    msgbox::Show(
        nullptr,
        question + QStringLiteral("\n\nTocsin is running from %1. Exit it first (right mouse button, "
                                  "Exit), then choose Uninstall Tocsin again.")
                       .arg(QFileInfo(record.program).path()),
        kCaption, msgbox::Icon::Warning, QMessageBox::Cancel);
    return 1;
  }
  // Any answer but Yes ends here with 0, before the first file is touched.
  if (msgbox::Show(nullptr, question, kCaption, msgbox::Icon::Question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return 0;

  const installrecord::Outcome out = installrecord::Uninstall(recordPath, record);
  // The box holds a summary, so that it fits any screen; every path is in its details.
  const bool kept = !out.failed.isEmpty() || !out.changed.isEmpty() || !out.notOurs.isEmpty();
  QString text = QStringLiteral("Tocsin has been removed: %1 %2.")
                     .arg(out.removed.size())
                     .arg(out.removed.size() == 1 ? QStringLiteral("file or folder")
                                                  : QStringLiteral("files and folders"));
  QStringList why;
  // Adds one reason with its count, and nothing for an empty list: two changed files and one full
  // folder give "2 changed since the install, 1 not empty".
  auto count = [&](const QStringList& paths, const QString& reason) {
    if (!paths.isEmpty()) why << QStringLiteral("%1 %2").arg(paths.size()).arg(reason);
  };
  count(out.changed, QStringLiteral("changed since the install"));
  count(out.notOurs, QStringLiteral("not made by Tocsin"));
  count(out.shared, QStringLiteral("used by another installation"));
  count(out.notEmpty, QStringLiteral("not empty"));
  if (!why.isEmpty()) text += QStringLiteral("\n\nKept: ") + why.join(QStringLiteral(", ")) + ".";
  if (!out.failed.isEmpty()) text += QStringLiteral("\n\n%1 could not be removed.").arg(out.failed.size());
  QString details;
  details += listed(QStringLiteral("Could not be removed:"), out.failed);
  details += listed(QStringLiteral("Kept, changed since the install:"), out.changed);
  details += listed(QStringLiteral("Kept, not made by Tocsin:"), out.notOurs);
  details += listed(QStringLiteral("Kept, used by another installation:"), out.shared);
  details += listed(QStringLiteral("Kept, not empty:"), out.notEmpty);
  details += listed(QStringLiteral("Removed:"), out.removed);
  // mid(2) drops the two newlines in front of the first group.
  msgbox::Show(nullptr, text, kCaption, kept ? msgbox::Icon::Warning : msgbox::Icon::Information,
               QMessageBox::Ok, details.mid(2));
  return 0;
}
