#include "setup_fixture.h"

#include <QEvent>

namespace setuptest {

namespace {
class TConv : public TDdeServerConv {
 public:
  explicit TConv(std::shared_ptr<TTestProgMan> s) : server_(std::move(s)) {}
  void Request(const QString& item, Reply reply) override {
    if (item.compare("Groups", Qt::CaseInsensitive) == 0)
      reply(server_->groupsReply);
    else
      reply(std::nullopt);
  }
  bool Execute(const QByteArray& data) override {
    ++server_->executes;
    if (server_->executes == server_->refuseAt) return false;
    QByteArray command = data;
    if (command.endsWith('\0')) command.chop(1);
    server_->commands << QString::fromUtf8(command);
    return true;
  }

 private:
  std::shared_ptr<TTestProgMan> server_;
};
}  // namespace

std::unique_ptr<TDdeServerConv> TTestProgMan::Connect(const QString&) {
  return std::make_unique<TConv>(shared_from_this());
}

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
  szdd::compress(data, sink);
  return out;
}

TPageDriver::TPageDriver(std::deque<Step> steps) : steps_(std::move(steps)) {
  qApp->installEventFilter(this);
}

bool TPageDriver::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Show) {
    auto* dialog = qobject_cast<QDialog*>(o);
    if (dialog && dialog->isWindow()) {
      shown << dialog->windowTitle();
      if (!steps_.empty()) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        // After the dialog's modal loop has started.
        QTimer::singleShot(0, dialog, [step, dialog] { step(dialog); });
      }
    }
  }
  return false;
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

QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace setuptest
