// The colour fade's full paint of a 1920 x 1080 control into a raster image, against two baselines in the
// same run: one fill of the whole area, and a plain loop of 256 band fills of the same area (the floor).
// The three run interleaved, in a rotating order, so that the machine's speed drifting over the run
// touches all of them alike; each figure is the median of its rounds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "Tcolrfad.h"

namespace {

constexpr int kW = 1920, kH = 1080;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::array<double, 3> g_median;  // fade, one fill, band loop, in microseconds

void FadeAgainstBaselines(benchmark::State& state) {
  QImage img(kW, kH, QImage::Format_RGB32);
  img.fill(0);
  QWidget parent;
  parent.resize(kW, kH);
  TColorFade fade(&parent);
  fade.resize(kW, kH);

  const std::array<std::function<void()>, 3> work = {
      [&] {
        QPainter painter(&img);
        decor::QPainterCanvas canvas(painter);
        fade.paintOn(canvas);
      },
      [&] {
        QPainter painter(&img);
        painter.fillRect(QRect(0, 0, kW, kH), QColor(0, 0, 255));
      },
      [&] {
        QPainter painter(&img);
        for (int i = 0; i < 256; ++i) {
          const int top = (i * kH + 128) / 256, bottom = ((i + 1) * kH + 128) / 256;
          painter.fillRect(QRect(0, top, kW, bottom - top), QColor(0, 0, 255 - i));
        }
      },
  };
  std::array<std::vector<double>, 3> samples;
  int round = 0;
  for (auto _ : state) {
    for (int j = 0; j < 3; ++j) {
      const int w = (round + j) % 3;
      const auto t0 = std::chrono::steady_clock::now();
      work[w]();
      benchmark::DoNotOptimize(img.constBits());
      samples[w].push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    ++round;
  }
  for (int w = 0; w < 3; ++w) g_median[w] = median(samples[w]);
  state.counters["fade_us"] = g_median[0];
  state.counters["one_fill_us"] = g_median[1];
  state.counters["band_loop_us"] = g_median[2];
}

}  // namespace

BENCHMARK(FadeAgainstBaselines)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto [fade, fill, bands] = g_median;
  if (fade > 0 && fill > 0 && bands > 0) {
    std::printf("fade_paint_1920x1080: %.1f us; baseline one_fill_1920x1080: %.1f us; ratio %.3f\n", fade,
                fill, fade / fill);
    std::printf("fade_paint_1920x1080: %.1f us; baseline band_loop_256_fills: %.1f us; ratio %.3f\n", fade,
                bands, fade / bands);
  }
  return 0;
}
