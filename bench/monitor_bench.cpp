// The monitor against a minimal Qt Widgets program (bench/minimal_qt.cpp), on Qt's offscreen platform and
// under Xvfb with openbox, each run on a private session bus of its own (tests/support/session-bus):
//  - time from start to the first paint event and peak resident memory (medians of 21 starts, the programs
//    started in turn); under X also the time to the first pixels on the server: the first damage to the
//    program's window after which the window shows a picture (three colours or more, where the pixels left
//    by what was there before show at most two);
//  - CPU time, voluntary context switches (the program waits: wakeups), involuntary ones (preemptions) and
//    read/write system calls over idle seconds, all threads, the monitor checking 127.0.0.1 every 10 s
//    (refused at once) against the minimal program's 10-second timer; in total and per check (per tick).
//    TOCSIN_BENCH_IDLE_SECONDS shortens the idle run (default 60).
// The monitor runs twice, desktop notifications off (no Notify key) and on ("Notify=1" in its settings).
#include <poll.h>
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
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "process.h"

// After Qt: Xlib defines names (Status, None) that Qt's headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace {

// Under X: the damage to the windows of the program just started, seen from a connection of our own.
class Screen {
 public:
  bool open() {
    dpy_ = XOpenDisplay(nullptr);
    int error = 0;
    if (!dpy_ || !XDamageQueryExtension(dpy_, &damageEvent_, &error)) return false;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows come and go under us
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
    return true;
  }
  int fd() const { return ConnectionNumber(dpy_); }
  // Before a program starts: the clients that own windows now (the window manager) are not it.
  void reset() {
    for (auto [w, d] : watched_) XDamageDestroy(dpy_, d);
    watched_.clear();
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
    }
    others_.clear();
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n; ++i) others_.insert(base(children[i]));
      XFree(children);
    }
    others_.insert(base(DefaultRootWindow(dpy_)));
  }
  // Handles what the server sent; true once a window of the program shows a picture.
  bool pump() {
    bool shown = false;
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == CreateNotify && !others_.count(base(e.xcreatewindow.window))) {
        const Window w = e.xcreatewindow.window;
        watched_.push_back({w, XDamageCreate(dpy_, w, XDamageReportNonEmpty)});
        shown = shown || showsPicture(w);
      } else if (e.type == damageEvent_ + XDamageNotify) {
        const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
        XDamageSubtract(dpy_, d->damage, None, None);
        shown = shown || showsPicture(d->drawable);
      }
    }
    XFlush(dpy_);
    return shown;
  }

 private:
  static unsigned long base(Window w) { return w >> 21; }  // the id's client part
  bool showsPicture(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
      return false;
    XImage* img = XGetImage(dpy_, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return false;
    std::set<unsigned long> colours;
    for (int y = 0; y < a.height && colours.size() < 3; ++y)
      for (int x = 0; x < a.width && colours.size() < 3; ++x) colours.insert(XGetPixel(img, x, y));
    XDestroyImage(img);
    return colours.size() >= 3;
  }
  Display* dpy_ = nullptr;
  int damageEvent_ = 0;
  std::set<unsigned long> others_;
  std::vector<std::pair<Window, Damage>> watched_;
};

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
  long long startNs = 0;
  long long paintedNs = 0;  // the first paint event, as the program reports it
  long long drawnNs = 0;    // the first frame painted and flushed, as the program reports it
  long long pixelsNs = 0;   // the first pixels on the X server
};

// Starts program with HOME at home; waits for its first paint event, and with screen for its first pixels.
Child start(const char* program, const QString& home, const char* platform, Screen* screen) {
  if (screen) screen->reset();
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  Child c;
  c.startNs = bench::NowNs();
  c.pid = fork();
  if (c.pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    setenv("HOME", QFile::encodeName(home).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run").constData(), 1);
    setenv("TOCSIN_SETUP_LOCK_DIR", QFile::encodeName(home + "/run").constData(), 1);
    setenv("QT_QPA_PLATFORM", platform, 1);
    unsetenv("WAYLAND_DISPLAY");
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  c.out = fdopen(fds[0], "r");
  // Unbuffered, so that poll() on the pipe never misses a line that stdio has read ahead.
  setvbuf(c.out, nullptr, _IONBF, 0);
  const long long deadline = c.startNs + 10'000'000'000LL;
  while ((c.drawnNs == 0 || (screen && c.pixelsNs == 0)) && bench::NowNs() < deadline) {
    pollfd p[2] = {{fileno(c.out), POLLIN, 0}, {screen ? screen->fd() : -1, POLLIN, 0}};
    poll(p, 2, 100);
    if (screen && screen->pump() && c.pixelsNs == 0) c.pixelsNs = bench::NowNs();
    if (p[0].revents & (POLLIN | POLLHUP)) {
      char line[128];
      long long t = 0;
      if (!std::fgets(line, sizeof line, c.out)) break;
      if (std::sscanf(line, "painted %lld", &t) == 1) c.paintedNs = t;
      if (std::sscanf(line, "drawn %lld", &t) == 1) c.drawnNs = t;
    }
  }
  if (c.drawnNs == 0 || (screen && c.pixelsNs == 0)) {
    std::fprintf(stderr, "%s did not paint\n", program);
    kill(c.pid, SIGKILL);  // not left running after the benchmark gives up
    waitpid(c.pid, nullptr, 0);
    std::exit(2);
  }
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

void report(const std::string& name, double value, const char* unit, double baseline) {
  std::printf("%s: %.2f %s; baseline minimal_qt: %.2f %s; ratio %.2f\n", name.c_str(), value, unit, baseline,
              unit, baseline > 0 ? value / baseline : 0.0);
  std::fflush(stdout);
}

// A home with the monitor's settings file; notify adds the key that turns desktop notifications on.
bool makeHome(const QString& home, bool notify) {
  QDir().mkpath(home + "/.config");
  QDir().mkpath(home + "/run");
  QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile ini(home + "/.config/tocsin.ini");
  if (!ini.open(QIODevice::WriteOnly)) return false;
  QByteArray text =
      "[Tocsin]\nServer Address=127.0.0.1\nServer Name=Server Name\nScreen Location=4\nFrequency=10\n";
  if (notify) text += "Notify=1\n";
  return ini.write(text) == text.size();
}

int suite(const char* platform) {
  const bool x = std::strcmp(platform, "xcb") == 0;
  const std::string prefix = x ? "x_" : "offscreen_";
  Screen screen;
  if (x && !screen.open()) {
    std::fputs("bench_monitor: no X display with the DAMAGE extension\n", stderr);
    return 2;
  }
  QTemporaryDir dir;
  const QString homes[3] = {dir.path() + "/off", dir.path() + "/on", dir.path() + "/off"};
  if (!makeHome(homes[0], false) || !makeHome(homes[1], true)) return 2;
  const char* programs[3] = {TOCSIN_INSTRUMENTED, TOCSIN_INSTRUMENTED, MINIMAL_QT};
  const char* names[2] = {"monitor", "monitor_notify_on"};

  const int starts = 21;
  std::vector<double> paintMs[3], drawnMs[3], pixelsMs[3], rssMiB[3];
  for (int i = 0; i < starts; ++i)
    for (int p = 0; p < 3; ++p) {  // in turn, so drifts of the CPU's speed hit all alike
      Child c = start(programs[p], homes[p], platform, x ? &screen : nullptr);
      paintMs[p].push_back((c.paintedNs - c.startNs) / 1e6);
      drawnMs[p].push_back((c.drawnNs - c.startNs) / 1e6);
      if (x) pixelsMs[p].push_back((c.pixelsNs - c.startNs) / 1e6);
      usleep(300 * 1000);  // the first check is over by then
      rssMiB[p].push_back(stop(c) / 1024.0);
    }
  for (int p = 0; p < 2; ++p) {
    const std::string n = prefix + names[p];
    report(n + "_start_to_first_paint_event", bench::Median(paintMs[p]), "ms", bench::Median(paintMs[2]));
    report(n + "_start_to_first_frame_drawn", bench::Median(drawnMs[p]), "ms", bench::Median(drawnMs[2]));
    if (x) report(n + "_start_to_first_pixels", bench::Median(pixelsMs[p]), "ms", bench::Median(pixelsMs[2]));
    report(n + "_peak_rss", bench::Median(rssMiB[p]), "MiB", bench::Median(rssMiB[2]));
  }

  const char* env = getenv("TOCSIN_BENCH_IDLE_SECONDS");
  const int idleSeconds = env ? std::max(1, std::atoi(env)) : 60;
  Child children[3];
  for (int p = 0; p < 3; ++p) children[p] = start(programs[p], homes[p], platform, x ? &screen : nullptr);
  sleep(2);  // past start-up and the first check
  bench::ProcessCost before[3], after[3];
  for (int p = 0; p < 3; ++p) before[p] = bench::CostOf(children[p].pid);
  sleep(unsigned(idleSeconds));
  for (int p = 0; p < 3; ++p) after[p] = bench::CostOf(children[p].pid);
  for (Child& c : children) stop(c);
  auto delta = [&](int p, long long bench::ProcessCost::*m) { return double(after[p].*m - before[p].*m); };
  const std::string s = "_" + std::to_string(idleSeconds) + "s";
  for (int p = 0; p < 2; ++p) {
    const std::string n = prefix + names[p] + "_idle_";
    report(n + "cpu" + s, delta(p, &bench::ProcessCost::cpuNs) / 1e6, "ms",
           delta(2, &bench::ProcessCost::cpuNs) / 1e6);
    report(n + "wakeups" + s, delta(p, &bench::ProcessCost::voluntary), "voluntary switches",
           delta(2, &bench::ProcessCost::voluntary));
    report(n + "preemptions" + s, delta(p, &bench::ProcessCost::involuntary), "involuntary switches",
           delta(2, &bench::ProcessCost::involuntary));
    // Per check (one every 10 s), against the minimal program's 10-second timer tick.
    const double ticks = std::max(1, idleSeconds / 10);
    report(n + "cpu_per_check", delta(p, &bench::ProcessCost::cpuNs) / 1e6 / ticks, "ms",
           delta(2, &bench::ProcessCost::cpuNs) / 1e6 / ticks);
    report(n + "wakeups_per_check", delta(p, &bench::ProcessCost::voluntary) / ticks, "voluntary switches",
           delta(2, &bench::ProcessCost::voluntary) / ticks);
    report(n + "read_write_syscalls_per_check", delta(p, &bench::ProcessCost::syscalls) / ticks,
           "read/write system calls", delta(2, &bench::ProcessCost::syscalls) / ticks);
  }
  return 0;
}

}  // namespace

// Without arguments: each suite on a private session bus, the X one on a fresh Xvfb with openbox.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--suite") == 0) return suite(argv[2]);
  static char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = 0;
  const int offscreen = bench::RunToEnd({SESSION_BUS, self, "--suite", "offscreen"});
  const int x = bench::RunToEnd({WITH_X, SESSION_BUS, self, "--suite", "xcb"});
  return offscreen != 0 || x != 0;
}
