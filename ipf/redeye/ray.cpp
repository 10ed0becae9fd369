/*
 * Turns a line of pixels into a short list of edges. measureProfile samples one channel along the
 * ray and computes a strength for each step, peaksOf picks the local maxima, and strongestOf cuts
 * them to three in the requested order. The sign of the profile is set so that the wanted change
 * is positive, which lets the later stages ignore its kind.
 */
#include "ipf/redeye/ray.h"

#include <numeric>

namespace qv::redeye {
namespace {

constexpr int kFirstEdgeStep = 2;
constexpr int kLastProfileStep = 63;
constexpr int kLargestHalfWindow = 4;
constexpr int kMinPeakSpacing = 4;
constexpr std::size_t kMaxEdges = 3;

struct Profile {
    std::array<int, kLastProfileStep + 1> strength{}; ///< by step
    int lastStep = 0;
};

std::optional<Profile> measureProfile(const Image& image, const Ray& ray, const EdgeSearch& search)
{
    const int half = search.halfWindow;
    // The lower limit leaves room for one full window even if the caller asks for less. The upper
    // one keeps the samples inside `levels` and the last step inside `strength`.
    const int lastWanted = std::clamp(search.maxSteps, 2 * half, kLastProfileStep + half);
    const Channel channel = search.change == Change::LumaRises ? &YCbCr::y : &YCbCr::cr;
    const int sign = search.change == Change::CrFalls ? -1 : 1;

    std::array<int, kLastProfileStep + kLargestHalfWindow + 1> levels{};
    int count = 0;
    for (; count <= lastWanted && image.contains(ray.at(count)); ++count)
        levels[count] = image.ycbcr(ray.at(count)).*channel;
    // A full window is 2 * half + 1 samples: the middle one and half on either side.
    if (count <= 2 * half)
        return std::nullopt;

    const auto mean = [&](int first, int length) {
        return std::accumulate(levels.begin() + first, levels.begin() + first + length, 0) / length;
    };
    Profile profile{.lastStep = count - 1 - half};
    for (int step = 1; step <= profile.lastStep; ++step) {
        const int reach = step < half ? 1 : half; // next to the origin the window does not fit
        // The sample at the step itself belongs to neither mean. With a half window of 2 and
        // levels 10, 10, 10, 40, 40, step 2 has strength 40 - 10 = 30.
        profile.strength[step] = sign * (mean(step + 1, reach) - mean(step - reach, reach));
    }
    return profile;
}

/// In order along the ray. Without a peak, the strongest step stands in.
std::vector<Edge> peaksOf(const Profile& profile)
{
    const auto& strength = profile.strength;
    std::vector<Edge> peaks;
    int strongest = kFirstEdgeStep;
    for (int step = kFirstEdgeStep; step < profile.lastStep; ++step) {
        const bool isPeak =
            strength[step + 1] > 0 && strength[step] >= strength[step - 1] && strength[step] >= strength[step + 1];
        // The nearer of two close peaks wins, even if it is weaker: after a peak at step 5, one at
        // 8 is ignored and one at 9 is kept.
        if (isPeak && (peaks.empty() || step - peaks.back().step >= kMinPeakSpacing))
            peaks.push_back({step, strength[step]});
        if (strength[step] > strength[strongest])
            strongest = step;
    }
    if (peaks.empty())
        peaks.push_back({strongest, strength[strongest]});
    return peaks;
}

std::vector<Edge> strongestOf(const std::vector<Edge>& peaks, EdgeOrder order)
{
    std::vector<Edge> kept;
    for (const Edge& peak : peaks) {
        if (order == EdgeOrder::StrongestFirst) {
            // Inserting behind equal strengths keeps the nearer edge first.
            kept.insert(std::ranges::upper_bound(kept, peak.strength, std::greater(), &Edge::strength), peak);
            if (kept.size() > kMaxEdges)
                kept.pop_back();
        } else if (kept.size() < kMaxEdges) {
            kept.push_back(peak);
        } else if (const auto weakest = std::ranges::min_element(kept, {}, &Edge::strength);
                   peak.strength > weakest->strength) {
            // Appending keeps the order along the ray. Strengths 5, 9, 7, 12 become 9, 7, 12,
            // where StrongestFirst gives 12, 9, 7.
            kept.erase(weakest);
            kept.push_back(peak);
        }
    }
    return kept;
}

} // namespace

std::vector<Edge> findEdges(const Image& image, const Ray& ray, const EdgeSearch& search)
{
    const std::optional<Profile> profile = measureProfile(image, ray, search);
    return profile ? strongestOf(peaksOf(*profile), search.order) : std::vector<Edge>();
}

int usualReach(std::vector<int> distances)
{
    // Sorts its own copy. For an even count the upper middle value is the median: 6, 7, 9, 10 give
    // 2 * 9 - 6 = 12.
    std::ranges::sort(distances);
    return 2 * distances[distances.size() / 2] - distances.front();
}

} // namespace qv::redeye
