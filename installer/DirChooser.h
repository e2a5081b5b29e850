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
  // The start directory, shown in the path and selected in the tree (its nearest existing parent).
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

  QFileSystemModel* model_;
  QAbstractProxyModel* proxy_;
  QString chosen_;
};
