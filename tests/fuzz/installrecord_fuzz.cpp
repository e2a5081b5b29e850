// Fuzzes the install record reader: a record that reads is written back and reads as the same record.
#include <cstdint>
#include <cstdlib>

#include "installrecord.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool same(const std::vector<installrecord::File>& a, const std::vector<installrecord::File>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].path != b[i].path || a[i].size != b[i].size || a[i].sha256 != b[i].sha256) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto r = installrecord::FromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!r) return 0;
  for (const auto* files : {&r->files, &r->icons})
    for (const auto& f : *files) check(f.size >= 0 && f.size <= (qint64(1) << 53));
  const auto back = installrecord::FromJson(installrecord::ToJson(*r));
  check(back.has_value());
  // The target is written without a final "/".
  check(back->program == r->program && same(back->files, r->files) && same(back->icons, r->icons) &&
        back->menu == r->menu && back->directories == r->directories);
  return 0;
}
