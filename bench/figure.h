#pragma once
// Runs the registered benchmarks and prints each figure against its floor measured in the same run:
//   figure: VALUE UNIT (floor VALUE UNIT, ratio R)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Figure {
    std::string label;        // printed name of the figure
    std::string benchmark;    // benchmark measuring our code
    std::string floor;        // benchmark measuring the bare floor
    double perIteration = 1;  // divides the per-iteration time (e.g. 1000 for a cost per component)
    std::string unit = "ns";
};

class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    // Plain text: a coloured console would leave its reset code at the start of the figure lines.
    CollectingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                nsPerIteration[r.benchmark_name()] = r.GetAdjustedRealTime() * ToNs(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    static double ToNs(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kNanosecond:
                return 1;
            case benchmark::kMicrosecond:
                return 1e3;
            case benchmark::kMillisecond:
                return 1e6;
            case benchmark::kSecond:
                return 1e9;
        }
        return 1;
    }
    std::map<std::string, double> nsPerIteration;
};

inline double FromNs(double ns, const std::string& unit) {
    if (unit == "us") return ns / 1e3;
    if (unit == "ms") return ns / 1e6;
    return ns;
}

inline int RunAndReport(int argc, char** argv, const std::vector<Figure>& figures) {
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int missing = 0;
    for (const Figure& f : figures) {
        auto a = reporter.nsPerIteration.find(f.benchmark);
        auto b = reporter.nsPerIteration.find(f.floor);
        if (a == reporter.nsPerIteration.end() || b == reporter.nsPerIteration.end()) {
            std::printf("%s: not measured (filtered out or failed)\n", f.label.c_str());
            ++missing;
            continue;
        }
        double v = FromNs(a->second / f.perIteration, f.unit),
               fl = FromNs(b->second / f.perIteration, f.unit);
        std::printf("%s: %.3f %s (floor %.3f %s, ratio %.2f)\n", f.label.c_str(), v, f.unit.c_str(), fl,
                    f.unit.c_str(), fl > 0 ? v / fl : 0.0);
    }
    return missing == 0 ? 0 : 1;
}

// Prints one figure measured outside the benchmark library (the windowed runs) in the same form, or
// "LABEL: not measured" with the reason when either side has no value.
inline void PrintFigure(const std::string& label, double value, double floor, const char* unit,
                        const char* whyMissing = nullptr) {
    if (value <= 0 || floor <= 0) {
        std::printf("%s: not measured%s%s%s\n", label.c_str(), whyMissing ? " (" : "",
                    whyMissing ? whyMissing : "", whyMissing ? ")" : "");
        return;
    }
    std::printf("%s: %.3f %s (floor %.3f %s, ratio %.2f)\n", label.c_str(), value, unit, floor, unit,
                value / floor);
}

}  // namespace bench
