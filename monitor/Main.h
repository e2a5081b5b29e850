#pragma once
// The status window: a frameless, always-on-top window in a corner of the screen with the mood face and
// the server's name. Its check cycle probes the server at the chosen interval, counted from the end of the
// previous check; the right mouse button opens a menu with Setup, Notify on Change, Start at Login and Exit.
// Its hint tells, below the menu line, why the face looks as it does and since when.
#include <QElapsedTimer>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QAction;
class QSystemTrayIcon;
class TStatusNotifierItem;
class TInstance;
class TNotifier;
class TPanel;
class TSmiley;
class Announcer;
class ActivationWait;

// Outcome of the last check.
enum : qint16 { chReachable = 0, chUnreachable = 1, chNoAddress = 9 };

class TPingForm : public QWidget {
  Q_OBJECT
 public:
  using Probe = std::function<qint16(const QString& address)>;
  using ProbeCauseText = std::function<QString()>;
  // Milliseconds on a monotonic clock.
  using Clock = std::function<qint64()>;

  // Creates the window (FormCreate): reads the start-up settings and fits the window to the name.
  explicit TPingForm(QWidget* parent = nullptr);
  ~TPingForm() override;

  // The check's probe; ProbeAddress unless a test injects another.
  void setProbe(Probe probe) { probe_ = std::move(probe); }
  // The text of the last probe's cause; LastProbeCauseText unless a test injects another.
  void setProbeCause(ProbeCauseText cause) { probeCause_ = std::move(cause); }
  // The clock that times how long the server did not answer; a steady clock unless a test injects another.
  void setClock(Clock clock) { clock_ = std::move(clock); }

  void FitToName();
  // Places the window in its corner, or, with other monitors in the same corner, in its place in their
  // stack (TInstance).
  void PlaceInCorner();
  // The monitor's lock and its stack with the other monitors; none: the window stands alone in its corner.
  void setInstance(TInstance* instance);
  // The display and screen the window is on, as the stack compares them; empty where the program does not
  // place its window (Wayland).
  QString Place() const;
  void PingServer();
  void Setup1Click();
  // Starts a monitor on a new settings file beside the default one (NewMonitorIniPath()).
  void NewMonitor1Click();
  void Exit1Click();
  void Timer1Timer();

  bool Topmost() const;

  // The face's name in words, as a screen reader reads it: "Checking" from the start of a check (and
  // before the first), then "Server answers" or "Server does not answer". It follows the check, not the
  // mood a mouse press shows.
  QString Verdict() const { return verdict_; }
  // The face's accessible description: the cause and time of the last check, when it is known.
  void setCheckDescription(const QString& description);

  // Runs f once, just after the window's first paint (the program creates its dialogs then).
  void setAfterFirstPaint(std::function<void()> f) { afterFirstPaint_ = std::move(f); }
  // The setup dialog exists now: an activation that came before it is carried out.
  void FormsCreated();
  // Shows the face in the system tray as well, with the same menu and hint: a StatusNotifierItem on the
  // session bus, which a tray that starts later shows too; without a bus, Qt's tray icon when a tray is
  // there.
  void ShowInTray();

  // The hint's second line: "<cause> — checked HH:mm:ss[, since HH:mm:ss]"; empty before the first check.
  QString StatusLine() const { return statusLine_; }
  // The menu toggles.
  void Notify1Click(bool on);
  void Login1Click(bool on);
  // While no address is set: activations this soon after the setup dialog closed do not reopen it; a later
  // activation reopens it after this wait, unless the press or key that activated the window asks for the
  // menu.
  static constexpr int kSetupClosingMs = 1000;
  static constexpr int kMenuRequestMs = 200;

  TPanel* Panel1;
  TSmiley* ServerSmiley;
  TPanel* ServerName;
  QTimer Timer1;
  QMenu* PopupMenu1;
  QAction* Setup1;
  QAction* NewMonitor1;
  QAction* Notify1;
  QAction* Login1;
  QAction* N2;
  QAction* Exit1;
  QSystemTrayIcon* TrayIcon = nullptr;
  TStatusNotifierItem* TrayItem = nullptr;
  TNotifier* Notifier;
  // Speaks a change of verdict while the window is active.
  Announcer* VerdictAnnouncer;

  qint16 CheckStatus = chNoAddress;
  bool FirstActivation = false;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void FormCreate();
  // The part of an activation after placing the window; runs as a queued call.
  void FormActivate();
  void QueueActivate();
  void SetTopmost(bool on);
  void EnableTimer1();
  void PopupMenu1Popup();
  void CheckEnded();
  void SetHint(const QString& hint);
  void setVerdict(const QString& verdict);
  // A second start for this settings file asked for this monitor: an activation.
  void ActivateFromOtherStart(const QByteArray& startupId, const QByteArray& activationToken);
  // The server's name as the accessible name and the notifications give it: with the address in
  // parentheses for a monitor of a settings file that the command line named.
  QString NameForPeople() const;
  // The window's accessible name: "Tocsin: <server name>, <verdict>".
  void updateAccessibleName();

  Probe probe_;
  ProbeCauseText probeCause_;
  bool notifyOn_ = false;
  std::optional<bool> lastAnswered_;  // the verdict of the last check
  std::optional<QTime> since_;        // the end of the last check that changed the verdict
  Clock clock_;
  std::optional<qint64> lastAnswerEnd_;  // clock_ at the end of the last check that answered
  std::optional<qint64> firstCheckEnd_;  // clock_ at the end of the first check
  QString statusLine_;
  ActivationWait* activationWait_;
  std::function<void()> afterFirstPaint_;
  bool activatePending_ = false;
  bool dialogOpen_ = false;
  // While no address is set: when the setup dialog last closed without one (the activation that the closing
  // brings does not reopen it), and a reopening that waits for a menu request that may come with it.
  QElapsedTimer setupClosedWithoutAddress_;
  QTimer setupAgain_;
  bool checking_ = false;
  QString verdict_;
  TInstance* instance_ = nullptr;
};

extern TPingForm* PingForm;  // the main form; set by its constructor
