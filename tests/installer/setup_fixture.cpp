/*
 * Writes small installation media to a temporary directory and builds the installer's forms over
 * them. The constructor registers the fake PROGMAN server before any form exists, then gives the
 * forms a fast clock and the media's path. The destructor also clears the process-wide state.
 */
#include "setup_fixture.h"

#include <QEvent>

namespace setuptest {

TMedia::TMedia() {
  write("Tocsin.ex_", compressed(program));
  write("File_id.diz", description);
  write("Tocsin.hl_", compressed(help));
}

void TMedia::write(const QString& name, const QByteArray& bytes) {
  QFile f(dir.path() + "/" + name);
  // A short write counts as a failure too; the failure is non-fatal, so the constructor goes on to
  // the next file.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << name.toStdString();
}

QByteArray TMedia::compressed(const QByteArray& data) {
  QByteArray out;
  bytes::MemorySink sink(out);
  szdd::Compress(data, sink);
  return out;
}

TSetupForm::TPauseClock TSetupWorld::instantClock() {
  // A million times faster than real time: each pause still runs its loop once, for well under a millisecond.
  static constexpr double kRate = 1e6;
  const auto start = std::chrono::steady_clock::now();
  // One real microsecond after the start reads as one second.
  return {[start] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                (std::chrono::steady_clock::now() - start) * kRate);
          },
          kRate};
}

TSetupWorld::TSetupWorld(const QByteArray& groupsReply) {
  dde::ClearRegistry();
  progman->groupsReply = groupsReply;
  dde::RegisterServer("PROGMAN", progman);
  setup = std::make_unique<TSetupForm>();
  new TWelcomeForm(setup.get());
  new TInstallForm(setup.get());
  new TExitForm(setup.get());
  setup->SetPauseClock(instantClock());
  InstallForm->SourceDir = media.path();
}

TSetupWorld::~TSetupWorld() {
  // The forms go first, while the fake server is still registered.
  setup.reset();
  dde::ClearRegistry();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace setuptest
