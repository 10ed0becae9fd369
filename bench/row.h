// What a benchmark program prints for scripts/bench: the columns of out/bench.csv, and then a note.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

/// None of the texts may hold a comma.
inline void printRow(const std::string& name, double oursMs, const std::string& peer, double peerMs,
                     double allowedRatio, const std::string& note = {})
{
    std::printf("%s,%.4g,%s,%.4g,%.4g,%g,%s\n", name.c_str(), oursMs, peer.c_str(), peerMs, oursMs / peerMs,
                allowedRatio, note.c_str());
}

} // namespace bench
