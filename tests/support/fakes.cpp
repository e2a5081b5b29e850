/*
 * Stands in for a DDE server and watches widgets through event filters that return false, so
 * events still reach their targets. Conversations share ownership of the server object and record
 * into its public fields, where a test reads them. For the modal driver, a dialog's Show event
 * leads to whenReady, which defers act to a timer so that the step runs later, from an event loop.
 */
#include "fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace support {

namespace {
class FakeConversation : public TDdeServerConv {
 public:
  explicit FakeConversation(std::shared_ptr<FakeProgMan> server) : server_(std::move(server)) {
    ++server_->open;
  }
  ~FakeConversation() override { --server_->open; }
  void Request(const QString& item, Reply reply) override {
    // Leaves reply uncalled, so the client meets silence, which differs from being told there is
    // no data (nullopt).
    if (!server_->answers) return;
    reply(item.compare("Groups", Qt::CaseInsensitive) == 0 ? server_->groupsReply : std::nullopt);
  }
  bool Execute(const QByteArray& data) override {
    // Counts before comparing, so a refused execute uses up its number: with refuseAt 2 the second
    // call fails and the third succeeds. Zero never matches, as the first call already counts 1.
    if (++server_->executes == server_->refuseAt) return false;
    QByteArray command = data;
    if (command.endsWith('\0')) command.chop(1);
    server_->commands << QString::fromUtf8(command);
    server_->executed.push_back(data);
    return true;
  }

 private:
  std::shared_ptr<FakeProgMan> server_;
};
}  // namespace

std::unique_ptr<TDdeServerConv> FakeProgMan::Connect(const QString& t) {
  topic = t;
  // shared_from_this needs a FakeProgMan already owned by a shared_ptr, as registered() makes it.
  return std::make_unique<FakeConversation>(shared_from_this());
}

std::shared_ptr<FakeProgMan> FakeProgMan::registered() {
  auto s = std::make_shared<FakeProgMan>();
  dde::RegisterServer("PROGMAN", s);
  return s;
}

PaintCounter::PaintCounter(QWidget* widget) {
  widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::Paint) {
    ++paints;
    if (onPaint) onPaint();
  }
  return false;
}

ModalDriver::ModalDriver(Wait wait, QDialog* only, std::vector<Step> steps)
    : wait_(wait), only_(only), steps_(std::move(steps)) {
  if (only)
    only->installEventFilter(this);
  else
    qApp->installEventFilter(this);
}

bool ModalDriver::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::Show) return false;
  auto* dialog = qobject_cast<QDialog*>(o);
  // A filter on qApp also sees child widgets being shown; isWindow drops embedded dialogs.
  if (!dialog || !dialog->isWindow() || (only_ && dialog != only_)) return false;
  shown << dialog->windowTitle();
  whenReady(dialog);
  return false;
}

void ModalDriver::whenReady(QDialog* dialog) {
  if (wait_ == Wait::Active) {
    WhenShown(dialog, [this, dialog] { act(dialog); });
    return;
  }
  // After the dialog's modal loop has started.
  QTimer::singleShot(0, dialog, [this, dialog] { act(dialog); });
}

void ModalDriver::act(QDialog* dialog) {
  ++opened_;
  if (next_ < steps_.size()) {
    // Copies the step and advances next_ before the call, because a step may open another dialog,
    // whose act then takes the following step, or may call add and reallocate steps_.
    Step step = steps_[next_++];
    step(dialog);
  } else if (onExtra) {
    onExtra(dialog);
  }
}

void WhenShown(QDialog* dialog, std::function<void()> f) {
  auto* poll = new QTimer(dialog);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, f, clock] {
    if (dialog->isVisible() && dialog->isActiveWindow()) {
      // Stops before calling f: if f runs a nested event loop, a live timer would fire again and
      // call f twice.
      poll->stop();
      poll->deleteLater();
      f();
    } else if (clock->elapsed() > 5000) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "dialog " << dialog->objectName().toStdString() << " did not become active";
      dialog->done(2);
    }
  });
  poll->start();
}

}  // namespace support
