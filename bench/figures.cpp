/*
 * Runs the figures that a benchmark program defines at namespace scope and prints a row for each
 * that has both its times. Their constructors run before main, and each stores a comparison and
 * registers one run, or two when there is a peer. The reporter then keeps the median of each run
 * under its name, and main uses the same names to join medians to comparisons. Two figures of one
 * name in a program would therefore share a median.
 */
#include "bench/figures.h"

#include "bench/row.h"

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
    // Local to the function, so that it exists whenever the first Figure is constructed. Figures
    // in other source files may be initialised before this file's own globals.
    static std::vector<Comparison> all;
    return all;
}

void registerRun(const std::string& name, const Body& body)
{
    // The count of repetitions is odd, so the median is the time of one real repetition. The
    // reporter depends on the aggregates, as it ignores all other runs.
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.03)
        ->Repetitions(13)
        ->ReportAggregatesOnly();
}

struct Result {
    double ms = 0;
    std::string label;
};

/// Keeps the median of each run. Everything here runs on one thread, so its processor time is what it would take on an
/// idle machine.
class MedianReporter : public benchmark::BenchmarkReporter {
public:
    std::map<std::string, Result> medians;

    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // The name as registered, without the suffixes for minimum time and repetitions that
            // the full run name carries.
            const std::string& name = run.run_name.function_name;
            if (run.error_occurred) {
                std::cerr << "  " << name << " failed: " << run.error_message << '\n';
            } else if (run.aggregate_name == "median") {
                medians[name] = {run.GetAdjustedCPUTime(), run.report_label};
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
        // A run that failed or was filtered out has no entry, so operator[] yields 0 ms. The test
        // below then prints no row and makes the exit code 1.
        const bench::Result ours = reporter.medians[figure.name];
        const bench::Result peer =
            figure.budgetMs > 0 ? bench::Result{figure.budgetMs} : reporter.medians[figure.peerRunName()];
        const std::string note = ours.label + (peer.label.empty() ? "" : "; peer's " + peer.label);
        if (ours.ms > 0 && peer.ms > 0)
            bench::printRow(figure.name, ours.ms, figure.peerName, peer.ms, figure.allowedRatio, note);
        else
            exitCode = 1;
    }
    return exitCode;
}
