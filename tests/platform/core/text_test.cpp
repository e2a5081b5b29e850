#include "text.h"

#include <gtest/gtest.h>

TEST(TextCut, CountsCodePointsAndNeverSplitsAPair) {
  EXPECT_EQ(text::Cut(QString(300, 'a')).size(), 255);
  EXPECT_EQ(text::Cut(QStringLiteral("abc")), QStringLiteral("abc"));
  // 254 letters then a character outside the BMP (two UTF-16 units): it is the 255th code point and stays
  // whole.
  QString s = QString(254, 'x') + QString::fromUcs4(U"\U0001F600") + "tail";
  QString c = text::Cut(s);
  EXPECT_EQ(c.size(), 256);
  EXPECT_EQ(text::CodePointCount(c), 255);
  EXPECT_TRUE(c.back().isLowSurrogate());
  // Cut one earlier: the pair is dropped whole, not halved.
  EXPECT_EQ(text::Cut(s, 254), QString(254, 'x'));
}

TEST(TextMulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, want;
  };
  const Case cases[] = {
      {4, 480, 256, 8},                                          // 7.5 rounds up
      {1, 1, 2, 1},                                              // 0.5 -> 1
      {-1, 1, 2, -1},                                            // -0.5 -> -1
      {127, -255, 255, -127}, {3, 10, 4, 8},                     // 7.5 -> 8
      {-3, 10, 4, -8},        {100000, 100000, 100000, 100000},  // product beyond 32 bits
      {1, 1, 0, -1},
  };
  for (const auto& k : cases)
    EXPECT_EQ(text::MulDiv(k.a, k.b, k.c), k.want) << k.a << "*" << k.b << "/" << k.c;
}

TEST(TextDecode, Utf8OrWindows1252) {
  EXPECT_EQ(text::DecodeUtf8OrCp1252("\xC2\xBD"
                                     "NO ADDRESS"
                                     "\xC2\xBD"),
            QStringLiteral("\u00BDNO ADDRESS\u00BD"));
  EXPECT_EQ(text::DecodeUtf8OrCp1252("\xBD"
                                     "NO ADDRESS"
                                     "\xBD"),
            QStringLiteral("\u00BDNO ADDRESS\u00BD"));
  EXPECT_EQ(text::DecodeUtf8OrCp1252("\x80\x96\x93"), QStringLiteral("\u20AC\u2013\u201C"));
  EXPECT_EQ(text::DecodeUtf8OrCp1252("plain"), QStringLiteral("plain"));
  // A leading U+FEFF is a character of the text, not a byte order mark to drop.
  EXPECT_EQ(text::DecodeUtf8OrCp1252("\xEF\xBB\xBFServer"), QStringLiteral("\uFEFFServer"));
  EXPECT_EQ(text::DecodeUtf8OrCp1252("\xEF\xBB\xBF"), QStringLiteral("\uFEFF"));
}
