// The monitor against a minimal Qt Widgets program (bench/minimal_qt.cpp), both started here in turn:
//  - time from start to first paint and peak resident memory (median of several starts);
//  - CPU time and wakeups over idle seconds, the monitor checking 127.0.0.1 every 10 s (refused at once)
//    against the minimal program's 10-second timer. TOCSIN_BENCH_IDLE_SECONDS shortens the idle run
//    (default 60).
// The programs run on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

long long nowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
  long long startNs = 0;
  long long paintedNs = 0;
};

// Starts program with HOME at home; waits for its first paint.
Child start(const char* program, const QString& home) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  Child c;
  c.startNs = nowNs();
  c.pid = fork();
  if (c.pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    setenv("HOME", QFile::encodeName(home).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run").constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  c.out = fdopen(fds[0], "r");
  char line[128];
  long long t = 0;
  while (std::fgets(line, sizeof line, c.out))
    if (std::sscanf(line, "painted %lld", &t) == 1) break;
  if (t == 0) {
    std::fprintf(stderr, "%s did not paint\n", program);
    std::exit(2);
  }
  c.paintedNs = t;
  return c;
}

// Ends the child; returns its peak resident memory in KiB.
long stop(Child& c) {
  kill(c.pid, SIGTERM);
  int status = 0;
  rusage ru{};
  wait4(c.pid, &status, 0, &ru);
  std::fclose(c.out);
  return ru.ru_maxrss;
}

// CPU time (ns, from schedstat) and wakeups (context switches, from status) of all the process's threads.
std::pair<long long, long long> cpuAndWakeups(pid_t pid) {
  long long cpu = 0, switches = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile sched(tasks.filePath(t) + "/schedstat");
    if (sched.open(QIODevice::ReadOnly)) cpu += sched.readAll().trimmed().split(' ').value(0).toLongLong();
    QFile status(tasks.filePath(t) + "/status");
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
        switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
  }
  return {cpu, switches};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void report(const char* name, double value, const char* unit, double baseline) {
  std::printf("%s: %.2f %s; baseline minimal_qt: %.2f %s; ratio %.2f\n", name, value, unit, baseline, unit,
              baseline > 0 ? value / baseline : 0.0);
}

}  // namespace

int main() {
  QTemporaryDir home;
  QDir().mkpath(home.path() + "/.config");
  QDir().mkpath(home.path() + "/run");
  QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile ini(home.path() + "/.config/tocsin.ini");
  if (!ini.open(QIODevice::WriteOnly)) return 2;
  ini.write("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Server Name\nScreen Location=4\nFrequency=10\n");
  ini.close();

  const int starts = 21;
  std::vector<double> startMs[2], rssMiB[2];
  const char* programs[2] = {TOCSIN_INSTRUMENTED, MINIMAL_QT};
  for (int i = 0; i < starts; ++i)
    for (int p = 0; p < 2; ++p) {  // alternating, so drifts of the CPU's speed hit both alike
      Child c = start(programs[p], home.path());
      startMs[p].push_back((c.paintedNs - c.startNs) / 1e6);
      usleep(300 * 1000);  // the first check is over by then
      rssMiB[p].push_back(stop(c) / 1024.0);
    }
  report("monitor_start_to_first_paint", median(startMs[0]), "ms", median(startMs[1]));
  report("monitor_peak_rss", median(rssMiB[0]), "MiB", median(rssMiB[1]));

  const char* env = getenv("TOCSIN_BENCH_IDLE_SECONDS");
  const int idleSeconds = env ? std::max(1, std::atoi(env)) : 60;
  Child children[2];
  for (int p = 0; p < 2; ++p) children[p] = start(programs[p], home.path());
  sleep(2);  // past start-up and the first check
  std::pair<long long, long long> before[2], after[2];
  for (int p = 0; p < 2; ++p) before[p] = cpuAndWakeups(children[p].pid);
  sleep(idleSeconds);
  for (int p = 0; p < 2; ++p) after[p] = cpuAndWakeups(children[p].pid);
  for (Child& c : children) stop(c);
  const std::string cpuName = "monitor_idle_cpu_" + std::to_string(idleSeconds) + "s";
  const std::string wakeName = "monitor_idle_wakeups_" + std::to_string(idleSeconds) + "s";
  report(cpuName.c_str(), (after[0].first - before[0].first) / 1e6, "ms",
         (after[1].first - before[1].first) / 1e6);
  report(wakeName.c_str(), double(after[0].second - before[0].second), "wakeups",
         double(after[1].second - before[1].second));
  return 0;
}
