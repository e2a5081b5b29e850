// What a screen reader gets from the monitor's windows, read here through Qt's accessibility interfaces:
// the face's role and name, the window's name, the spin edit's value; the keyboard's way to the menu; the
// About box, message boxes and the help window's place. The offscreen platform has no accessibility
// bridge, so the events are tested over AT-SPI (tests/e2e/a11y_e2e.py).
#include "accessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include "Panel.h"
#include "SpinEdit.h"
#include "application.h"
#include "fonts.h"
#include "forms_support.h"

namespace {

using formstest::DialogScript;
using formstest::Forms;

QString nameOf(QObject* o) {
  return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
}

TEST_F(Forms, FaceIsAGraphicNamedByTheCheck) {
  writeIni("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Gate\nScreen Location=4\nFrequency=60\n");
  create();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(ping->ServerSmiley);
  EXPECT_EQ(face->role(), QAccessible::Graphic);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(ping->ServerName)->role(), QAccessible::StaticText);
  EXPECT_EQ(nameOf(ping->ServerName), "Gate");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(ping.get())->role(), QAccessible::Window);
  EXPECT_EQ(nameOf(ping.get()), "Tocsin: Gate, Checking");

  std::vector<QString> during;
  duringProbe = [&] { during = {nameOf(ping->ServerSmiley), nameOf(ping.get())}; };
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  EXPECT_EQ(during, (std::vector<QString>{"Checking", "Tocsin: Gate, Checking"}));
  EXPECT_EQ(face->text(QAccessible::Name), "Server answers");
  EXPECT_EQ(nameOf(ping.get()), "Tocsin: Gate, Server answers");

  probeResult = 1;
  ping->Timer1Timer();
  EXPECT_EQ(face->text(QAccessible::Name), "Server does not answer");
  EXPECT_EQ(nameOf(ping.get()), "Tocsin: Gate, Server does not answer");

  // The description comes from the check's cause and time, where it is known.
  ping->setCheckDescription("Connection refused — checked 10:00:00");
  EXPECT_EQ(face->text(QAccessible::Description), "Connection refused — checked 10:00:00");
}

// Orca speaks a notification object each time it is shown (tests/e2e/a11y_e2e.py orca hears it; offscreen,
// with no bridge, Qt sends no accessibility events): one is shown, with the window's name, at each change
// of verdict while the window is active, and never else.
TEST_F(Forms, AChangeOfVerdictIsShownAsANotificationWhileTheWindowIsActive) {
  writeIni("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Gate\nScreen Location=4\nFrequency=60\n");
  create();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(ping->VerdictAnnouncer)->role(), QAccessible::Notification);
  struct Shows : QObject {
    std::vector<QString> names;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show) names.push_back(static_cast<QWidget*>(o)->accessibleName());
      return false;
    }
  } shows;
  ping->VerdictAnnouncer->installEventFilter(&shows);
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));  // the first verdict: the server answers
  ASSERT_TRUE(ping->isActiveWindow());
  EXPECT_EQ(shows.names, std::vector<QString>{});
  probeResult = 1;
  ping->Timer1Timer();
  ping->Timer1Timer();  // the same verdict again
  probeResult = 0;
  ping->Timer1Timer();
  EXPECT_EQ(shows.names,
            (std::vector<QString>{"Tocsin: Gate, Server does not answer", "Tocsin: Gate, Server answers"}));
  EXPECT_EQ(ping->VerdictAnnouncer->size(), QSize(0, 0));

  QWidget other;
  other.show();
  other.activateWindow();
  TOCSIN_ASSERT_WAIT_UNTIL(other.isActiveWindow());
  probeResult = 1;
  ping->Timer1Timer();
  ping->Timer1.stop();
  EXPECT_EQ(shows.names.size(), size_t(2));
}

TEST_F(Forms, AboutBoxIsAnAlertThatAScreenReaderReadsWhole) {
  create();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(about.get())->role(), QAccessible::AlertMessage);
  EXPECT_EQ(nameOf(about.get()), "About Tocsin");
}

TEST_F(Forms, PressingTheFaceChangesItsPictureButNotItsName) {
  writeIni("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Gate\nScreen Location=4\nFrequency=60\n");
  create();
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  QTest::mousePress(ping->ServerSmiley, Qt::LeftButton);
  EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smSad);
  EXPECT_EQ(nameOf(ping->ServerSmiley), "Server answers");
  QTest::mouseRelease(ping->ServerSmiley, Qt::LeftButton);
  EXPECT_EQ(nameOf(ping.get()), "Tocsin: Gate, Server answers");
}

TEST_F(Forms, ShiftF10OpensTheMenuAsTheMenuKeyDoes) {
  writeIni("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Gate\nScreen Location=4\nFrequency=60\n");
  create();
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  QTest::keyClick(ping.get(), Qt::Key_F10);
  EXPECT_FALSE(ping->PopupMenu1->isVisible());  // F10 alone is not it
  QTest::keyClick(ping.get(), Qt::Key_F10, Qt::ShiftModifier);
  TOCSIN_ASSERT_WAIT_UNTIL(ping->PopupMenu1->isVisible());
  EXPECT_TRUE(ping->frameGeometry().contains(ping->PopupMenu1->pos()) ||
              ping->frameGeometry().intersects(ping->PopupMenu1->geometry()));
  ping->PopupMenu1->close();
}

TEST(SpinAccessible, TheBridgeReadsTheValueAsTypedAndItsRange) {
  TSpinEdit spin;
  spin.setMinValue(10);
  spin.setMaxValue(3600);
  spin.setValue(10);
  QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(&spin)->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 10);
  spin.selectAll();
  QTest::keyClicks(&spin, "45");
  EXPECT_EQ(value->currentValue().toInt(), 45);
  EXPECT_EQ(value->minimumValue().toInt(), 10);
  EXPECT_EQ(value->maximumValue().toInt(), 3600);
  value->setCurrentValue(20000);
  EXPECT_EQ(spin.Value(), 3600);
}

// Every line of the About box on one centre line, inside the panel with a margin to its bevel.
TEST_F(Forms, AboutBoxLinesShareOneCentreAndKeepOffTheBevel) {
  create();
  QWidget* panel = about->findChild<QWidget*>("Panel1");
  ASSERT_NE(panel, nullptr);
  const QRect inside = panel->rect().adjusted(2, 2, -2, -2);  // within the two bevels
  for (QLabel* l : panel->findChildren<QLabel*>()) {
    if (l->objectName() == "ProgramIcon") continue;
    SCOPED_TRACE(l->objectName().toStdString());
    EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(l->geometry().center().x(), panel->rect().center().x());
    EXPECT_GE(l->geometry().top(), inside.top());
    EXPECT_LE(l->geometry().bottom(), inside.bottom() - 2);
    const int textWidth =
        l->fontMetrics().boundingRect(l->rect(), l->alignment() | Qt::TextWordWrap, l->text()).width();
    EXPECT_LE(textWidth, inside.width() - 4);
  }
}

// Message boxes: the windows' face, and no icons on their buttons even where the desktop asks for them.
TEST(Boxes, TheWindowsFaceAndNoButtonIcons) {
  QMessageBox box(QMessageBox::Information, "Tocsin", "Text", QMessageBox::Ok);
  EXPECT_EQ(box.font().family(), NativeFont("MS Sans Serif", 13).family());
  EXPECT_EQ(box.font().pixelSize(), 13);

  class IconsOnButtons : public QProxyStyle {
   public:
    int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override {
      return h == SH_DialogButtonBox_ButtonsHaveIcons ? 1 : QProxyStyle::styleHint(h, o, w, r);
    }
  };
  std::unique_ptr<QStyle> plain(NewPlainButtonsStyle(new IconsOnButtons));
  EXPECT_EQ(plain->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
}

// The help opens beside the dialog it was called from, wholly on the screen.
TEST_F(Forms, HelpOpensBesideTheWindowItWasCalledFromAndOnTheScreen) {
  create();
  SetHelpFile("Tocsin.hlp");
  const QRect room = setup->screen()->availableGeometry();
  struct Case {
    const char* where;
    QPoint at;
  };
  // The help is 560 wide where it fits, narrower beside a dialog with less room on either side.
  for (const Case& c :
       {Case{"left edge", room.topLeft()}, Case{"right edge", room.topRight() - QPoint(336, 0)},
        Case{"nearer the right", QPoint(room.left() + room.width() * 3 / 5, room.bottom() - 200)}}) {
    SCOPED_TRACE(c.where);
    CloseHelpViewer();
    setup->move(c.at);
    setup->show();
    ASSERT_TRUE(ShowHelpContents(setup.get()));
    THelpViewer* help = HelpViewer();
    TOCSIN_ASSERT_WAIT_UNTIL(help->isVisible());
    EXPECT_FALSE(help->frameGeometry().intersects(setup->frameGeometry()));
    EXPECT_TRUE(room.contains(help->frameGeometry()));
    EXPECT_GE(help->width(), kHelpMinimumWidth);
    setup->hide();
  }
}

}  // namespace
