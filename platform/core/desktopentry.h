#pragma once
// Reading one value of a desktop entry file (Desktop Entry Specification): the [Desktop Entry] group's
// unlocalized key, with the string escapes undone.
#include <QString>
#include <optional>

namespace desktopentry {

// A string value with its escapes undone: \s space, \n newline, \t tab, \r carriage return, \\ backslash; any
// other backslash is kept as it stands.
QString Unescape(const QString& value);

// The value of key in the [Desktop Entry] group of the file at path (the first one, trimmed, unescaped), or
// nullopt when the file cannot be read, is larger than 1 MiB, or has no such key.
std::optional<QString> Value(const QString& path, const QString& key);

}  // namespace desktopentry
