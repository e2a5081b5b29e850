/*
 * Checks how the XDG base directories and search lists are computed from the environment. Each
 * case sets the variables through support::EnvVar objects, calls the xdg functions and compares
 * the paths; HOME is fixed so that the defaults are known.
 */
#include "xdg.h"

#include <gtest/gtest.h>

#include "support.h"

// Each base directory: an absolute value (cleaned), else the default below HOME; the runtime directory has
// no default.
TEST(Xdg, AbsoluteValuesOrTheDefaults) {
  support::EnvVar home("HOME", QByteArray("/home/ann"));
  struct Case {
    std::optional<QByteArray> value;
    QString config, data, state;
    std::optional<QString> runtime;
  };
  // A relative value counts like an unset or empty one. "/srv//x/../y/" is cleaned to "/srv/y":
  // the doubled slash, the "x/.." step and the last slash go.
  const Case cases[] = {
      {std::nullopt, "/home/ann/.config", "/home/ann/.local/share", "/home/ann/.local/state", std::nullopt},
      {QByteArray(""), "/home/ann/.config", "/home/ann/.local/share", "/home/ann/.local/state", std::nullopt},
      {QByteArray("rel/dir"), "/home/ann/.config", "/home/ann/.local/share", "/home/ann/.local/state",
       std::nullopt},
      {QByteArray("/srv//x/../y/"), "/srv/y", "/srv/y", "/srv/y", QString("/srv/y")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value->constData() : "unset");
    support::EnvVar config("XDG_CONFIG_HOME", c.value), data("XDG_DATA_HOME", c.value),
        state("XDG_STATE_HOME", c.value), runtime("XDG_RUNTIME_DIR", c.value);
    EXPECT_EQ(xdg::ConfigHome(), c.config);
    EXPECT_EQ(xdg::DataHome(), c.data);
    EXPECT_EQ(xdg::StateHome(), c.state);
    EXPECT_EQ(xdg::RuntimeDir(), c.runtime);
  }
}

TEST(Xdg, SearchListsKeepOnlyAbsoluteEntries) {
  support::EnvVar home("HOME", QByteArray("/home/ann"));
  support::EnvVar data("XDG_DATA_HOME", std::nullopt);
  {
    support::EnvVar dirs("XDG_DATA_DIRS", std::nullopt), config("XDG_CONFIG_DIRS", std::nullopt);
    EXPECT_EQ(xdg::DataDirs(), QStringList({"/home/ann/.local/share", "/usr/local/share", "/usr/share"}));
    EXPECT_EQ(xdg::ConfigDirs(), QStringList({"/etc/xdg"}));
  }
  // The empty entry between the colons and the relative "rel" are dropped, and trailing slashes
  // go. The data home still leads its list; the configuration list has no such first entry.
  support::EnvVar dirs("XDG_DATA_DIRS", QByteArray("/opt/a/::rel:/opt/b/")),
      config("XDG_CONFIG_DIRS", QByteArray("rel:/etc/other"));
  EXPECT_EQ(xdg::DataDirs(), QStringList({"/home/ann/.local/share", "/opt/a", "/opt/b"}));
  EXPECT_EQ(xdg::ConfigDirs(), QStringList({"/etc/other"}));
}
