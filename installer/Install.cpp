#include "Install.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <span>

#include "DirChooser.h"
#include "Disk.h"
#include "Pages.h"
#include "Screen.h"
#include "atomicfile_qt.h"
#include "desktopmenu.h"
#include "installrecord.h"
#include "lzcopy.h"
#include "messagebox.h"
#include "xdg.h"

TInstallForm* InstallForm = nullptr;

namespace {
struct CopyRow {
  const char* source;
  const char* target;
  int increase;
};
constexpr CopyRow kFullRows[] = {
    {"Tocsin.ex_", "Tocsin.exe", 50}, {"File_id.diz", "File_id.diz", 20}, {"Tocsin.hl_", "Tocsin.hlp", 30}};
constexpr CopyRow kMinRows[] = {{"Tocsin.ex_", "Tocsin.exe", 90}, {"File_id.diz", "File_id.diz", 10}};

const char kUninstallTitle[] = "Uninstall Tocsin";

}  // namespace

qint32 KindKb(const QString& sourceDir, bool full, qint32 stated) {
  qint64 bytes = 0;
  for (const CopyRow& row : full ? std::span<const CopyRow>(kFullRows) : std::span<const CopyRow>(kMinRows))
    bytes += szdd::ExpandedLength(sourceDir + QLatin1String(row.source)).value_or(0);
  return qint32(std::clamp<qint64>((bytes + 999) / 1000, stated, std::numeric_limits<qint32>::max()));
}

namespace {

// Adds to dirs the levels of dir that do not exist yet, outermost first, each once.
void noteMissing(QStringList& dirs, const QString& dir) {
  for (const QString& d : installrecord::MissingDirectories(dir))
    if (!dirs.contains(d)) dirs << d;
}

}  // namespace

static void initIconResources() {
  Q_INIT_RESOURCE(installer_icons);
}

QStringList IconFiles() {
  static const bool loaded = (initIconResources(), true);
  (void)loaded;
  QStringList files;
  const QDir root(QStringLiteral(":/icons"));
  for (const QString& size : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    for (const QString& f : QDir(root.filePath(size) + "/apps").entryList(QDir::Files, QDir::Name))
      files << size + "/apps/" + f;
  return files;
}

// A box's text: its own line, then the cause on a second line when one is known.
static QString withCause(const QString& text, const atomicfile::Result& cause) {
  return cause.ok() ? text : text + QLatin1Char('\n') + atomicfile::MessageOf(cause);
}

atomicfile::Result WriteIcons(std::vector<installrecord::File>& written, QStringList& createdDirs) {
  const QString theme = xdg::DataHome() + QStringLiteral("/icons/hicolor/");
  for (const QString& name : IconFiles()) {
    const QString target = theme + name;
    noteMissing(createdDirs, QFileInfo(target).path());
    QFile source(":/icons/" + name);
    if (!source.open(QIODevice::ReadOnly)) return atomicfile::SystemError(ENOENT);  // not in this build
    atomicfile::Options options;
    options.createDirectories = true;
    const atomicfile::Result r = atomicfile::Replace(target, source.readAll(), options);
    if (!r.ok()) return r;
    errno = 0;
    const auto described = installrecord::Describe(target);
    if (!described) return atomicfile::SystemError(errno ? errno : EIO);
    written.push_back(*described);
  }
  return {};
}

QString InitialTargetDir() {
  return xdg::DataHome() + QStringLiteral("/tocsin");
}

qint32 ExpandCopy(const QString& source, const QString& target, bool executable, atomicfile::Result* cause) {
  auto failed = [&](qint32 code, const atomicfile::Result& why) {
    if (cause) *cause = why;
    return code;
  };
  QFile src(source);
  errno = 0;
  if (!src.open(QIODevice::ReadOnly))
    return failed(szdd::BadSource, atomicfile::SystemError(errno ? errno : EIO));
  atomicfile::Options options;
  if (executable) options.addMode = 0111;
  atomicfile::Writer writer(atomicfile::PathOf(target), options);
  if (const atomicfile::Result r = writer.open(); !r.ok()) return failed(szdd::BadTarget, r);
  atomicfile::Device dst(writer);
  errno = 0;
  const qint32 written = LZCopy(src, dst);
  // The writer, going out of scope, removes its temporary file. A source that fails to read tells its
  // errno; compressed data that is wrong has no system cause, the code's own text stands for it.
  if (written < 0) {
    if (!writer.result().ok()) return failed(written, writer.result());
    if (src.error() != QFileDevice::NoError && errno) return failed(written, atomicfile::SystemError(errno));
    std::string text = szdd::ErrorText(written);
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return failed(written, {EIO, text});
  }
  // The rename also replaces a program file that is running, which could not be written in place.
  if (const atomicfile::Result r = writer.commit(); !r.ok()) return failed(szdd::WriteFailed, r);
  return written;
}

TInstallForm::TInstallForm(QWidget* parent) : TSetupPage(parent, Escape::Cancels, Closing::Cancels) {
  setupUi(this);
  PreparePage(this, true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const QFont f13 = NativeFont("MS Sans Serif", 13);
  for (QWidget* w : std::initializer_list<QWidget*>{FullRadioButton, Label4, MinRadioButton, Label1, DirName,
                                                    GroupsComboBox, Panel1})
    w->setFont(f13);
  GroupsComboBox->view()->setFont(f13);
  Gauge1->setFont(NativeFont("MS Sans Serif", 11));
  QPalette gp = Gauge1->palette();
  gp.setColor(QPalette::Window, QColor(0, 0, 128));
  gp.setColor(QPalette::WindowText, Qt::white);
  Gauge1->setPalette(gp);
  Gauge1->setForeColor(QColor(0, 0, 128));

  DirButton->setIcon(DirButtonIcon());

  // The information fields are read-only rather than disabled, so they read in the normal text colour; the
  // target path, which can be longer than its field, shows whole in its hint.
  connect(DirName, &QLineEdit::textChanged, DirName, &QWidget::setToolTip);

  InstallButton->setDefault(true);
  connect(FullRadioButton, &QRadioButton::clicked, this, [this] { FullRadioButtonClick(); });
  connect(MinRadioButton, &QRadioButton::clicked, this, [this] { MinRadioButtonClick(); });
  connect(DirButton, &QPushButton::clicked, this, [this] { DirButtonClick(); });
  connect(InstallButton, &QPushButton::clicked, this, [this] { InstallButtonClick(); });
  connect(BackButton, &QPushButton::clicked, this, [this] { done(mrBack); });
  connect(ExitButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
  ::InstallForm = this;
  // The registration conversation opens when the page is loaded, before its creation step.
  registration_ = std::make_unique<TProgManRegistration>();
  FormCreate();
}

TInstallForm::~TInstallForm() {
  if (::InstallForm == this) ::InstallForm = nullptr;
}

void TInstallForm::FormCreate() {
  const QString initialDir = InitialTargetDir();
  GroupsComboBox->clear();
  GroupsComboBox->addItems(ListProgramGroups());
  FullInstall = true;
  RequiredEdit->setText(KbText(1450));
  RequiredKb = 1450;
  // The path of the running program, its links resolved, so media reached through a link install from
  // where the files are.
  SourceDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + "/";
  ChooserDir = "/";
  DirName->setText(initialDir);
  GroupsComboBox->setCurrentText("Tocsin");
  ItemFile = "Tocsin.exe";
  ItemTitle = "Tocsin";
  const qint64 free = FreeBytes(initialDir);
  AvailableKb = KbOfBytes(free);
  AvailableEdit->setText(FreeSpaceText(free));
}

void TInstallForm::FormActivate() {
  SetTopmost(this, true);
  InstallButton->setFocus();
}

void TInstallForm::FullRadioButtonClick() {
  RequiredKb = KindKb(SourceDir, true, 500);
  RequiredEdit->setText(KbText(RequiredKb));
  FullInstall = true;
}

void TInstallForm::MinRadioButtonClick() {
  RequiredKb = KindKb(SourceDir, false, 300);
  RequiredEdit->setText(KbText(RequiredKb));
  FullInstall = false;
}

void TInstallForm::DirButtonClick() {
  SetTopmost(this, false);
  TDirChooser chooser(this);
  chooser.setDirectory(ChooserDir);
  if (chooser.exec() == 1) {
    ChooserDir = chooser.directory();
    DirName->setText(ChooserDir);
    const qint64 free = FreeBytes(DirName->text());
    AvailableKb = KbOfBytes(free);
    AvailableEdit->setText(FreeSpaceText(free));
  }
  SetTopmost(this, true);
}

void TInstallForm::fail(const QString& message, const atomicfile::Result& cause) {
  msgbox::Show(this, withCause(message, cause), "Information", msgbox::Icon::Information);
  SetScreenCursor(Qt::ArrowCursor);
  done(mrCancel);
}

bool LaunchablePath(const QString& path) {
  // A desktop entry cannot run such a program: gio refuses the "%%" that would stand for "%", and an Exec
  // value cannot hold a line break.
  return std::none_of(path.begin(), path.end(),
                      [](QChar c) { return c == u'%' || c.category() == QChar::Other_Control; });
}

namespace {
// Sets the entry for f.path, replacing one of the same path.
void noteFile(std::vector<installrecord::File>& files, const installrecord::File& f) {
  const auto same = std::find_if(files.begin(), files.end(), [&](const auto& e) { return e.path == f.path; });
  if (same != files.end())
    *same = f;
  else
    files.push_back(f);
}
}  // namespace

void TInstallForm::InstallButtonClick() {
  if (!LaunchablePath(DirName->text())) {
    msgbox::Show(this, "Tocsin cannot be installed in a directory whose name holds a % sign or a line break.",
                 "Setup", msgbox::Icon::Information);
    return;
  }
  if (AvailableKb < RequiredKb &&
      msgbox::Show(this, "You may not have enough space on the current drive! Continue anyway?", "Confirm",
                   msgbox::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  SetScreenCursor(Qt::WaitCursor);

  // What this run may have written, for the uninstall: kept current from the start, so that an interrupted
  // run leaves a record of it. Each step is listed before it writes and described after.
  installrecord::Record record;
  record.target = QDir::cleanPath(DirName->text());
  record.program = QDir::cleanPath(DirName->text() + "/" + ItemFile);
  noteMissing(record.directories, DirName->text());
  atomicfile::Result cause;
  auto recorded = [&] { return (cause = installrecord::Write(record)).ok(); };
  if (!recorded()) return fail("ERROR copying file!!", cause);
  if (!DirectoryExists(DirName->text()) && !ForceDirectories(DirName->text(), &cause)) {
    msgbox::Show(this, withCause("ERROR could not creat directory!!", cause),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName(), msgbox::Icon::None);
    SetScreenCursor(Qt::ArrowCursor);
    done(mrCancel);
    return;
  }

  Gauge1->setProgress(0);
  SetScreenCursor(Qt::WaitCursor);
  const std::span<const CopyRow> rows =
      FullInstall ? std::span<const CopyRow>(kFullRows) : std::span<const CopyRow>(kMinRows);
  for (const CopyRow& row : rows) {
    const QString sourceName = QString::fromLatin1(row.source);
    const QString targetName = QString::fromLatin1(row.target);
    Panel1->setCaption("Copying " + SourceDir + sourceName);
    repaint();
    const QString targetPath = DirName->text() + "/" + targetName;
    noteFile(record.files, installrecord::Pending(QDir::cleanPath(targetPath)));
    if (!recorded()) return fail("ERROR copying file!!", cause);
    // The monitor's program file is made runnable.
    const qint32 CopyResult = ExpandCopy(SourceDir + sourceName, targetPath, targetName == ItemFile, &cause);
    if (CopyResult < 0) return fail("ERROR copying file!!", cause);
    errno = 0;
    auto copied = installrecord::Describe(targetPath);
    if (!copied) return fail("ERROR copying file!!", atomicfile::SystemError(errno ? errno : EIO));
    copied->path = QDir::cleanPath(targetPath);
    noteFile(record.files, *copied);
    if (!recorded()) return fail("ERROR copying file!!", cause);
    Gauge1->setProgress(Gauge1->Progress() + row.increase);
    repaint();
  }

  // The menu items' icon, in the user's icon theme.
  const QString theme = xdg::DataHome() + QStringLiteral("/icons/hicolor/");
  for (const QString& name : IconFiles()) {
    noteMissing(record.directories, QFileInfo(theme + name).path());
    noteFile(record.icons, installrecord::Pending(theme + name));
  }
  if (!recorded()) return fail("ERROR copying file!!", cause);
  std::vector<installrecord::File> icons;
  QStringList iconDirs;
  const atomicfile::Result iconsWritten = WriteIcons(icons, iconDirs);
  for (const auto& f : icons) noteFile(record.icons, f);
  if (!recorded()) return fail("ERROR copying file!!", cause);
  if (!iconsWritten.ok()) return fail("ERROR Could not create icon!!", iconsWritten);

  const QString group = GroupsComboBox->currentText();
  // The program-group server writes the menu files once it carries the commands out.
  for (const QString& dir :
       {desktopmenu::DirectoryDir(), desktopmenu::ApplicationDir(), desktopmenu::MergedMenuDir()})
    noteMissing(record.directories, dir);
  for (const QString& m :
       {desktopmenu::GroupDirectoryFile(group), desktopmenu::GroupMenuFile(group),
        desktopmenu::ItemFile(group, ItemTitle), desktopmenu::ItemFile(group, kUninstallTitle)})
    if (!record.menu.contains(m)) record.menu << m;
  if (!recorded()) return fail("ERROR copying file!!", cause);
  const QString icon = QStringLiteral(TOCSIN_APP_ID);
  registration_->OpenRegistration();
  if (!registration_->SendProgManCommand(GroupCommand(group)))
    return fail("ERROR Could not create group!!", registration_->LastCommandResult());
  if (!DirName->text().endsWith('/')) DirName->setText(DirName->text() + "/");
  if (!registration_->SendProgManCommand(ItemCommand(DirName->text(), ItemFile, ItemTitle, icon)))
    return fail("ERROR Could not create icon!!", registration_->LastCommandResult());
  if (!registration_->SendProgManCommand(
          UninstallItemCommand(DirName->text() + ItemFile, kUninstallTitle, icon)))
    return fail("ERROR Could not create icon!!", registration_->LastCommandResult());

  SetScreenCursor(Qt::ArrowCursor);
  Gauge1->setProgress(100);
  Panel1->setCaption("Installation Complete!!");
  registration_->CloseRegistration();
  done(mrNext);
}
