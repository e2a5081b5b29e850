/*
 * Drives a TSpinEdit limited to 10 to 3600 from code, by typing and with the arrow keys, and
 * checks at which moment the limits take hold. The fixture puts it in an active window beside a
 * plain line edit, which gives the focus somewhere to go: a value set from code is clamped at
 * once, typed text when the focus leaves.
 */
#include "SpinEdit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

class Spin : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    spin = new TSpinEdit(&window);
    spin->setMinValue(10);
    spin->setMaxValue(3600);
    other = new QLineEdit(&window);
    layout->addWidget(spin);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // Keyboard focus takes effect in an active window; without the wait the focus changes below
    // would depend on timing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 5000));
  }
  void type(const QString& text) {
    spin->setFocus();
    spin->findChild<QLineEdit*>()->clear();
    QTest::keyClicks(spin, text);
  }
  QWidget window;
  TSpinEdit* spin = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(Spin, SettingFromCodeClamps) {
  const std::pair<int, int> cases[] = {{5, 10},      {10, 10},     {66, 66}, {3600, 3600},
                                       {3601, 3600}, {9000, 3600}, {-7, 10}};
  for (auto [set, shown] : cases) {
    spin->setValue(set);
    EXPECT_EQ(spin->Value(), shown) << set;
    EXPECT_EQ(spin->text(), QString::number(shown)) << set;
  }
}

TEST_F(Spin, TypedTextIsReadAsTypedAndClampedOnlyWhenTheFocusLeaves) {
  struct Case {
    const char* typed;
    int whileFocused;
    const char* afterLeaving;
  };
  // Text that is no int ("abc", nothing, or 99999999999, which overflows) reads as the minimum 10,
  // even right after 700, and stays in the field when the focus leaves.
  const Case cases[] = {
      {"9000", 9000, "3600"}, {"5", 5, "10"},
      {"-20", -20, "10"},     {"700", 700, "700"},
      {"abc", 10, "abc"},     {"99999999999", 10, "99999999999"},
      {"", 10, ""},           {"2147483647", 2147483647, "3600"},
  };
  for (const Case& c : cases) {
    type(c.typed);
    EXPECT_EQ(spin->text(), c.typed) << "typing is never refused";
    EXPECT_EQ(spin->Value(), c.whileFocused) << c.typed;
    other->setFocus();
    EXPECT_EQ(spin->text(), c.afterLeaving) << c.typed;
    EXPECT_GE(spin->Value(), 10);
    EXPECT_LE(spin->Value(), 3600);
  }
}

TEST_F(Spin, ArrowsStepByOneWithinTheRange) {
  spin->setFocus();
  spin->setValue(10);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Value(), 11);
  QTest::keyClick(spin, Qt::Key_Down);
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(spin->Value(), 10);
  spin->setValue(3600);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Value(), 3600);
}

}  // namespace
