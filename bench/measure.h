#pragma once
// Timing for the benchmarks: variants measured in alternating rounds (this machine's speed drifts over
// minutes, so only figures of one run are compared), each the median of its rounds' means.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

struct Variant {
  const char* name;
  std::function<void()> run;
  std::vector<double> means;  // µs per run, one per round
  double median() const {
    std::vector<double> m = means;
    std::sort(m.begin(), m.end());
    return m.empty() ? 0 : m[m.size() / 2];
  }
};

inline void Measure(std::vector<Variant>& variants, int rounds, int perRound) {
  for (auto& v : variants) v.run();  // warm up
  for (int r = 0; r < rounds; ++r) {
    for (auto& v : variants) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < perRound; ++i) v.run();
      const std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - start;
      v.means.push_back(d.count() / perRound);
    }
  }
}

inline void Report(const Variant& v, const Variant& baseline, const char* unit = "us") {
  const double a = v.median(), b = baseline.median();
  std::printf("%s: %.2f %s; baseline %s: %.2f %s; ratio %.2f\n", v.name, a, unit, baseline.name, b, unit,
              b > 0 ? a / b : 0.0);
}

}  // namespace bench
