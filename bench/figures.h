// A figure is one measured time beside what it must be compared with: a peer timed in the same run, or a budget.
// Each benchmark program prints its figures as rows (row.h), and scripts/bench gathers them into one table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

using Body = std::function<void(benchmark::State&)>;

/// Define one at namespace scope. A body's SetLabel() text becomes the row's note.
struct Figure {
    /// `ours` may take `budgetMs` an iteration.
    Figure(const std::string& name, const Body& ours, double budgetMs);

    /// `ours` may take `allowedRatio` times as long as `peer`.
    Figure(const std::string& name, const Body& ours, const std::string& peerName, const Body& peer,
           double allowedRatio);
};

} // namespace bench
