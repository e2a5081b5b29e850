// Several monitors stacked in one corner, under Xvfb with openbox (tests/support/with-x):
//  - idle cost: ten monitors, each on its own settings file, in one corner, checking 127.0.0.1 every 10 s
//    (refused at once), against one such monitor alone in a home of its own (so it has no stack) run at the
//    same time: CPU time and voluntary context switches (wakeups) of all ten against ten times the one's,
//    over TOCSIN_BENCH_IDLE_SECONDS (default 60) idle seconds, in 3 runs (each figure, then their median);
//  - re-stacking: the time from the kill of the monitor at the corner to the nine others shown at their new
//    places on the X server, against moving one minimal window (bench_minimal_qt) by `xdotool windowmove`
//    until the server shows it there; 11 pairs, interleaved, medians. Both poll the server's positions in
//    the same loop.
#include <signal.h>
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
#include <cstring>
#include <string>
#include <vector>

#include "process.h"

// After Qt: Xlib defines names (Status, None) that Qt's headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int kHeight = 43;

pid_t spawn(const char* program, const QString& home, const std::vector<QByteArray>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", QFile::encodeName(home).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run").constData(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    // The minimal program's lines of its first paint are not this benchmark's.
    if (std::strcmp(program, MINIMAL_QT) == 0) freopen("/dev/null", "w", stdout);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  return pid;
}

void end(pid_t pid, int signal = SIGTERM) {
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
}

void report(const std::string& name, double value, const char* unit, const char* baselineName,
            double baseline) {
  std::printf("%s: %.2f %s; baseline %s: %.2f %s; ratio %.2f\n", name.c_str(), value, unit, baselineName,
              baseline, unit, baseline > 0 ? value / baseline : 0.0);
  std::fflush(stdout);
}

// The client window of process pid, found below the root (the window manager reparents it).
Window findClient(Display* d, Window w, pid_t pid, Atom netPid) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    const bool ours = n == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
    XWindowAttributes a;
    if (ours && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = findClient(d, children[i], pid, netPid);
  if (children) XFree(children);
  return found;
}

Window waitClient(Display* d, pid_t pid) {
  const Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
  for (int i = 0; i < 2000; ++i) {
    if (Window w = findClient(d, DefaultRootWindow(d), pid, netPid)) return w;
    usleep(5000);
  }
  return 0;
}

std::pair<int, int> where(Display* d, Window w) {
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y};
}

// Polls until every window is at its place; the time it took from since, or -1 after 10 s.
double waitPlaces(Display* d, const std::vector<std::pair<Window, std::pair<int, int>>>& want,
                  long long since) {
  while (bench::NowNs() - since < 10000000000LL) {
    bool all = true;
    for (const auto& [w, at] : want) all = all && where(d, w) == at;
    if (all) return (bench::NowNs() - since) / 1e6;
    usleep(200);
  }
  return -1;
}

bool writeIni(const QString& path, const QString& name, int corner, int frequency) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = QStringLiteral(
                              "[Tocsin]\nServer Address=127.0.0.1\nServer Name=%1\nScreen Location=%2\n"
                              "Frequency=%3\n")
                              .arg(name)
                              .arg(corner)
                              .arg(frequency)
                              .toUtf8();
  return f.write(text) == text.size();
}

bool makeHome(const QString& home) {
  return QDir().mkpath(home + "/.config") && QDir().mkpath(home + "/run") &&
         QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray iniArg(const QString& home, int k) {
  return QFile::encodeName(QStringLiteral("--config=%1/.config/s%2.ini").arg(home).arg(k));
}

int suite() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const int screenW = DisplayWidth(d, DefaultScreen(d)), screenH = DisplayHeight(d, DefaultScreen(d));
  QTemporaryDir dir;
  const QString stack = dir.path() + "/stack", alone = dir.path() + "/alone";
  if (!makeHome(stack) || !makeHome(alone)) return 2;
  for (int k = 0; k < 40; ++k)
    if (!writeIni(QStringLiteral("%1/.config/s%2.ini").arg(stack).arg(k), QStringLiteral("Server %1").arg(k),
                  4, 10))
      return 2;
  if (!writeIni(alone + "/.config/s0.ini", "Server 0", 1, 10)) return 2;

  const char* env = getenv("TOCSIN_BENCH_IDLE_SECONDS");
  const int idleSeconds = env ? std::max(1, std::atoi(env)) : 60;
  const std::string s = "_" + std::to_string(idleSeconds) + "s";
  std::vector<double> cpu[2], wakeups[2];  // [0] the ten, [1] ten times the one
  for (int run = 0; run < 3; ++run) {
    std::vector<pid_t> ten;
    for (int k = 0; k < 10; ++k) {
      ten.push_back(spawn(TOCSIN, stack, {iniArg(stack, k)}));
      if (!waitClient(d, ten.back())) return 2;  // in start order
    }
    const pid_t one = spawn(TOCSIN, alone, {iniArg(alone, 0)});
    if (!waitClient(d, one)) return 2;
    sleep(3);  // past start-up, the stack's exchange and the first check
    bench::ProcessCost before[11], after[11];
    for (int k = 0; k < 10; ++k) before[k] = bench::CostOf(ten[k]);
    before[10] = bench::CostOf(one);
    sleep(unsigned(idleSeconds));
    for (int k = 0; k < 10; ++k) after[k] = bench::CostOf(ten[k]);
    after[10] = bench::CostOf(one);
    for (pid_t p : ten) end(p);
    end(one);
    double c = 0, w = 0;
    for (int k = 0; k < 10; ++k) {
      c += (after[k].cpuNs - before[k].cpuNs) / 1e6;
      w += double(after[k].voluntary - before[k].voluntary);
    }
    cpu[0].push_back(c);
    wakeups[0].push_back(w);
    cpu[1].push_back(10 * (after[10].cpuNs - before[10].cpuNs) / 1e6);
    wakeups[1].push_back(10.0 * double(after[10].voluntary - before[10].voluntary));
    const std::string r = "_run" + std::to_string(run + 1);
    report("x_ten_monitors_stacked_idle_cpu" + s + r, cpu[0].back(), "ms", "ten_times_one", cpu[1].back());
    report("x_ten_monitors_stacked_idle_wakeups" + s + r, wakeups[0].back(), "voluntary switches",
           "ten_times_one", wakeups[1].back());
  }
  report("x_ten_monitors_stacked_idle_cpu" + s, bench::Median(cpu[0]), "ms", "ten_times_one",
         bench::Median(cpu[1]));
  report("x_ten_monitors_stacked_idle_wakeups" + s, bench::Median(wakeups[0]), "voluntary switches",
         "ten_times_one", bench::Median(wakeups[1]));

  // Re-stacking: ten monitors in corner 4; the one at the corner killed, the nine move down one place, and
  // a new one joins at the top for the next round.
  struct Monitor {
    pid_t pid;
    Window window;
    int width;
  };
  std::vector<Monitor> monitors;
  int next = 0;
  auto add = [&] {
    const pid_t pid = spawn(TOCSIN, stack, {iniArg(stack, next)});
    const int width = 10 * int(QStringLiteral("Server %1").arg(next).size()) + 50;
    ++next;
    monitors.push_back({pid, waitClient(d, pid), width});
    return monitors.back().window != 0;
  };
  auto places = [&] {
    std::vector<std::pair<Window, std::pair<int, int>>> want;
    for (size_t i = 0; i < monitors.size(); ++i)
      want.push_back({monitors[i].window, {screenW - monitors[i].width, screenH - int(i + 1) * kHeight}});
    return want;
  };
  for (int k = 0; k < 10; ++k)
    if (!add()) return 2;
  if (waitPlaces(d, places(), bench::NowNs()) < 0) return 2;
  const pid_t minimal = spawn(MINIMAL_QT, alone, {});
  const Window minimalWindow = waitClient(d, minimal);
  if (!minimalWindow) return 2;
  std::vector<double> restack, moved;
  for (int pair = 0; pair < 11; ++pair) {
    const Monitor gone = monitors.front();
    monitors.erase(monitors.begin());
    const auto want = places();
    const long long t0 = bench::NowNs();
    kill(gone.pid, SIGKILL);
    restack.push_back(waitPlaces(d, want, t0));
    waitpid(gone.pid, nullptr, 0);

    const std::pair<int, int> to{200 + 10 * (pair % 2), 200};
    const QByteArray id = QByteArray::number(qulonglong(minimalWindow));
    const QByteArray x = QByteArray::number(to.first), y = QByteArray::number(to.second);
    const long long t1 = bench::NowNs();
    const pid_t mover = fork();
    if (mover == 0) {
      execlp("xdotool", "xdotool", "windowmove", id.constData(), x.constData(), y.constData(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    moved.push_back(waitPlaces(d, {{minimalWindow, to}}, t1));
    waitpid(mover, nullptr, 0);
    if (restack.back() < 0 || moved.back() < 0) return 2;
    if (!add() || waitPlaces(d, places(), bench::NowNs()) < 0) return 2;
  }
  report("x_stack_exit_to_new_places", bench::Median(restack), "ms", "xdotool_windowmove",
         bench::Median(moved));
  for (const Monitor& m : monitors) end(m.pid);
  end(minimal);
  XCloseDisplay(d);
  return 0;
}

}  // namespace

// Without arguments: the suite on a fresh Xvfb with openbox.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--suite") == 0) return suite();
  static char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = 0;
  return bench::RunToEnd({WITH_X, self, "--suite"});
}
