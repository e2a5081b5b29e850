#pragma once
// Shared fakes of the tests: a program manager, a paint counter for any widget, and a driver that acts on
// modal dialogs while their loops run.
#include <QDialog>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dde.h"

namespace support {

// A program manager to register under "PROGMAN": answers the request "Groups" (any case) with groupsReply
// (nullopt: no data; answers false: never), records every execute it carries out, and fails the execute
// numbered refuseAt (counted from 1 over the fake's life), if set.
class FakeProgMan : public TDdeServer, public std::enable_shared_from_this<FakeProgMan> {
 public:
  std::optional<QByteArray> groupsReply = QByteArray();
  bool answers = true;
  int refuseAt = 0;
  int executes = 0;                  // executes offered, refused ones included
  int open = 0;                      // conversations alive
  QString topic;                     // the topic of the last connection
  QStringList commands;              // executes carried out, without the terminating zero
  std::vector<QByteArray> executed;  // executes carried out, with their zero

  QStringList Topics() const override { return {"PROGMAN"}; }
  std::unique_ptr<TDdeServerConv> Connect(const QString& topic) override;

  // A fake registered under "PROGMAN".
  static std::shared_ptr<FakeProgMan> registered();
};

// Counts the paint events of a widget; onPaint, if set, runs at each before the widget paints.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget);
  int paints = 0;
  std::function<void()> onPaint;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

// Acts on modal dialogs while their loops run: each showing of a top-level dialog (of any dialog, or of
// `only`) gets the next step, run from the dialog's loop once the dialog is visible and, with Wait::Active,
// also the active window (a dialog that does not become active within 5 s fails the test and is closed).
// A showing with no step left runs onExtra, if set.
class ModalDriver : public QObject {
 public:
  enum class Wait { Shown, Active };
  using Step = std::function<void(QDialog*)>;
  explicit ModalDriver(Wait wait = Wait::Shown, QDialog* only = nullptr, std::vector<Step> steps = {});
  explicit ModalDriver(std::vector<Step> steps) : ModalDriver(Wait::Shown, nullptr, std::move(steps)) {}
  void add(Step step) { steps_.push_back(std::move(step)); }
  bool done() const { return next_ >= steps_.size(); }
  int opened() const { return opened_; }  // showings acted on (a step or onExtra)
  QStringList shown;                      // window titles of the dialogs shown, in order
  Step onExtra;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void whenReady(QDialog* dialog);
  void act(QDialog* dialog);

  Wait wait_;
  QDialog* only_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int opened_ = 0;
};

// Runs f inside dialog's modal loop once it is shown and active. Fails the test and closes the dialog when
// that does not happen within 5 s.
void WhenShown(QDialog* dialog, std::function<void()> f);

}  // namespace support
