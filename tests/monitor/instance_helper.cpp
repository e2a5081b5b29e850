// Claims a settings file as a monitor's start does, in a process of its own.
//   instance_helper INI hold                   holds the lock and listens, prints "holding", runs until
//   killed instance_helper INI STARTUP_ID TOKEN       a second start: prints "ours", or "running activated"
//   or
//                                              "running unreached" after asking the running one ("-": no id)
#include <QCoreApplication>
#include <cstdio>

#include "Instance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  TInstance instance(QString::fromLocal8Bit(argv[1]));
  const TInstance::Claim claim = instance.TakeLock();
  if (QByteArray(argv[2]) == "hold") {
    if (claim != TInstance::Claim::Ours) return 1;
    instance.Start({}, 4, 50);
    std::printf("holding\n");
    std::fflush(stdout);
    return app.exec();
  }
  if (claim != TInstance::Claim::Running) {
    std::printf("ours\n");
    return 0;
  }
  auto id = [](const char* a) { return QByteArray(a) == "-" ? QByteArray() : QByteArray(a); };
  std::printf(instance.ActivateRunning(id(argv[2]), id(argc > 3 ? argv[3] : "-")) ? "running activated\n"
                                                                                  : "running unreached\n");
  return 0;
}
