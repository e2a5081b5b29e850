#include "Uninstall.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include "Settings.h"
#include "installrecord.h"
#include "messagebox.h"
#include "xdg.h"

namespace {

const QString kCaption = QStringLiteral("Uninstall Tocsin");

// A path as the user knows it: "~" for the home directory.
QString shown(const QString& path) {
  const QString home = QDir::homePath();
  return path.startsWith(home + QLatin1Char('/')) ? QLatin1Char('~') + path.mid(home.size()) : path;
}

// One line a path; the icon theme's files of one name, at every size, on one line.
QString listed(const QString& heading, const QStringList& paths) {
  if (paths.isEmpty()) return {};
  const QString theme = xdg::DataHome() + QStringLiteral("/icons/hicolor/");
  QStringList lines;
  QMap<QString, int> icons;  // base name -> files
  for (const QString& p : paths) {
    if (p.startsWith(theme) && p.mid(theme.size()).count(QLatin1Char('/')) == 2)
      ++icons[QFileInfo(p).completeBaseName()];
    else
      lines << shown(p);
  }
  for (auto i = icons.cbegin(); i != icons.cend(); ++i)
    lines << QStringLiteral("%1*/apps/%2.* (%3 icons)").arg(shown(theme), i.key()).arg(i.value());
  return "\n\n" + heading + "\n" + lines.join(QLatin1Char('\n'));
}

}  // namespace

int UninstallProgram(const QString& program) {
  const auto found = installrecord::FindByProgram(program);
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
  const bool several = QDir(ini.path())
                           .entryList({QStringLiteral("tocsin.ini"), QStringLiteral("tocsin-*.ini")},
                                      QDir::Files | QDir::Hidden)
                           .size() > 1;
  const QString question = QStringLiteral("Remove Tocsin from this computer? Your settings stay in %1.")
                               .arg(QDir::toNativeSeparators(several ? ini.path() : ini.filePath()));
  if (!installrecord::RunningInstances(record.program).empty()) {
    msgbox::Show(
        nullptr,
        question + QStringLiteral("\n\nTocsin is running from %1. Exit it first (right mouse button, "
                                  "Exit), then choose Uninstall Tocsin again.")
                       .arg(QFileInfo(record.program).path()),
        kCaption, msgbox::Icon::Warning, QMessageBox::Cancel);
    return 1;
  }
  if (msgbox::Show(nullptr, question, kCaption, msgbox::Icon::Question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return 0;

  const installrecord::Outcome out = installrecord::Uninstall(recordPath, record);
  QString text = out.failed.isEmpty() && out.changed.isEmpty()
                     ? QStringLiteral("Tocsin has been removed.")
                     : QStringLiteral("Tocsin has been removed, except:");
  text += listed(QStringLiteral("Kept, changed since the install:"), out.changed);
  text += listed(QStringLiteral("Could not be removed:"), out.failed);
  text += listed(QStringLiteral("Kept, used by another installation:"), out.shared);
  text += listed(QStringLiteral("Kept, not empty:"), out.notEmpty);
  text += listed(QStringLiteral("Removed:"), out.removed);
  msgbox::Show(
      nullptr, text, kCaption,
      out.failed.isEmpty() && out.changed.isEmpty() ? msgbox::Icon::Information : msgbox::Icon::Warning);
  return 0;
}
