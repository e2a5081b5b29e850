/*
 * Lets the user pick a directory from a tree or type one, and stays open until the path names an
 * existing directory or the user cancels. setDirectory fills both controls; after that a move in
 * the tree rewrites the path text, while typing leaves the tree alone. OkClick works from the
 * text, using the tree's current directory as the base for relative names. shown_ holds the start
 * directory while the model loads in the background, and a change of the current item made outside
 * showStart clears it.
 */
#include "DirChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "Disk.h"
#include "Pages.h"
#include "Screen.h"
#include "messagebox.h"

namespace {
// The file-system model names the root "" and gives it an empty path; the chooser shows and means "/".
class RootNamed : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // Only an empty name on a top-level row, in the first column and for display, is replaced; other
  // rows, columns and roles pass through unchanged.
  QVariant data(const QModelIndex& index, int role) const override {
    QVariant v = QIdentityProxyModel::data(index, role);
    if (role == Qt::DisplayRole && index.column() == 0 && !index.parent().isValid() && v.toString().isEmpty())
      return QStringLiteral("/");
    return v;
  }
};
}  // namespace

TDirChooser::TDirChooser(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Select Directory");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(SetupIcon());
  setFont(NativeFont("MS Sans Serif", 11));

  auto* pathLabel = new QLabel("Directory &name:", this);
  PathEdit = new QLineEdit(this);
  PathEdit->setObjectName("PathEdit");
  pathLabel->setBuddy(PathEdit);
  auto* treeLabel = new QLabel("D&irectories:", this);

  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath("/");
  DirTree = new QTreeView(this);
  DirTree->setObjectName("DirTree");
  proxy_ = new RootNamed(this);
  proxy_->setSourceModel(model_);
  DirTree->setModel(proxy_);  // its one top-level item is "/", the root of every directory
  for (int c = 1; c < proxy_->columnCount(); ++c) DirTree->hideColumn(c);
  DirTree->header()->hide();
  treeLabel->setBuddy(DirTree);

  OkButton = new QPushButton("OK", this);
  OkButton->setObjectName("OkButton");
  OkButton->setDefault(true);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pathLabel);
  layout->addWidget(PathEdit);
  layout->addWidget(treeLabel);
  layout->addWidget(DirTree, 1);
  layout->addLayout(buttons);
  resize(400, 360);

  // setModel gives the view a new selection model, so this connection has to come after it.
  connect(DirTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { treeChanged(); });
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& p) { directoryLoaded(p); });
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
}

void TDirChooser::setDirectory(const QString& dir) {
  const QString start = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
  // Climbs to the nearest directory that exists, at the latest "/": for "/home/new/sub" with only
  // "/home" present, the tree selects "/home" while the path field keeps "/home/new/sub".
  QString existing = start;
  while (!QFileInfo(existing).isDir() && existing != "/") existing = QFileInfo(existing).absolutePath();
  shown_ = existing;
  showStart();
  PathEdit->setText(start);
  PathEdit->selectAll();
  PathEdit->setFocus();
}

void TDirChooser::showStart() {
  const QModelIndex index = proxy_->mapFromSource(model_->index(shown_));
  if (!index.isValid()) return;
  // setCurrentIndex emits currentChanged before it returns; the flag makes treeChanged ignore that
  // signal, which would otherwise clear shown_ and overwrite the path text.
  settingStart_ = true;
  DirTree->setCurrentIndex(index);
  DirTree->scrollTo(index);  // also expands every level above it
  DirTree->expand(index);
  settingStart_ = false;
}

void TDirChooser::directoryLoaded(const QString& path) {
  // The model reads directories in the background: rows that arrive above the start move it out of view,
  // so it is shown again as each level on its way is read.
  if (shown_.isEmpty()) return;
  const QString dir = path.isEmpty() ? QStringLiteral("/") : path;
  // Only levels on the way to shown_ matter. The added "/" keeps "/us" from counting as a parent
  // of "/usr/lib", while "/usr" does count.
  if (dir == "/" || shown_ == dir || shown_.startsWith(dir + "/")) showStart();
}

// The view's index belongs to the proxy and filePath needs one of the file-system model, hence the
// mapping. The result is empty when nothing is current.
QString TDirChooser::treePath() const {
  const QModelIndex index = proxy_->mapToSource(DirTree->currentIndex());
  if (!index.isValid()) return QString();
  const QString path = model_->filePath(index);
  return path.isEmpty() ? QStringLiteral("/") : path;
}

void TDirChooser::treeChanged() {
  if (settingStart_) return;
  shown_.clear();  // the user moved on: the tree stays where the user put it
  const QString path = treePath();
  if (!path.isEmpty()) PathEdit->setText(path);
}

QString TDirChooser::typedPath() const {
  QString typed = PathEdit->text().trimmed();
  if (typed.isEmpty()) return QString();
  // "~" and "~/..." are the home directory, as in a shell.
  if (typed == "~" || typed.startsWith("~/")) typed = QDir::homePath() + typed.mid(1);
  // A relative name is taken within the directory selected in the tree.
  if (QDir::isRelativePath(typed)) {
    // With "/usr" current, "share/x" becomes "/usr/share/x"; with "/" current, cleanPath below
    // removes the doubled slash.
    const QString base = treePath();
    typed = (base.isEmpty() ? QStringLiteral("/") : base) + "/" + typed;
  }
  return QDir::cleanPath(typed);
}

// Each early return leaves the dialog open with the typed text intact. chosen_ is set just before
// done(1), so cancelling does not change what directory() returns.
void TDirChooser::OkClick() {
  const QString path = typedPath();
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  if (info.exists() && !info.isDir()) {
    msgbox::Show(this, "\"" + path + "\" is not a directory.", windowTitle(), msgbox::Icon::Warning);
    return;
  }
  if (!info.exists()) {
    if (msgbox::Show(this, "The specified directory does not exist. Create it?", "Confirm",
                     msgbox::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
    if (!ForceDirectories(path)) {
      msgbox::Show(this, "Unable to create the directory \"" + path + "\".", windowTitle(),
                   msgbox::Icon::Critical);
      return;
    }
  }
  chosen_ = path;
  done(1);
}
