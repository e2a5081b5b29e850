#pragma once
// The directory chooser of the options page: a directory tree and an editable path. OK with a directory
// that does not exist asks "The specified directory does not exist. Create it?" and creates it, with every
// missing level, when the user agrees; No keeps the chooser open. Ends with 1 (a directory chosen) or 2.
#include <QDialog>
#include <QString>

class QAbstractProxyModel;
class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TDirChooser : public QDialog {
  Q_OBJECT
 public:
  explicit TDirChooser(QWidget* parent = nullptr);
  // The start directory, shown in the path; its nearest existing directory is selected in the tree, with
  // every level above it open, and scrolled into view once the tree has read it. "~" or a leading "~/" in
  // the path typed means the home directory.
  void setDirectory(const QString& dir);
  // The chosen directory, absolute and without a final "/" (except "/" itself).
  QString directory() const { return chosen_; }

  QLineEdit* PathEdit;
  QTreeView* DirTree;
  QPushButton* OkButton;
  QPushButton* CancelButton;

  void reject() override { done(2); }

 private:
  void OkClick();
  void treeChanged();
  QString typedPath() const;
  QString treePath() const;
  void showStart();
  void directoryLoaded(const QString& path);

  QFileSystemModel* model_;
  QAbstractProxyModel* proxy_;
  QString chosen_;
  QString shown_;  // the start directory to show in the tree until the user picks another
  bool settingStart_ = false;
};
