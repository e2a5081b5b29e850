#pragma once
// What the benchmarks that start programs share: the clock, running a command to its end, a process's cost
// as the kernel counts it, and the median of a run's samples.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <vector>

namespace bench {

// The monotonic clock in nanoseconds.
inline long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Runs argv (found on PATH) to its end; its exit status, 1 when it did not exit, 127 when it could not start.
inline int RunToEnd(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], const_cast<char**>(argv.data()));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

struct ProcessCost {
  long long cpuNs = 0, voluntary = 0, involuntary = 0, syscalls = 0;
};

// CPU time (from schedstat) and context switches (from status) of all the process's threads, and the
// process's read and write system calls (syscr and syscw of /proc/PID/io: every call that reads or writes,
// poll and the others not counted).
inline ProcessCost CostOf(pid_t pid) {
  ProcessCost c;
  QFile io(QStringLiteral("/proc/%1/io").arg(pid));
  if (io.open(QIODevice::ReadOnly))
    for (const QByteArray& line : io.readAll().split('\n'))
      if (line.startsWith("syscr:") || line.startsWith("syscw:"))
        c.syscalls += line.mid(6).trimmed().toLongLong();
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile sched(tasks.filePath(t) + "/schedstat");
    if (sched.open(QIODevice::ReadOnly))
      c.cpuNs += sched.readAll().trimmed().split(' ').value(0).toLongLong();
    QFile status(tasks.filePath(t) + "/status");
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : status.readAll().split('\n')) {
      const long long v = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
      if (line.startsWith("voluntary_ctxt_switches:")) c.voluntary += v;
      if (line.startsWith("nonvoluntary_ctxt_switches:")) c.involuntary += v;
    }
  }
  return c;
}

// The median of samples (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

}  // namespace bench
