// A console reporter that also keeps each benchmark's time per iteration, so
// that a benchmark program can print how it compares with its peer.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With --benchmark_repetitions a benchmark's time is the median of its
    // repetitions, kept under its own name, so that a busy machine can be
    // measured in repeated runs and the ratios still printed.
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate) {
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
      } else if (r.aggregate_name == "median") {
        times[r.run_name.str()] = r.GetAdjustedRealTime();
      }
    }
  }
  // slow / fast, or 0 when either did not run.
  double Ratio(const std::string& slow, const std::string& fast) const {
    auto s = times.find(slow), f = times.find(fast);
    return s != times.end() && f != times.end() && f->second > 0 ? s->second / f->second : 0.0;
  }
  std::map<std::string, double> times;
};
