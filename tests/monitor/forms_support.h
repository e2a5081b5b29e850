#pragma once
// Shared fixture of the monitor's widget tests: a fresh HOME, the forms created in the program's order,
// an injected probe, and a way to act inside a modal dialog's loop.
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "About.h"
#include "Config.h"
#include "HelpViewer.h"
#include "Main.h"
#include "Settings.h"
#include "Smiley.h"
#include "fakes.h"
#include "support.h"

namespace formstest {

using support::WhenShown;

// Answers every opening of a modal dialog with the next of its actions, run inside the dialog's loop once
// the dialog is shown and active. An opening beyond the actions fails the test and ends the loop of
// openings by hiding stop (the window whose activations open the dialog).
class DialogScript : public support::ModalDriver {
 public:
  DialogScript(QDialog* dialog, QWidget* stop) : ModalDriver(Wait::Active, dialog) {
    onExtra = [stop](QDialog* d) {
      ADD_FAILURE() << "the dialog opened once more than expected";
      stop->hide();
      d->done(2);
    };
  }
  void then(std::function<void()> action) {
    add([action = std::move(action)](QDialog*) { action(); });
  }
};

class Forms : public ::testing::Test {
 protected:
  void SetUp() override { MonitorSettings = TMonitorSettings{}; }
  void TearDown() override {
    CloseHelpViewer();
    about.reset();
    setup.reset();
    ping.reset();
  }

  void writeIni(const QByteArray& content) {
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QByteArray readIni() {
    QFile f(IniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The forms in the program's order; the probe records each address and answers probeResult.
  void create() {
    ping = std::make_unique<TPingForm>();
    ping->setProbe([this](const QString& address) {
      probed.push_back(address);
      if (duringProbe) duringProbe();
      return probeResult;
    });
    setup = std::make_unique<TSetupfrm>(ping.get());
    about = std::make_unique<TAboutBox>(setup.get());
  }
  // Shows the status window and activates it, as the program does.
  void start() {
    ping->show();
    ping->activateWindow();
  }
  // Makes another window active, then the status window again: its next activation.
  void activateAgain() {
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 5000));
    other.hide();
    ping->activateWindow();
  }

  support::TempHome home;
  support::BoxRecorder boxes;
  std::unique_ptr<TPingForm> ping;
  std::unique_ptr<TSetupfrm> setup;
  std::unique_ptr<TAboutBox> about;
  std::vector<QString> probed;
  qint16 probeResult = 0;
  std::function<void()> duringProbe;
};

}  // namespace formstest
