#include "HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "messagebox.h"
#include "text.h"

namespace {
QString& helpFile() {
  static QString f;
  return f;
}
QPointer<THelpViewer>& viewer() {
  static QPointer<THelpViewer> v;
  return v;
}
}  // namespace

void SetHelpFile(const QString& file) {
  helpFile() = file;
}
QString HelpFile() {
  return helpFile();
}

QString HelpFilePath() {
  return HelpFileIn(QCoreApplication::applicationDirPath(), helpFile());
}

QString HelpFileIn(const QString& dir, const QString& f) {
  if (QDir::isAbsolutePath(f)) return f;
  const QString beside = dir + QLatin1Char('/') + f;
  // An installed program (bin/tocsin) finds its help in share/tocsin/; the installer puts it beside.
  const QString shared = QDir::cleanPath(dir + QStringLiteral("/../share/tocsin/") + f);
  return QFileInfo(beside).exists() || !QFileInfo(shared).exists() ? beside : shared;
}

THelpViewer* HelpViewer() {
  return viewer().data();
}

void CloseHelpViewer() {
  delete viewer().data();
}

bool ShowHelpContents(QWidget* parent) {
  const QString path = HelpFilePath();
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
    msgbox::show(parent, QStringLiteral("The help file %1 cannot be opened.").arg(path),
                 QStringLiteral("Tocsin"), msgbox::Icon::Warning);
    return false;
  }
  const QString html = text::decodeUtf8OrCp1252(f.readAll());
  if (!viewer()) viewer() = new THelpViewer;
  viewer()->ShowContents(html, path);
  return true;
}

THelpViewer::THelpViewer() : QWidget(nullptr, Qt::Window) {
  setWindowTitle(QStringLiteral("Tocsin Help"));
  Browser = new QTextBrowser(this);
  Browser->setOpenExternalLinks(false);
  CloseButton = new QPushButton(QStringLiteral("&Close"), this);
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser);
  layout->addLayout(buttons);
  resize(560, 600);
}

void THelpViewer::ShowContents(const QString& html, const QString& path) {
  Browser->document()->setBaseUrl(QUrl::fromLocalFile(path));
  Browser->setHtml(html);
  Browser->moveCursor(QTextCursor::Start);
  Browser->ensureCursorVisible();
  Browser->setFocus();  // the keys scroll the text
  show();
  raise();
  activateWindow();
}
