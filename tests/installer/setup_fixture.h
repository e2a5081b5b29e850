#pragma once
// Shared pieces of the installer's widget tests: a program manager that records commands and can refuse
// the n-th one, a driver that acts on each modal page when it shows, and the four forms in a fresh home.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>

#include "Exitset.h"
#include "Install.h"
#include "Main.h"
#include "Welcome.h"
#include "bytes.h"
#include "dde.h"
#include "support.h"
#include "szdd.h"

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace setuptest {

// A program manager under "PROGMAN": answers "Groups" with a fixed reply, records every execute it carries
// out and fails the execute numbered refuseAt (counted from 1 over the whole test), if set.
class TTestProgMan : public TDdeServer, public std::enable_shared_from_this<TTestProgMan> {
 public:
  QByteArray groupsReply;
  int refuseAt = 0;
  int executes = 0;
  QStringList commands;  // carried out, without the terminating zero

  QStringList Topics() const override { return {"PROGMAN"}; }
  std::unique_ptr<TDdeServerConv> Connect(const QString&) override;
};

// The installation media in a temporary directory: the program (compressed), the description file and the
// help file (compressed), as the build makes them.
struct TMedia {
  QTemporaryDir dir;
  QByteArray program = QByteArray(
                           "\x7f"
                           "ELF pretend program ") +
                       QByteArray(3000, 'p') + "end";
  QByteArray description = "Tocsin 1.0: watches one server.\r\n";
  QByteArray help = "<html><body>Tocsin help " + QByteArray(500, 'h') + "</body></html>";
  TMedia();
  QString path() const { return dir.path() + "/"; }
  void write(const QString& name, const QByteArray& bytes);
  static QByteArray compressed(const QByteArray& data);
};

// Acts on each top-level dialog when it is shown (after its modal loop has started). Each step gets the
// dialog; the steps run in order, one for each showing.
class TPageDriver : public QObject {
 public:
  using Step = std::function<void(QDialog*)>;
  explicit TPageDriver(std::deque<Step> steps = {});
  void add(Step step) { steps_.push_back(std::move(step)); }
  // Window titles of the dialogs shown, in order.
  QStringList shown;
  bool done() const { return steps_.empty(); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  std::deque<Step> steps_;
};

// The four forms, created in their order, over a fresh home, a test program manager and test media.
class TSetupWorld {
 public:
  explicit TSetupWorld(const QByteArray& groupsReply = {});
  ~TSetupWorld();
  support::TempHome home;
  std::shared_ptr<TTestProgMan> progman = std::make_shared<TTestProgMan>();
  TMedia media;
  std::unique_ptr<TSetupForm> setup;
  // Makes the pause take no real time.
  static TSetupForm::TPauseClock instantClock();
};

QByteArray readAll(const QString& path);

}  // namespace setuptest
