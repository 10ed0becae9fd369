#include "bench/figures.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <vector>

namespace bench {
namespace {

struct Comparison {
    std::string name;
    std::string peerName;
    double budgetMs; ///< 0 when the peer is timed
    double allowedRatio;

    std::string peerRunName() const { return name + " | " + peerName; }
};

std::vector<Comparison>& comparisons()
{
    static std::vector<Comparison> all;
    return all;
}

void registerRun(const std::string& name, const Body& body)
{
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.1)
        ->Repetitions(7)
        ->ReportAggregatesOnly();
}

/// Keeps the median of each run, and shows it on the standard error stream.
class MedianReporter : public benchmark::BenchmarkReporter {
public:
    std::map<std::string, double> medianMs;

    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.error_occurred) {
                std::cerr << "  " << name << " failed: " << run.error_message << '\n';
            } else if (run.aggregate_name == "median") {
                medianMs[name] = run.GetAdjustedRealTime();
                std::cerr << "  " << name << ": " << medianMs[name] << " ms " << run.report_label << '\n';
            }
        }
    }
};

} // namespace

Figure::Figure(const std::string& name, const Body& ours, double budgetMs)
{
    comparisons().push_back({name, "budget", budgetMs, 1.0});
    registerRun(name, ours);
}

Figure::Figure(const std::string& name, const Body& ours, const std::string& peerName, const Body& peer,
               double allowedRatio)
{
    comparisons().push_back({name, peerName, 0.0, allowedRatio});
    registerRun(name, ours);
    registerRun(comparisons().back().peerRunName(), peer);
}

} // namespace bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int exitCode = 0;
    for (const bench::Comparison& figure : bench::comparisons()) {
        const double oursMs = reporter.medianMs[figure.name];
        const double peerMs = figure.budgetMs > 0 ? figure.budgetMs : reporter.medianMs[figure.peerRunName()];
        if (oursMs > 0 && peerMs > 0)
            std::printf("%s,%.4g,%s,%.4g,%.3g,%g\n", figure.name.c_str(), oursMs, figure.peerName.c_str(), peerMs,
                        oursMs / peerMs, figure.allowedRatio);
        else
            exitCode = 1;
    }
    return exitCode;
}
