// The fingerprint is built before the main window appears, so its time is start-up delay.
// Reports the median of 20 single builds on this machine (goal: under 20 ms).
#include <benchmark/benchmark.h>

#include "identity/identity.h"

static void BuildFingerprintBench(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(identity::BuildFingerprint());
  }
}
BENCHMARK(BuildFingerprintBench)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
