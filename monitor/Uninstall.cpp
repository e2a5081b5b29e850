#include "Uninstall.h"

#include <QDir>
#include <QFileInfo>

#include "Settings.h"
#include "installrecord.h"
#include "messagebox.h"

namespace {

const QString kCaption = QStringLiteral("Uninstall Tocsin");

QString listed(const QString& heading, const QStringList& paths) {
  if (paths.isEmpty()) return {};
  return "\n\n" + heading + "\n" + paths.join(QLatin1Char('\n'));
}

}  // namespace

int UninstallProgram(const QString& program) {
  const auto found = installrecord::FindByProgram(program);
  if (!found) {
    msgbox::show(
        nullptr,
        QStringLiteral("There is no record of an installation of %1: nothing was removed.").arg(program),
        kCaption, msgbox::Icon::Warning);
    return 1;
  }
  const auto& [recordPath, record] = *found;
  const QString question = QStringLiteral("Remove Tocsin from this computer? Your settings stay in %1.")
                               .arg(QDir::toNativeSeparators(IniPath()));
  if (!installrecord::RunningInstances(record.program).empty()) {
    msgbox::show(
        nullptr,
        question + QStringLiteral("\n\nTocsin is running from %1. Exit it first (right mouse button, "
                                  "Exit), then choose Uninstall Tocsin again.")
                       .arg(QFileInfo(record.program).path()),
        kCaption, msgbox::Icon::Warning, QMessageBox::Cancel);
    return 1;
  }
  if (msgbox::show(nullptr, question, kCaption, msgbox::Icon::Question, QMessageBox::Yes | QMessageBox::No) !=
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
  msgbox::show(
      nullptr, text, kCaption,
      out.failed.isEmpty() && out.changed.isEmpty() ? msgbox::Icon::Information : msgbox::Icon::Warning);
  return 0;
}
