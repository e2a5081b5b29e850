// The baseline of the monitor's benchmarks: a minimal Qt Widgets program, one frameless 191 by 43 window
// with one label and a 10-second timer that does nothing. Prints "painted <CLOCK_MONOTONIC ns>" at its
// first paint.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "first_paint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("Server Name"), nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setAlignment(Qt::AlignCenter);
  window.resize(191, 43);
  QTimer idle;
  idle.setInterval(10000);
  QObject::connect(&idle, &QTimer::timeout, [] {});
  idle.start();
  ReportFirstPaint(&window);
  window.show();
  window.activateWindow();
  return app.exec();
}
