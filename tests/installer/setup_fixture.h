#pragma once
// Shared pieces of the installer's widget tests: test media and the four forms in a fresh home.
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
#include "fakes.h"
#include "support.h"
#include "szdd.h"

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace setuptest {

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

// The four forms, created in their order, over a fresh home, a test program manager and test media.
class TSetupWorld {
 public:
  explicit TSetupWorld(const QByteArray& groupsReply = {});
  ~TSetupWorld();
  support::TempHome home;
  std::shared_ptr<support::FakeProgMan> progman = std::make_shared<support::FakeProgMan>();
  TMedia media;
  std::unique_ptr<TSetupForm> setup;
  // Makes the pause take next to no real time.
  static TSetupForm::TPauseClock instantClock();
};

}  // namespace setuptest
