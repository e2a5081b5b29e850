// Fuzzes the profile reader and writer against the whole-text oracle they replaced: the same values and the
// same written bytes, through windows small enough that the text's lines straddle their edges and outgrow
// them (the first input byte chooses the window and the scan), and a write reads back.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "profile.h"
#include "profile_oracle.h"
#include "text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void compareWrites(QByteArrayView bytes, const QString& section,
                   const std::vector<std::pair<QString, QString>>& entries,
                   const profile::ReadOptions& options) {
  for (const auto& [key, value] : entries)
    if (!profile::Storable(section, key, value)) return;
  const QByteArray out = profile::WithValues(bytes, section, entries, options);
  check(out == oracle::WithValues(bytes, section, entries));
  for (const auto& [key, value] : entries)
    if (entries.size() == 1) check(profile::Find(out, section, key, options) == value.toUtf8());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  profile::ReadOptions options;
  options.window = 16 + (data[0] & 63);
  options.scan = profile::ReadOptions::Scan((data[0] >> 6) % 3);
  const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  QString firstSection, firstKey;
  oracle::Parse(bytes, [&](const oracle::Line& line) {
    if (line.kind == oracle::Line::Kind::Section && firstSection.isNull())
      firstSection = text::DecodeUtf8OrCp1252(line.name.toByteArray());
    if (line.kind == oracle::Line::Kind::Entry && firstKey.isNull())
      firstKey = text::DecodeUtf8OrCp1252(line.name.toByteArray());
    return true;
  });
  const QString section = firstSection.isNull() ? QStringLiteral("Tocsin") : firstSection;
  QStringList keys{"Server Address", "Server Name", "Frequency", "Notify"};
  if (!firstKey.isNull()) keys.prepend(firstKey);
  for (const QString& s : {section, QStringLiteral("Tocsin")}) {
    check(profile::FindAll(bytes, s, keys, options) == oracle::FindAll(bytes, s, keys));
    check(profile::FindAll(bytes, s, keys) == oracle::FindAll(bytes, s, keys));
  }
  if (const auto v = profile::Find(bytes, "Tocsin", "Frequency", options)) profile::ParseInt(*v);
  compareWrites(bytes, "Tocsin", {{"Server Address", "v1"}}, options);
  if (!firstKey.isNull()) {
    compareWrites(bytes, section, {{firstKey, "v1"}}, options);
    compareWrites(bytes, section,
                  {{"Notify", "1"}, {firstKey, "v2"}, {"frequency", "60"}, {"FREQUENCY", "61"}}, options);
  }
  return 0;
}
