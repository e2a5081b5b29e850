// uninstall_child: for each line PROGRAM on standard input, in a forked process (fork_server.h), what
// "PROGRAM --uninstall" removes once the user said Yes: the record that PROGRAM may uninstall, uninstalled.
// Exit status 3 when there is no such record.
#include <cstdio>

#include "fork_server.h"
#include "installrecord.h"

int main() {
  return ServeForked([](const QStringList& args) {
    if (args.size() != 1) return 2;
    const auto found = installrecord::FindByProgram(args[0]);
    if (!found) return 3;
    const installrecord::Outcome out = installrecord::Uninstall(found->first, found->second);
    for (const QString& p : out.failed + out.changed + out.notOurs)
      std::fprintf(stderr, "kept: %s\n", qPrintable(p));
    return 0;
  });
}
