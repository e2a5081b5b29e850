/*
 * Checks how text is written into a desktop entry, table by table: a program path becomes a quoted
 * Exec argument, and a plain value becomes an escaped string that Unescape must turn back into the
 * original.
 */
#include "desktopentry.h"

#include <gtest/gtest.h>

// Written out from the Desktop Entry rules: quote, backslash before " ` $ \, "%%", then the string escape
// doubles every backslash once more.
TEST(DesktopEntry, ExecArgumentQuotesThenEscapesAsAString) {
  // One backslash in a path ends as four: quoting makes two of it, and the string escape doubles
  // both.
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/tocsin", R"("/usr/bin/tocsin")"},
      {"/opt/my apps/tocsin", R"("/opt/my apps/tocsin")"},
      {"/opt/$HOME/T", R"("/opt/\\$HOME/T")"},
      {"/opt/`id`/T", R"("/opt/\\`id\\`/T")"},
      {"/opt/a$b`c/tocsin", R"("/opt/a\\$b\\`c/tocsin")"},
      {"/opt/say \"hi\"/t", R"("/opt/say \\"hi\\"/t")"},
      {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
      {"/opt/100%/%f", R"("/opt/100%%/%%f")"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopentry::ExecArgument(c.path).toStdString(), c.exec) << c.path;
}

// Blanks are escaped only at the ends: the inner two of "a  b" stay.
TEST(DesktopEntry, StringValueEscapesBackslashesAndOuterBlanks) {
  const struct {
    const char* value;
    const char* written;
  } cases[] = {
      {"Tocsin", "Tocsin"}, {"  a\\b ", R"(\s\sa\\b\s)"}, {"a  b", "a  b"}, {"   ", R"(\s\s\s)"}, {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktopentry::StringValue(c.value).toStdString(), c.written) << c.value;
    EXPECT_EQ(desktopentry::Unescape(desktopentry::StringValue(c.value)).toStdString(), c.value);
  }
}
