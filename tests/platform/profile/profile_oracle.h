/*
 * Looks up and replaces values in profile text held in memory, without touching files. Parse()
 * passes one Line after another to a callback until that returns false, and Find() and WithValue()
 * are built on it. FindAll() and WithValues() repeat those for each key.
 */
#pragma once
// The former whole-text profile reader and writer, the oracle that the windowed ones are compared with.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace oracle {

struct Line {
  enum class Kind { Blank, Comment, Section, Entry, Other };
  Kind kind = Kind::Other;
  qsizetype begin = 0;
  qsizetype end = 0;
  qsizetype next = 0;
  // Both views point into the parsed bytes and must not outlive them.
  QByteArrayView name;
  QByteArrayView value;
  qsizetype valueBegin = 0;
};

void Parse(QByteArrayView bytes, const std::function<bool(const Line&)>& visit);
std::optional<QByteArray> Find(QByteArrayView bytes, const QString& section, const QString& key);
std::vector<std::optional<QByteArray>> FindAll(QByteArrayView bytes, const QString& section,
                                               const QStringList& keys);
QByteArray WithValue(QByteArrayView bytes, const QString& section, const QString& key, const QString& value);
QByteArray WithValues(QByteArrayView bytes, const QString& section,
                      const std::vector<std::pair<QString, QString>>& entries);

}  // namespace oracle
