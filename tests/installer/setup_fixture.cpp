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
  auto now = std::make_shared<std::chrono::nanoseconds>(0);
  return {[now] { return *now; }, [now](std::chrono::nanoseconds d) { *now += d; }};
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
  setup.reset();
  dde::ClearRegistry();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace setuptest
