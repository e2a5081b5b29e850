// Fuzzes the profile reader and writer: every line lies within the text, a write reads back, and the
// one-pass reader agrees with the one-key reader.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "profile.h"
#include "text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void roundTrip(QByteArrayView bytes, const QString& section, const QString& key) {
  if (!profile::Storable(section, key, "v1")) return;
  const QByteArray out = profile::WithValue(bytes, section, key, "v1");
  check(profile::Find(out, section, key) == QByteArray("v1"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  qsizetype last = 0;
  QString firstSection, firstKey;
  profile::Parse(bytes, [&](const profile::Line& line) {
    check(line.begin >= last && line.begin <= line.end && line.end <= line.next && line.next <= bytes.size());
    check(line.next > line.begin);
    last = line.next;
    if (line.kind == profile::Line::Kind::Section && firstSection.isNull())
      firstSection = text::DecodeUtf8OrCp1252(line.name.toByteArray());
    if (line.kind == profile::Line::Kind::Entry) {
      check(line.valueBegin > line.begin && line.valueBegin <= line.end);
      if (firstKey.isNull()) firstKey = text::DecodeUtf8OrCp1252(line.name.toByteArray());
      profile::ParseInt(line.value);
    }
    return true;
  });
  for (const char* key : {"Server Address", "Frequency"}) {
    if (const auto v = profile::Find(bytes, "Tocsin", key)) profile::ParseInt(*v);
    roundTrip(bytes, "Tocsin", key);
  }
  if (!firstSection.isNull() && !firstKey.isNull()) {
    roundTrip(bytes, firstSection, firstKey);
    // The one-pass reader of several keys finds what find() finds for each.
    const QStringList keys{firstKey, "Server Address", "Server Name", "Frequency"};
    const auto all = profile::FindAll(bytes, firstSection, keys);
    for (qsizetype i = 0; i < keys.size(); ++i)
      check(all[size_t(i)] == profile::Find(bytes, firstSection, keys[i]));
  }
  return 0;
}
