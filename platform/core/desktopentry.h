#pragma once
// Desktop entry files (Desktop Entry Specification): one value of the [Desktop Entry] group read, with the
// string escapes undone, and the escapes that writing a value takes.
#include <QString>
#include <optional>

namespace desktopentry {

// A string value with its escapes undone: \s space, \n newline, \t tab, \r carriage return, \\ backslash; any
// other backslash is kept as it stands.
QString Unescape(const QString& value);

// The value of key in the [Desktop Entry] group of the file at path (the first one, trimmed, unescaped), or
// nullopt when the file cannot be read, is larger than 1 MiB, or has no such key.
std::optional<QString> Value(const QString& path, const QString& key);

// A value of type string as written: "\" doubled, leading and trailing blanks as "\s".
QString StringValue(const QString& value);

// The Exec value that runs the program at path (absolute) with no arguments: double-quoted with '"', '`',
// '$' and '\' escaped and "%" doubled, then escaped as a string value (a literal backslash is four
// backslashes in the file).
QString ExecArgument(const QString& path);

}  // namespace desktopentry
