// The options page: its state after creation, the install kinds, the free-space figures and the chooser.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <QFileSystemModel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTreeView>
#include <cerrno>
#include <cstring>

#include "DirChooser.h"
#include "Disk.h"
#include "setup_fixture.h"

using namespace setuptest;

namespace {
void click(QAbstractButton* b) {
  QTest::mouseClick(b, Qt::LeftButton);
}

// The free Kb of the file system that holds dir, read here with statvfs on its own.
qint64 statvfsKb(const QString& dir) {
  struct statvfs st {};
  if (statvfs(QFile::encodeName(dir).constData(), &st) != 0) return -1;
  return qint64(st.f_bavail) * qint64(st.f_frsize) / 1000;
}

// Other programs write to the disk meanwhile: the figures agree within a megabyte-sized margin.
void expectNearKb(const QString& shown, qint64 want) {
  ASSERT_TRUE(shown.endsWith(" Kb")) << shown.toStdString();
  bool ok = false;
  const qint64 kb = shown.chopped(3).toLongLong(&ok);
  ASSERT_TRUE(ok) << shown.toStdString();
  EXPECT_NEAR(double(kb), double(std::min<qint64>(want, 2147483647)), 50000.0) << shown.toStdString();
}
}  // namespace

TEST(SetupOptions, FreshStateAfterCreation) {
  TSetupWorld world("A\r\nB\r\nC\r\n");
  TInstallForm& page = *InstallForm;
  EXPECT_EQ(page.windowTitle(), "Setup");
  EXPECT_TRUE(page.FullRadioButton->isChecked());
  EXPECT_FALSE(page.MinRadioButton->isChecked());
  EXPECT_TRUE(page.FullInstall);
  EXPECT_EQ(page.RequiredEdit->text(), "1450 Kb");
  EXPECT_EQ(page.RequiredKb, 1450);
  EXPECT_EQ(page.DirName->text(), world.home.data() + "/tocsin");
  EXPECT_EQ(page.ChooserDir, "/");
  EXPECT_EQ(page.GroupsComboBox->currentText(), "Tocsin");
  ASSERT_EQ(page.GroupsComboBox->count(), 3);
  EXPECT_EQ(page.GroupsComboBox->itemText(0), "A");
  EXPECT_EQ(page.GroupsComboBox->itemText(2), "C");
  EXPECT_EQ(page.ItemFile, "Tocsin.exe");
  EXPECT_EQ(page.ItemTitle, "Tocsin");
  // The program's own directory; the fixture points SourceDir at its media afterwards.
  TInstallForm fresh;
  EXPECT_EQ(fresh.SourceDir, QCoreApplication::applicationDirPath() + "/");
  // The target does not exist yet: its nearest existing parent's file system counts.
  expectNearKb(page.AvailableEdit->text(), statvfsKb(world.home.data()));
  EXPECT_TRUE(page.InstallButton->isDefault());
}

// Space Required, Space Available and the target path: read-only in the normal text colour, not disabled,
// out of the Tab order; the path whole in its hint; the longest figures whole in their fields.
TEST(SetupOptions, InformationFieldsAreReadable) {
  TSetupWorld world;
  TInstallForm page;
  for (QLineEdit* field : {page.RequiredEdit, page.AvailableEdit, page.DirName}) {
    SCOPED_TRACE(field->objectName().toStdString());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus);
  }
  const QString path = world.home.data() + "/a/directory/name/that/is/much/longer/than/its/field/tocsin";
  page.DirName->setText(path);
  EXPECT_EQ(page.DirName->toolTip(), path);

  // Space Required only ever shows three figures of 4 digits; Space Available any figure up to an exabyte.
  for (qint64 kb : {qint64(999999999), qint64(100000000000), qint64(999999999999), qint64(999999999999999)}) {
    for (QLineEdit* field : {page.AvailableEdit}) {
      field->setText(KbText(kb));
      QStyleOptionFrame opt;
      opt.initFrom(field);
      opt.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field);
      // The room for text: the contents rectangle less the edit's own 2-pixel margin on each side.
      const int room = field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field).width() - 4;
      EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), room) << field->text().toStdString();
    }
  }
}

TEST(SetupOptions, NoProgramManagerLeavesTheGroupListEmpty) {
  TSetupWorld world;
  dde::ClearRegistry();
  TInstallForm page;
  EXPECT_EQ(page.GroupsComboBox->count(), 0);
  EXPECT_EQ(page.GroupsComboBox->currentText(), "Tocsin");
}

TEST(SetupOptions, InstallKindTexts) {
  TSetupWorld world;
  TInstallForm& page = *InstallForm;
  page.show();
  struct Step {
    QAbstractButton* button;
    const char* text;
    qint32 kb;
    bool full;
  };
  // Full after Minimum shows 500, not the 1450 of the fresh page.
  for (const Step& s :
       {Step{page.MinRadioButton, "300 Kb", 300, false}, Step{page.FullRadioButton, "500 Kb", 500, true},
        Step{page.FullRadioButton, "500 Kb", 500, true}, Step{page.MinRadioButton, "300 Kb", 300, false}}) {
    click(s.button);
    EXPECT_EQ(page.RequiredEdit->text(), s.text);
    EXPECT_EQ(page.RequiredKb, s.kb);
    EXPECT_EQ(page.FullInstall, s.full);
    EXPECT_NE(page.FullRadioButton->isChecked(), page.MinRadioButton->isChecked());
  }
}

// A kind whose files expand to more than its stated figure asks for what they need, rounded up to the Kb, so
// the space question is never silent about a copy that cannot fit.
TEST(SetupOptions, InstallKindsAskAtLeastWhatTheirFilesExpandTo) {
  TSetupWorld world;
  world.media.write("Tocsin.ex_", TMedia::compressed(QByteArray(350'000, 'p')));
  world.media.write("File_id.diz", QByteArray(500, 'd'));
  world.media.write("Tocsin.hl_", TMedia::compressed(QByteArray(200'001, 'h')));
  EXPECT_EQ(KindKb(world.media.path(), false, 300), 351);  // 350,500 bytes
  EXPECT_EQ(KindKb(world.media.path(), true, 500), 551);   // 550,501 bytes
  TInstallForm& page = *InstallForm;
  page.SourceDir = world.media.path();
  page.show();
  click(page.MinRadioButton);
  EXPECT_EQ(page.RequiredEdit->text(), "351 Kb");
  EXPECT_EQ(page.RequiredKb, 351);
  click(page.FullRadioButton);
  EXPECT_EQ(page.RequiredKb, 551);
  // Files that fit keep the stated figures.
  world.media.write("Tocsin.ex_", TMedia::compressed(QByteArray(1000, 'p')));
  world.media.write("Tocsin.hl_", TMedia::compressed(QByteArray(1000, 'h')));
  EXPECT_EQ(KindKb(world.media.path(), false, 300), 300);
  EXPECT_EQ(KindKb(world.media.path(), true, 500), 500);
}

TEST(SetupDisk, KbFigures) {
  struct Case {
    qint64 bytes;
    qint32 kb;
  };
  for (const Case& c : {Case{2047999, 2047}, Case{1000, 1}, Case{999, 0}, Case{-1, 0},
                        Case{qint64(5) << 40, 2147483647}, Case{2147483647000LL, 2147483647}}) {
    EXPECT_EQ(KbOfBytes(c.bytes), c.kb) << c.bytes;
  }
  // Up to 9 digits of Kb, then of MB (1 MB = 1000 Kb), then GB: every figure fits its field.
  const std::pair<qint64, const char*> texts[] = {{2047, "2047 Kb"},
                                                  {999999999, "999999999 Kb"},
                                                  {1000000000, "1000000 MB"},
                                                  {100000000000, "100000000 MB"},
                                                  {999999999999, "999999999 MB"},
                                                  {1000000000000, "1000000 GB"},
                                                  {999999999999999, "999999999 GB"}};
  for (const auto& [kb, text] : texts) EXPECT_EQ(KbText(kb), text) << kb;
  EXPECT_EQ(FreeSpaceText(-1), "0 Kb");
  EXPECT_EQ(FreeSpaceText(2047999), "2047 Kb");
  EXPECT_EQ(FreeSpaceText(100000000000000), "100000000 MB");  // 10^11 Kb: not capped as AvailableKb is
  EXPECT_EQ(FreeKb(""), 0);
  EXPECT_EQ(FreeBytes(""), -1);
}

TEST(SetupDisk, DirectoryCreation) {
  QTemporaryDir tmp;
  const QString base = tmp.path();
  QFile file(base + "/plain");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    QString dir;
    bool ok;
    int error;  // the cause of a failure
  };
  for (const Case& c :
       {Case{base + "/a/b/c", true, 0}, Case{base + "/x/y/", true, 0}, Case{base, true, 0},
        Case{base + "/plain/sub", false, ENOTDIR}, Case{base + "/plain", false, ENOTDIR},
        Case{base + "/plain/sub/deeper", false, ENOTDIR}, Case{"", false, ENOENT}, Case{"/", true, 0}}) {
    atomicfile::Result cause;
    EXPECT_EQ(ForceDirectories(c.dir, &cause), c.ok) << c.dir.toStdString();
    EXPECT_EQ(cause.error, c.error) << c.dir.toStdString();
    EXPECT_EQ(cause.message, c.error ? std::strerror(c.error) : "") << c.dir.toStdString();
    EXPECT_EQ(DirectoryExists(c.dir), c.ok) << c.dir.toStdString();
  }
}

class SetupChooser : public ::testing::Test {
 protected:
  TSetupWorld world;
  TInstallForm& page = *InstallForm;
  QTemporaryDir tmp;
  bool pageTopmostInChooser = true;
  QString startPath;

  // A chooser step: remembers where it started and whether the page stayed on top, then acts.
  support::ModalDriver::Step inChooser(std::function<void(TDirChooser*)> act) {
    return [this, act](QDialog* d) {
      auto* chooser = qobject_cast<TDirChooser*>(d);
      ASSERT_NE(chooser, nullptr);
      startPath = chooser->PathEdit->text();
      pageTopmostInChooser = page.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      act(chooser);
    };
  }
};

TEST_F(SetupChooser, StartsAtRootCancelChangesNothingAndAChoiceIsRemembered) {
  page.show();
  const QString dirBefore = page.DirName->text();
  const QString availableBefore = page.AvailableEdit->text();
  support::ModalDriver driver;
  driver.add(inChooser([](TDirChooser* c) { click(c->CancelButton); }));
  page.DirButtonClick();
  EXPECT_EQ(startPath, "/");
  EXPECT_FALSE(pageTopmostInChooser);
  EXPECT_TRUE(page.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(page.DirName->text(), dirBefore);
  EXPECT_EQ(page.AvailableEdit->text(), availableBefore);
  EXPECT_EQ(page.ChooserDir, "/");

  const QString chosen = tmp.path();
  driver.add(inChooser([&](TDirChooser* c) {
    c->PathEdit->setText(chosen);
    click(c->OkButton);
  }));
  page.DirButtonClick();
  EXPECT_EQ(page.DirName->text(), chosen);
  EXPECT_EQ(page.ChooserDir, chosen);
  expectNearKb(page.AvailableEdit->text(), statvfsKb(chosen));

  driver.add(inChooser([](TDirChooser* c) { click(c->CancelButton); }));
  page.DirButtonClick();
  EXPECT_EQ(startPath, chosen);
  EXPECT_EQ(page.DirName->text(), chosen);
  EXPECT_TRUE(driver.done());
}

TEST_F(SetupChooser, ATypedNewDirectoryIsCreatedOnlyWhenTheUserAgrees) {
  support::BoxRecorder boxes;
  const QString fresh = tmp.path() + "/new/deeper";
  boxes.answer(QMessageBox::No);
  boxes.answer(QMessageBox::Yes);
  bool stayedOpenAfterNo = false;
  page.show();
  support::ModalDriver driver;
  driver.add(inChooser([&](TDirChooser* c) {
    c->PathEdit->setText(fresh);
    click(c->OkButton);  // No: the chooser stays
    stayedOpenAfterNo = c->isVisible() && !QFileInfo::exists(fresh);
    click(c->OkButton);  // Yes
  }));
  page.DirButtonClick();
  EXPECT_TRUE(stayedOpenAfterNo);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text, "The specified directory does not exist. Create it?");
  EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(QFileInfo(fresh).isDir());
  EXPECT_EQ(page.DirName->text(), fresh);
  EXPECT_EQ(page.ChooserDir, fresh);
}

TEST_F(SetupChooser, ATildeMeansTheHomeDirectory) {
  support::BoxRecorder boxes;
  boxes.answer(QMessageBox::Yes);
  page.show();
  support::ModalDriver driver;
  for (const char* typed : {"~/Tocsin", "~"}) {
    driver.add(inChooser([&](TDirChooser* c) {
      c->PathEdit->setText(typed);
      click(c->OkButton);
    }));
    page.DirButtonClick();
  }
  EXPECT_TRUE(QFileInfo(world.home.path() + "/Tocsin").isDir());
  EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/~"));
  EXPECT_EQ(page.ChooserDir, world.home.path());
  ASSERT_EQ(boxes.shown().size(), 1u);  // asked once, to create ~/Tocsin
}

// A second opening shows the last choice in the tree: selected, every level above it open, in view, also
// when the tree reads its directories only after it has opened.
TEST_F(SetupChooser, TheTreeOpensAtTheLastChoice) {
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(QDir().mkpath(tmp.path() + QString("/a%1").arg(i, 2, 10, QChar('0'))));
  const QString last = tmp.path() + "/zz/deeper";
  ASSERT_TRUE(QDir().mkpath(last));
  page.ChooserDir = last;
  page.show();
  bool selected = false, open = false, inView = false;
  support::ModalDriver driver;
  driver.add(inChooser([&](TDirChooser* c) {
    const auto current = [c] { return c->DirTree->currentIndex(); };
    TOCSIN_WAIT_UNTIL(current().data(QFileSystemModel::FilePathRole).toString() == last &&
                      c->DirTree->viewport()->rect().contains(c->DirTree->visualRect(current())));
    selected = c->DirTree->selectionModel()->isSelected(current());
    open = c->DirTree->isExpanded(current().parent()) && c->DirTree->isExpanded(current().parent().parent());
    inView = c->DirTree->viewport()->rect().contains(c->DirTree->visualRect(current()));
    click(c->CancelButton);
  }));
  page.DirButtonClick();
  EXPECT_TRUE(selected);
  EXPECT_TRUE(open);
  EXPECT_TRUE(inView);
  EXPECT_EQ(startPath, last);
}

// Tab goes Next, Cancel, group box, Directory, the radio buttons (one stop, the checked one), Back, and
// round again; the arrow keys move the check with the focus.
TEST(SetupOptions, TabOrderAndArrowKeys) {
  TSetupWorld world;
  TInstallForm& page = *InstallForm;
  page.show();
  TOCSIN_WAIT_UNTIL(page.isActiveWindow());
  page.InstallButton->setFocus();
  QStringList order;
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(order.join(' ').toStdString(),
            "ExitButton GroupsComboBox DirButton FullRadioButton BackButton InstallButton ExitButton");

  page.FullRadioButton->setFocus();
  QTest::keyClick(page.FullRadioButton, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), page.MinRadioButton);
  EXPECT_TRUE(page.MinRadioButton->isChecked());
  EXPECT_FALSE(page.FullInstall);
  EXPECT_EQ(page.RequiredEdit->text(), "300 Kb");
  QTest::keyClick(page.MinRadioButton, Qt::Key_Backtab);  // the stop is now the checked Minimum Install
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page.MinRadioButton);
  QTest::keyClick(page.MinRadioButton, Qt::Key_Up);
  EXPECT_TRUE(page.FullRadioButton->isChecked());
  EXPECT_TRUE(page.FullInstall);
  EXPECT_EQ(page.RequiredEdit->text(), "500 Kb");
}
