#include "Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "Autostart.h"
#include "Config.h"
#include "HelpViewer.h"
#include "Instance.h"
#include "Notifier.h"
#include "Panel.h"
#include "Settings.h"
#include "Smiley.h"
#include "StatusNotifier.h"
#include "Wsock.h"
#include "accessible.h"
#include "activation.h"
#include "fonts.h"
#include "messagebox.h"
#include "text.h"
#include "ui_PingForm.h"
#include "window.h"
#include "workspaces.h"

TPingForm* PingForm = nullptr;

TPingForm::TPingForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      probe_(ProbeAddress),
      probeCause_(LastProbeCauseText),
      clock_([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }) {
  PingForm = this;
  // Without an activation the first activation's work runs once the wait ends, as if it had come.
  activationWait_ = new ActivationWait(this, [this] {
    PlaceInCorner();
    QueueActivate();
  });
  Ui::PingForm ui;
  ui.setupUi(this);
  Panel1 = ui.Panel1;
  ServerSmiley = ui.ServerSmiley;
  ServerName = ui.ServerName;
  a11y::SetRole(this, QAccessible::Window);
  a11y::SetRole(ServerSmiley, QAccessible::Graphic);
  a11y::SetRole(ServerName, QAccessible::StaticText);
  setFont(NativeFont(QStringLiteral("System"), 13, true));

  Timer1.setInterval(10000);
  // A coarse timer may fire up to 5 percent early; the next check must never come before its interval.
  Timer1.setTimerType(Qt::PreciseTimer);
  connect(&Timer1, &QTimer::timeout, this, &TPingForm::Timer1Timer);

  Notifier = new TNotifier(this);
  VerdictAnnouncer = new Announcer(this);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setToolTipsVisible(true);  // the hint of a disabled Notify on Change
  Setup1 = PopupMenu1->addAction(QStringLiteral("&Setup"), this, &TPingForm::Setup1Click);
  NewMonitor1 = PopupMenu1->addAction(QStringLiteral("New &Monitor"), this, &TPingForm::NewMonitor1Click);
  Notify1 = PopupMenu1->addAction(QStringLiteral("&Notify on Change"));
  Notify1->setCheckable(true);
  connect(Notify1, &QAction::triggered, this, &TPingForm::Notify1Click);
  Login1 = PopupMenu1->addAction(QStringLiteral("Start at &Login"));
  Login1->setCheckable(true);
  connect(Login1, &QAction::triggered, this, &TPingForm::Login1Click);
  N2 = PopupMenu1->addSeparator();
  Exit1 = PopupMenu1->addAction(QStringLiteral("&Exit"), this, &TPingForm::Exit1Click);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TPingForm::PopupMenu1Popup);

  FormCreate();
  Panel1->installEventFilter(this);
  setupAgain_.setSingleShot(true);
  setupAgain_.setInterval(kMenuRequestMs);
  connect(&setupAgain_, &QTimer::timeout, this, [this] {
    if (MonitorSettings.NoAddress && !dialogOpen_ && !PopupMenu1->isVisible()) Setup1Click();
  });

  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  ShowOnAllWorkspaces(this);
}

TPingForm::~TPingForm() {
  if (PingForm == this) PingForm = nullptr;
}

void TPingForm::FormCreate() {
  ServerSmiley->setMood(TSmiley::smIndifferent);
  setVerdict(QStringLiteral("Checking"));
  MonitorSettings.NoAddress = false;
  ServerName->setCaption(ReadStartupSettings(MonitorSettings, &notifyOn_));
  updateAccessibleName();
  FitToName();
  Timer1.setInterval(int(MonitorSettings.Frequency) * 1000);  // at most 3,600,000 ms
  FirstActivation = true;
}

void TPingForm::FitToName() {
  int label = 10 * text::CodePointCount(ServerName->Caption());
  // A window wider than the screen would put the face off it: it is the screen's width instead, and the
  // name is cut with an ellipsis.
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const bool tooWide = s && label + 50 > s->geometry().width();
  if (tooWide) label = qMax(0, s->geometry().width() - 50);
  ServerName->setElideCaption(tooWide);
  ServerName->resize(label, ServerName->height());
  // A fixed size (minimum and maximum equal) tells tiling window managers and compositors that this is no
  // window to tile: they float it.
  setFixedSize(ServerName->width() + 50, height());
}

void TPingForm::PlaceInCorner() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect g = s->geometry();  // the whole screen, task bars included
  if (instance_) {
    instance_->SetState(Place(), MonitorSettings.ScreenLocation, width());
    qsizetype me = 0;
    const QList<instance::Member> stack = instance_->Stack(&me);
    if (stack.size() > 1) {
      move(instance::StackPosition(stack, me, g, height()));
      return;
    }
  }
  const int right = g.left() + g.width() - width();
  const int bottom = g.top() + g.height() - height();
  switch (MonitorSettings.ScreenLocation) {
    case 1:
      move(g.left(), g.top());
      break;
    case 2:
      move(right, g.top());
      break;
    case 3:
      move(g.left(), bottom);
      break;
    case 4:
      move(right, bottom);
      break;
    default:
      break;
  }
}

void TPingForm::setInstance(TInstance* instance) {
  instance_ = instance;
  connect(instance, &TInstance::stackChanged, this, &TPingForm::PlaceInCorner);
  connect(instance, &TInstance::activateRequested, this, &TPingForm::ActivateFromOtherStart);
}

QString TPingForm::Place() const {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  // ":1" and ":1.0" are one display; the screen is Qt's.
  QString display = qEnvironmentVariable("DISPLAY");
  const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
  const qsizetype dot = display.indexOf(QLatin1Char('.'), colon);
  if (colon >= 0 && dot > colon) display.truncate(dot);
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return display + QLatin1Char('/') + (s ? s->name() : QString());
}

void TPingForm::ActivateFromOtherStart(const QByteArray& startupId, const QByteArray& activationToken) {
  if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken);
  PlaceInCorner();
  // An open dialog (setup, About) is what the user meets: it comes to the front instead.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    ActivateWithStartupId(modal, startupId);
  } else if (isActiveWindow()) {
    QueueActivate();  // no activation event comes for a window that is active already
  } else {
    ActivateWithStartupId(this, startupId);
  }
  qunsetenv("XDG_ACTIVATION_TOKEN");  // not handed on to a monitor that New Monitor starts
}

bool TPingForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) {
    PlaceInCorner();
    QueueActivate();
  }
  return QWidget::event(e);
}

bool TPingForm::eventFilter(QObject* o, QEvent* e) {
  if (o == Panel1 && e->type() == QEvent::Paint && afterFirstPaint_) {
    QMetaObject::invokeMethod(this, std::exchange(afterFirstPaint_, {}), Qt::QueuedConnection);
  }
  return QWidget::eventFilter(o, e);
}

void TPingForm::FormsCreated() {
  if (isActiveWindow() || activationWait_->Ended()) QueueActivate();
}

// Opening the setup dialog from inside an activation would activate this window again when the dialog
// closes, and so recurse; the rest of the activation therefore runs as a queued call, at most one pending.
void TPingForm::QueueActivate() {
  if (activatePending_ || dialogOpen_) return;
  activatePending_ = true;
  QMetaObject::invokeMethod(this, &TPingForm::FormActivate, Qt::QueuedConnection);
}

void TPingForm::FormActivate() {
  activatePending_ = false;
  if (dialogOpen_ || checking_ || !Setupfrm) return;
  if (!FirstActivation) return;
  if (MonitorSettings.NoAddress) {
    // Closing the dialog activates this window: opening the dialog again at once would leave no way to
    // the menu and its Exit.
    if (!setupClosedWithoutAddress_.isValid()) {
      Setup1Click();
      return;
    }
    if (setupClosedWithoutAddress_.elapsed() < kSetupClosingMs) return;
    // An activation by a right press or Shift+F10 opens the menu instead (contextMenuEvent stops this).
    setupAgain_.start();
    return;
  }
  SetTopmost(true);
  PingServer();
  repaint();
  FirstActivation = false;
  EnableTimer1();
}

void TPingForm::Timer1Timer() {
  PingServer();
}

void TPingForm::PingServer() {
  Timer1.stop();
  // Only the face changes on screen (the verdict is its accessible name): repainting it alone flushes a
  // 26x26 area, not the window.
  ServerSmiley->setMood(TSmiley::smIndifferent);
  setVerdict(QStringLiteral("Checking"));
  ServerSmiley->repaint();
  CheckStatus = chNoAddress;
  if (!MonitorSettings.NoAddress) {
    checking_ = true;
    CheckStatus = probe_(MonitorSettings.ServerAddress);
    checking_ = false;
  }
  ServerSmiley->setMood(CheckStatus == chReachable ? TSmiley::smHappy : TSmiley::smSad);
  setVerdict(CheckStatus == chReachable ? QStringLiteral("Server answers")
                                        : QStringLiteral("Server does not answer"));
  ServerSmiley->repaint();
  CheckEnded();
  EnableTimer1();
}

// "for N minutes" (whole minutes, rounded down), "for less than a minute" below one; "for at least N
// minutes" when the time is only a lower bound.
static QString NoAnswerFor(qint64 ms, bool known) {
  const qint64 minutes = qMax<qint64>(0, ms) / 60000;
  if (minutes == 0) return QStringLiteral("for less than a minute");
  return QStringLiteral("for %1%2 %3")
      .arg(known ? QString() : QStringLiteral("at least "))
      .arg(minutes)
      .arg(minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
}

// The hint's second line, the tray, and the notification of a changed verdict.
void TPingForm::CheckEnded() {
  const bool answered = CheckStatus == chReachable;
  const QTime end = QTime::currentTime();
  const qint64 endMs = clock_();
  if (!firstCheckEnd_) firstCheckEnd_ = endMs;
  const bool changed = lastAnswered_ ? *lastAnswered_ != answered : !answered;  // a sad first verdict counts
  if (lastAnswered_ && *lastAnswered_ != answered) since_ = end;
  lastAnswered_ = answered;
  const QString cause = CheckStatus == chNoAddress ? QStringLiteral("No address set") : probeCause_();
  const QString checked = end.toString(QStringLiteral("HH:mm:ss"));
  const QString since = since_ ? since_->toString(QStringLiteral("HH:mm:ss")) : QString();
  statusLine_ = cause + QStringLiteral(" \u2014 checked ") + checked;
  QString body = statusLine_;
  if (since_) statusLine_ += QStringLiteral(", since ") + since;
  if (since_ && since != checked) body += QStringLiteral(", since ") + since;
  if (answered && changed) {
    // How long it did not answer: from the last check that answered, or at least from the first check.
    const bool known = lastAnswerEnd_.has_value();
    body += QStringLiteral("; no answer ") +
            NoAnswerFor(endMs - (known ? *lastAnswerEnd_ : *firstCheckEnd_), known);
  }
  if (answered) lastAnswerEnd_ = endMs;
  SetHint(QStringLiteral("Right mouse button for menu.\n") + statusLine_);
  setCheckDescription(statusLine_);
  if (TrayIcon) TrayIcon->setIcon(QIcon(ServerSmiley->Picture()));
  if (TrayItem) TrayItem->SetIcon(ServerSmiley->Picture());
  // A screen reader reads the window's name when the window becomes active, but not when it changes.
  if (changed && isActiveWindow()) VerdictAnnouncer->Announce(accessibleName());
  if (changed && notifyOn_) {
    const QString name = NameForPeople();
    Notifier->Notify(
        answered ? name + QStringLiteral(" answers again") : name + QStringLiteral(" is not answering"), body,
        !answered, ServerSmiley->Picture().toImage());
  }
}

void TPingForm::SetHint(const QString& hint) {
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1),
                     static_cast<QWidget*>(ServerSmiley), static_cast<QWidget*>(ServerName)})
    w->setToolTip(hint);
  if (TrayIcon) TrayIcon->setToolTip(hint);
  if (TrayItem) TrayItem->SetToolTip(hint);
}

void TPingForm::ShowInTray() {
  if (TrayIcon || TrayItem) return;
  static const QString kTrayBus = QStringLiteral("tocsin-tray");
  if (const QString address = SessionBusAddress(); !address.isEmpty()) {
    const QDBusConnection bus = QDBusConnection::connectToBus(address, kTrayBus);
    if (bus.isConnected()) {
      TrayItem = new TStatusNotifierItem(
          bus, PopupMenu1, [this] { PopupMenu1Popup(); }, this);
      if (TrayItem->IsExported()) {
        TrayItem->SetIcon(ServerSmiley->Picture());
        TrayItem->SetToolTip(toolTip());
        return;
      }
      delete std::exchange(TrayItem, nullptr);
    }
    QDBusConnection::disconnectFromBus(kTrayBus);
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  TrayIcon = new QSystemTrayIcon(QIcon(ServerSmiley->Picture()), this);
  TrayIcon->setContextMenu(PopupMenu1);
  TrayIcon->setToolTip(toolTip());
  TrayIcon->show();
}

// The toggles' states as they are now: the notification service and the autostart entry may have changed.
void TPingForm::PopupMenu1Popup() {
  const TNotifier::Service service = Notifier->Check();
  Notify1->setEnabled(service == TNotifier::Service::Available);
  Notify1->setToolTip(TNotifier::Hint(service));
  notifyOn_ = ReadNotifySetting();
  Notify1->setChecked(notifyOn_);
  Login1->setChecked(AutostartEnabled());
  const QString unavailable = AutostartUnavailable(QCoreApplication::applicationFilePath());
  Login1->setEnabled(unavailable.isEmpty() || Login1->isChecked());  // an entry in effect can be turned off
  Login1->setToolTip(unavailable);
}

void TPingForm::Notify1Click(bool on) {
  if (const atomicfile::Result r = WriteNotifySetting(on); !r.ok()) {
    Notify1->setChecked(notifyOn_);
    ShowUnableToWrite(this, IniPath(), atomicfile::MessageOf(r));
    return;
  }
  notifyOn_ = on;
  Notify1->setChecked(on);
}

void TPingForm::Login1Click(bool on) {
  if (const atomicfile::Result r = SetAutostart(on, QCoreApplication::applicationFilePath()); !r.ok()) {
    Login1->setChecked(AutostartEnabled());
    ShowUnableToWrite(this, AutostartPath(), atomicfile::MessageOf(r));
    return;
  }
  Login1->setChecked(AutostartEnabled());
}

void TPingForm::Setup1Click() {
  Timer1.stop();
  SetTopmost(false);
  Setupfrm->ReloadOnActivate = true;
  dialogOpen_ = true;
  Setupfrm->exec();
  dialogOpen_ = false;
  ServerName->setCaption(MonitorSettings.ServerNameText);
  updateAccessibleName();
  FitToName();
  MonitorSettings.NoAddress = MonitorSettings.ServerAddress == BlankAddress;
  updateAccessibleName();  // the address it shows
  MonitorSettings.Frequency = ClampFrequency(MonitorSettings.Frequency);
  MonitorSettings.ScreenLocation = ClampScreenLocation(MonitorSettings.ScreenLocation);
  Timer1.setInterval(int(MonitorSettings.Frequency) * 1000);
  PlaceInCorner();
  SetTopmost(true);
  EnableTimer1();
  if (MonitorSettings.NoAddress)
    setupClosedWithoutAddress_.start();
  else
    setupClosedWithoutAddress_.invalidate();
  // The activation that closing the dialog brings may have come while the dialog was still open.
  if (isActiveWindow()) QueueActivate();
}

void TPingForm::NewMonitor1Click() {
  const QString path = NewMonitorIniPath();
  if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--config"), path}))
    msgbox::Show(this, QStringLiteral("Unable to start a monitor for %1.").arg(path),
                 QStringLiteral("Tocsin"), msgbox::Icon::Critical);
}

void TPingForm::Exit1Click() {
  Timer1.stop();
  close();
}

void TPingForm::closeEvent(QCloseEvent* e) {
  Timer1.stop();
  setupAgain_.stop();
  e->accept();
  // Closing the main form ends the program, whatever other windows (the help) are open.
  CloseHelpViewer();
  QCoreApplication::quit();
}

void TPingForm::EnableTimer1() {
  Timer1.start();
  if (!Timer1.isActive()) throw std::runtime_error("Not enough timers available");
}

bool TPingForm::Topmost() const {
  return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Switches the stay-on-top state on the native window: setWindowFlags() would hide the window and
// create it anew.
void TPingForm::SetTopmost(bool on) {
  ::SetTopmost(this, on);
  // Some window managers forget the window's desktop when its state changes.
  SendOnAllWorkspaces(this);
}

// The status window is never left minimised (it has no button for it, but a window manager may still do
// it): the monitor would be out of sight until the user found it.
void TPingForm::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

void TPingForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Panel1->setGeometry(rect());
}

void TPingForm::contextMenuEvent(QContextMenuEvent* e) {
  setupAgain_.stop();
  PopupMenu1->popup(e->globalPos());
  e->accept();
}

// Shift+F10 opens the menu as the Menu key does, for keyboards without one.
void TPingForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
    const QPoint at = rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
    contextMenuEvent(&menu);
    return;
  }
  QWidget::keyPressEvent(e);
}

void TPingForm::setVerdict(const QString& verdict) {
  if (verdict == verdict_) return;
  verdict_ = verdict;
  a11y::SetName(ServerSmiley, verdict);
  updateAccessibleName();
}

QString TPingForm::NameForPeople() const {
  if (!IniPathGiven()) return ServerName->Caption();
  const QString address =
      MonitorSettings.NoAddress ? QStringLiteral("no address") : MonitorSettings.ServerAddress;
  return QStringLiteral("%1 (%2)").arg(ServerName->Caption(), address);
}

void TPingForm::updateAccessibleName() {
  a11y::SetName(this, QStringLiteral("Tocsin: %1, %2").arg(NameForPeople(), verdict_));
}

void TPingForm::setCheckDescription(const QString& description) {
  a11y::SetDescription(ServerSmiley, description);
}
