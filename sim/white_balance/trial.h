// White balance on a camera made from measured spectra: scenes of real surfaces under real lights, run through
// exposure and white balance in closed loop, and judged against the grey that the camera's own filters see.
//
//     const Trial trial(sensor, surfaces);
//     const Outcome outcome = trial.run(SceneKind::QuarterGrey, lights[3], seed);
//     degreesBetween(outcome.estimates[kLibrary].white, outcome.truth);
#pragma once

#include "sim/spectra/spectra.h"
#include "sim/tuning/container_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::white_balance {

enum class SceneKind { GreyWall, QuarterGrey, MixedWithGrey, MixedWithoutGrey, Foliage, SkinLike };
constexpr int kSceneKinds = 6;
constexpr std::array<const char*, kSceneKinds> kSceneNames{"flat grey wall",
                                                           "a quarter grey, half foliage",
                                                           "mixed surfaces with a grey patch",
                                                           "mixed surfaces, no grey",
                                                           "60% foliage",
                                                           "50% skin-like"};

struct Light {
    std::string name;
    spectra::Spectrum spectrum{};
    double kelvin = 0; ///< correlated
};

/// Black bodies from 2500 to 7500 K, CIE daylight D50, D55, D65 and D75, and a studio tungsten lamp.
std::vector<Light> trialLights(const spectra::Spectrum& tungsten, const spectra::Observer& observer);

/// The surfaces of a set, sorted by their colour in daylight. Every surface that is not grey is among the others.
struct Surfaces {
    std::vector<spectra::Spectrum> greys;   ///< chroma below 4, and nearly flat across the spectrum
    std::vector<spectra::Spectrum> foliage; ///< yellowish to bluish green, not light
    std::vector<spectra::Spectrum> skin;    ///< the hues and chromas of skin
    std::vector<spectra::Spectrum> others;

    static Surfaces sort(const std::vector<spectra::Spectrum>& all, const spectra::Observer& observer);
};

/// The library, then three classic estimators on the same statistics.
enum Method { kLibrary, kGreyWorld, kWhitePatch, kShadesOfGrey };
constexpr int kMethods = 4;
constexpr std::array<const char*, kMethods> kMethodNames{"library", "grey-world", "white-patch", "shades-of-grey"};

struct Estimate {
    WhitePoint white;
    double kelvin = 0; ///< the library's own report; for the others, the nearest black body of the camera's locus
};

struct Outcome {
    std::array<Estimate, kMethods> estimates;
    WhitePoint truth;
    double kelvin = 0;
};

/// Between two colours, as vectors of red, green and blue.
double degreesBetween(const WhitePoint& a, const WhitePoint& b);

/// The seed of one scene, the same however many scenes run or in what order.
std::uint64_t sceneSeed(std::uint64_t seed, SceneKind kind, int light, int scene);

class Trial {
public:
    /// The white-balance record's locus is made from the camera's own white points; all other tuning is the
    /// simulator's. Each surface class needs at least one member.
    Trial(const spectra::Sensor& sensor, const Surfaces& surfaces);

    /// Settles exposure and white balance on a scene of the kind, then takes a still. The same seed gives the same
    /// scene and noise.
    Outcome run(SceneKind kind, const Light& light, std::uint64_t seed) const;

    /// The nearest black body along the camera's locus, from 1500 to 15000 K.
    double kelvinOf(const WhitePoint& white) const;

private:
    spectra::Sensor sensor_;
    const Surfaces& surfaces_;
    ByteVector aiqb_;
    std::vector<WhitePoint> blackBodies_; ///< a half mired apart
};

/// One scene of a trial.
struct Run {
    SceneKind kind = SceneKind::GreyWall;
    int light = 0;
    Outcome outcome;

    double degrees(Method method) const;
    double mired(Method method) const; ///< of the reported or nearest temperature
};

/// Runs `scenes` scenes of each kind and light in `jobs` processes, in the order of kinds, then lights.
std::vector<Run> runScenes(const Trial& trial, const std::vector<SceneKind>& kinds, const std::vector<Light>& lights,
                           int scenes, std::uint64_t seed, unsigned jobs);

struct Spread {
    double median = 0;
    double high = 0; ///< the 95th percentile
    double worst = 0;
};

/// By nearest rank; zeros for no values.
Spread spreadOf(std::vector<double> values);

} // namespace sim::white_balance
