/*
 * Measures how well white balance finds a light by playing painted scenes through a simulated
 * camera and the 3A library in closed loop. A Trial prepares the tuning for one sensor from that
 * sensor's own black-body white points; a run then paints a scene, lets exposure settle, and sets
 * the library's result for a still beside three classic estimates from the same last frame.
 * runScenes spreads the runs over forked processes, which hand their outcomes back through shared
 * memory. The seed of a run follows from its kind, light and number, so it does not matter which
 * process takes it.
 */
#include "sim/white_balance/trial.h"

#include "sim/camera/camera.h"
#include "sim/tuning/sample_tuning.h"
#include "sim/tuning/white_balance_record.h"

#include <qv/aiq.h>
#include <qv/cmc.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <numbers>
#include <stdexcept>
#include <type_traits>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QV_LEAK_CHECK
#endif
#endif

namespace sim::white_balance {
namespace {

constexpr double kLux = 1000;
constexpr int kPreviewFrames = 40; ///< enough for exposure to settle from its first guess
constexpr int kGridWidth = module::kGridWidth;
constexpr int kGridHeight = module::kGridHeight;

// Scenes are patchworks of blocks, each of one surface.
constexpr int kBlocksAcross = 16;
constexpr int kBlocksDown = 12;
// A scene is thus 160 by 120 points.
constexpr int kBlockPoints = 10;

// The classic estimators take the cells that white balance may take: not clipped.
constexpr int kMostClippedShare = 3;
// The power lies between 1, which gives grey world's mean, and ever larger ones, which approach
// the brightest level.
constexpr double kShadesOfGreyPower = 6;

// The table of black bodies runs from 15000 K, 66.7 mired, to 1500 K, 666.7 mired, in about 1200
// steps.
constexpr double kLowestMired = 1e6 / 15000;
constexpr double kHighestMired = 1e6 / 1500;
constexpr double kMiredStep = 0.5;

/// Nominal daylight temperatures, as the CIE defines them with the older radiation constant.
constexpr double kDaylightScale = 1.4388 / 1.4380;

qv_aiq_sensor_timing sensorTiming()
{
    using namespace module;
    return {kPixelClockMhz, kLineLengthPixels, kFrameLengthLines, kVerticalBlankingLines,
            kMinFinePixels, kFineMarginPixels, kMinCoarseLines,   kCoarseMarginLines};
}

// Turns a status into an exception, so that a failed call ends the run and its text reaches the
// board through work.
void require(qv_status status)
{
    if (status != QV_OK)
        throw std::runtime_error("the 3A library returned status " + std::to_string(status));
}

/// A copy of what AE decided, which the camera reports with the frames that it exposes.
struct Decided {
    // The library's output consists of pointers. Values are kept here instead, because a decision
    // is reported some frames after it was made, when later AE runs have produced others.
    qv_aiq_exposure exposure{};
    qv_aiq_sensor_exposure registers{};
    qv_aiq_flash_setting flash{};
    std::int32_t distance = 0;
    // Both sizes stay zero when AE gives no weight map, and report then passes a null one on.
    std::uint16_t mapWidth = 0;
    std::uint16_t mapHeight = 0;
    std::vector<std::uint8_t> weights;

    static Decided of(const qv_aiq_ae_output& result)
    {
        Decided copy{*result.exposure, *result.sensor_exposure, *result.flash, result.distance};
        if (const qv_aiq_weight_map* map = result.weight_map) {
            copy.mapWidth = map->width;
            copy.mapHeight = map->height;
            copy.weights.assign(map->weights, map->weights + std::size_t{map->width} * map->height);
        }
        return copy;
    }
};

/// The 3A library and the simulated camera, with exposure three frames late as a sensor has it.
class Loop {
public:
    Loop(const ByteVector& aiqb, Scene scene, const Light& light, std::uint64_t seed)
        : camera_(std::move(scene), seed), aiqb_(aiqb)
    {
        camera_.lens.vignetting = false;
        camera_.light.lux = kLux;
        camera_.light.kelvin = light.kelvin;
        // sceneOf has already worked out what the sensor sees of each surface under the light, so
        // the light must not be applied to the scene again.
        camera_.light.sceneAsSeen = true;
        // The reference points at the member, not at the argument, because the library goes on
        // reading the tuning after this constructor returns.
        const qv_data_ref tuning{aiqb_.data(), static_cast<std::uint32_t>(aiqb_.size())};
        qv_cmc_sections* sections = qv_cmc_parser_init(&tuning);
        aiq_.reset(qv_aiq_init(&tuning, nullptr, nullptr, kGridWidth, kGridHeight, sections, nullptr));
        // The sections serve only the start of the library. They are released before the check
        // below, which may throw.
        qv_cmc_parser_deinit(sections);
        if (!aiq_)
            throw std::runtime_error("the 3A library does not start with this tuning");
        // There are no statistics yet, so this run yields AE's first guess, which fills the
        // pipeline and the sensor before the first frame.
        runAe(true);
    }

    /// One frame through AE and white balance; returns white balance's result.
    const qv_aiq_awb_output& step(qv_aiq_frame_kind kind)
    {
        // The front is the oldest decision, the one in effect for the frame about to be taken.
        // After the rotation its slot is at the back, where runAe overwrites it: with three slots,
        // A B C becomes B C A and then B C D.
        const Decided decided = pipeline_.front();
        std::rotate(pipeline_.begin(), pipeline_.begin() + 1, pipeline_.end());
        camera_.step();
        statistics_ = &camera_.statistics(kGridWidth, kGridHeight);
        // Statistics go in before AE and white balance run, since both are to judge the frame just
        // taken. They must be paired with the decision that exposed it, not with the latest.
        report(decided);
        runAe(false);
        const qv_aiq_awb_settings settings{kind, QV_AIQ_AWB_AUTO, nullptr, nullptr};
        qv_aiq_awb_output* result = nullptr;
        require(qv_aiq_awb_run(aiq_.get(), &settings, &result));
        // The copy serves two ends: report hands it back with the next frame, and the caller gets
        // a reference to it, whose contents change with the next step.
        awb_ = *result;
        return awb_;
    }

    // Valid after the first step; until then the pointer is null.
    const Statistics& statistics() const { return *statistics_; }

private:
    void report(const Decided& decided)
    {
        auto& grids = const_cast<Statistics&>(*statistics_); // the library only reads them
        const qv_aiq_color_grid colour{reinterpret_cast<qv_aiq_color_cell*>(grids.colour.data()), kGridWidth,
                                       kGridHeight};
        const qv_aiq_focus_grid focus{
            kGridWidth,          kGridHeight,        Statistics::kBlockSize, Statistics::kBlockSize,
            grids.focusA.data(), grids.focusB.data()};
        // The structures below point into this copy and at each other, so all of them stay local
        // until the call has returned.
        Decided inEffect = decided;
        qv_aiq_weight_map map{inEffect.mapWidth, inEffect.mapHeight, inEffect.weights.data()};
        const qv_aiq_ae_output ae{map.width ? &map : nullptr, &inEffect.exposure, &inEffect.registers, &inEffect.flash,
                                  inEffect.distance};
        // Until white balance has run once, cct is still zero, and the library is given a null
        // pointer instead of an empty result.
        const qv_aiq_frame_statistics input{.time_us = camera_.frame().timeUs,
                                            .ae_output = &ae,
                                            .color_grid = &colour,
                                            .focus_grid = &focus,
                                            .awb_output = awb_.cct != 0 ? &awb_ : nullptr};
        require(qv_aiq_statistics_set(aiq_.get(), &input));
    }

    void runAe(bool first)
    {
        const qv_aiq_sensor_timing timing = sensorTiming();
        // AE is run as for a preview even in the step whose white balance is for a still, so that
        // step does not change how exposure is decided.
        const qv_aiq_ae_settings settings{.frame_kind = QV_AIQ_FRAME_PREVIEW,
                                          .flash_mode = QV_AIQ_FLASH_MODE_OFF,
                                          .operating_mode = QV_AIQ_OPERATING_NORMAL,
                                          .metering_mode = QV_AIQ_METERING_CENTRE,
                                          .target_mode = QV_AIQ_TARGET_NORMAL,
                                          .flicker_mode = QV_AIQ_FLICKER_AUTO,
                                          .sensor_timing = &timing,
                                          .manual_exposure_time_us = -1,
                                          .manual_analog_gain = -1,
                                          .manual_iso = -1};
        qv_aiq_ae_output* result = nullptr;
        require(qv_aiq_ae_run(aiq_.get(), &settings, &result));
        const qv_aiq_sensor_exposure& codes = *result->sensor_exposure;
        const SensorRegisters registers{codes.coarse_integration, codes.analog_gain_code, codes.digital_gain_code,
                                        codes.frame_length};
        // The decision and the registers are stored together: what report later tells the library
        // must match what the sensor then has in effect.
        pipeline_.back() = Decided::of(*result);
        camera_.sensor.write(registers);
        if (first) {
            // At the start no older decisions exist, so the first one fills every slot, and the
            // sensor takes the registers at once instead of after the delay. Otherwise the first
            // frames would be reported with default-constructed exposures.
            pipeline_.fill(pipeline_.back());
            camera_.sensor.preset(registers);
        }
    }

    Camera camera_;
    ByteVector aiqb_; ///< the library reads it through a pointer that is not const
    // Declared after aiqb_ and therefore destroyed before it, so the context is closed while the
    // tuning that it reads still exists.
    std::unique_ptr<qv_aiq_context, void (*)(qv_aiq_context*)> aiq_{nullptr, qv_aiq_deinit};
    // Oldest decision at the front, newest at the back; the length is the sensor's delay in
    // frames.
    std::array<Decided, module::kExposureDelayFrames> pipeline_;
    const Statistics* statistics_ = nullptr;
    qv_aiq_awb_output awb_{};
};

// The list must not be empty, or the upper bound of the draw would be -1. Trial's constructor
// checks the classes that scenes draw from.
const spectra::Spectrum& anyOf(const std::vector<spectra::Spectrum>& surfaces, Random& random)
{
    return surfaces[static_cast<std::size_t>(random.integer(0, static_cast<int>(surfaces.size()) - 1))];
}

/// Which blocks of the patchwork take which class of surface.
std::vector<const std::vector<spectra::Spectrum>*> layout(SceneKind kind, const Surfaces& surfaces, Random& random)
{
    constexpr int kBlocks = kBlocksAcross * kBlocksDown;
    // Blocks that no case below claims show surfaces that are neither grey nor chosen for their
    // class, though foliage and skin can turn up among them too.
    std::vector<const std::vector<spectra::Spectrum>*> blocks(kBlocks, &surfaces.others);
    // Shuffles all positions and takes the first ones, so the share is exact and no block is
    // counted twice, as could happen with independent draws. Of 192 blocks, 0.6 gives
    // lround(115.2) = 115 and 0.5 gives 96.
    const auto shareOf = [&](double share, const std::vector<spectra::Spectrum>& members) {
        std::vector<int> order(kBlocks);
        for (int i = 0; i < kBlocks; ++i)
            order[i] = i;
        for (int i = kBlocks - 1; i > 0; --i) // Fisher-Yates, with the simulator's own numbers
            std::swap(order[i], order[random.integer(0, i)]);
        for (int i = 0; i < static_cast<int>(std::lround(share * kBlocks)); ++i)
            blocks[order[i]] = &members;
    };
    switch (kind) {
    case SceneKind::GreyWall:
    case SceneKind::MixedWithGrey: // its grey goes on top of the patchwork
    case SceneKind::MixedWithoutGrey:
        break;
    case SceneKind::QuarterGrey:
        // Foliage fills the left half. sceneOf then paints the upper right quarter grey, which
        // leaves the lower right quarter to the other surfaces.
        for (int y = 0; y < kBlocksDown; ++y)
            for (int x = 0; x < kBlocksAcross / 2; ++x)
                blocks[y * kBlocksAcross + x] = &surfaces.foliage;
        break;
    case SceneKind::Foliage:
        shareOf(0.6, surfaces.foliage);
        break;
    case SceneKind::SkinLike:
        shareOf(0.5, surfaces.skin);
        break;
    }
    return blocks;
}

// Paints back to front: a grey ground, then the patchwork over all of it, then a grey patch if the
// kind has one. Every surface is a draw from random, so adding, dropping or reordering draws
// changes the scenes that a given seed produces.
Scene sceneOf(SceneKind kind, const Surfaces& surfaces, const spectra::Sensor& sensor, const Light& light,
              Random& random)
{
    const auto seen = [&](const spectra::Spectrum& reflectance) {
        return Surface{sensor.seen(reflectance, light.spectrum)};
    };
    Scene scene(seen(anyOf(surfaces.greys, random)), kBlocksAcross * kBlockPoints, kBlocksDown * kBlockPoints);
    // The ground alone is the grey wall, so this kind ends before the patchwork covers it.
    if (kind == SceneKind::GreyWall)
        return scene;

    const std::vector<const std::vector<spectra::Spectrum>*> blocks = layout(kind, surfaces, random);
    for (int y = 0; y < kBlocksDown; ++y)
        for (int x = 0; x < kBlocksAcross; ++x)
            scene.fill({static_cast<double>(x) / kBlocksAcross, static_cast<double>(y) / kBlocksDown,
                        static_cast<double>(x + 1) / kBlocksAcross, static_cast<double>(y + 1) / kBlocksDown},
                       seen(anyOf(*blocks[y * kBlocksAcross + x], random)));

    // One grey surface over a quarter, or over a sixteenth in a random place.
    const Surface grey = seen(anyOf(surfaces.greys, random));
    if (kind == SceneKind::QuarterGrey)
        scene.fill({0.5, 0, 1, 0.5}, grey);
    if (kind == SceneKind::MixedWithGrey) {
        // The patch starts on a quarter of the frame and so covers whole blocks, 4 across and 3
        // down. Draws of 3 and 1 put it from 0.75 to 1 across and from 0.25 to 0.5 down.
        const double left = random.integer(0, 3) / 4.0;
        const double top = random.integer(0, 3) / 4.0;
        scene.fill({left, top, left + 0.25, top + 0.25}, grey);
    }
    return scene;
}

/// The classic estimators, on the cells that are not clipped.
std::array<WhitePoint, 3> classicWhites(const Statistics& statistics)
{
    std::array<double, 3> sums{};
    std::array<double, 3> highest{};
    std::array<double, 3> powers{};
    // The condition asks for a whole cell, so an incomplete one at the end of the buffer is not
    // read.
    for (std::size_t cell = 0; cell + Statistics::kColourCellBytes <= statistics.colour.size();
         cell += Statistics::kColourCellBytes) {
        const std::uint8_t* bytes = &statistics.colour[cell];
        const double green = (bytes[module::kGreenRed] + bytes[module::kGreenBlue]) / 2.0;
        // The byte after the channels' levels is compared with the clipping limit. Cells without
        // green are dropped as well, since both ratios divide by green.
        if (bytes[module::kChannelCount] > kMostClippedShare || green <= 0)
            continue;
        const std::array<double, 3> levels{static_cast<double>(bytes[module::kRed]), green,
                                           static_cast<double>(bytes[module::kBlue])};
        for (int c = 0; c < 3; ++c) {
            sums[c] += levels[c];
            highest[c] = std::max(highest[c], levels[c]);
            powers[c] += std::pow(levels[c], kShadesOfGreyPower);
        }
    }
    // Only ratios leave this function, so neither the sums nor the powers need dividing by the
    // number of cells: it would cancel. If no cell was usable, green is zero and a default
    // WhitePoint is returned instead of a division by zero.
    const auto ratios = [](const std::array<double, 3>& rgb) {
        return rgb[1] > 0 ? WhitePoint{rgb[0] / rgb[1], rgb[2] / rgb[1]} : WhitePoint{};
    };
    // The root brings the powers back to the scale of levels before the ratios are taken. For two
    // cells with red 50 and 100 and green 100 in both, grey world gives red per green 0.75, the
    // brightest levels give 1, and these give about 0.89.
    for (double& power : powers)
        power = std::pow(power, 1 / kShadesOfGreyPower);
    return {ratios(sums), ratios(highest), ratios(powers)};
}

/// Of a reflectance across the visible band: 0 for a perfect grey.
double relativeDeviation(const spectra::Spectrum& reflectance)
{
    // Both ends, 400 nm and 720 nm, are included, hence the 1 added to the count below.
    constexpr int kFirst = (400 - spectra::kFirstNm) / spectra::kStepNm;
    constexpr int kLast = (720 - spectra::kFirstNm) / spectra::kStepNm;
    double sum = 0;
    double squares = 0;
    for (int i = kFirst; i <= kLast; ++i) {
        sum += reflectance[i];
        squares += reflectance[i] * reflectance[i];
    }
    constexpr double kCount = kLast - kFirst + 1;
    const double mean = sum / kCount;
    // Rounding can make the variance of a flat spectrum slightly negative, which sqrt would turn
    // into NaN. A surface that reflects nothing gets 1, so it does not pass for grey.
    return mean > 0 ? std::sqrt(std::max(0.0, squares / kCount - mean * mean)) / mean : 1;
}

} // namespace

// Gives 11 black bodies, 4 daylights and the lamp. A light's place in the list is its number in
// Run and goes into sceneSeed, so inserting one ahead of others changes the scenes drawn for those
// after it.
std::vector<Light> trialLights(const spectra::Spectrum& tungsten, const spectra::Observer& observer)
{
    std::vector<Light> lights;
    for (int kelvin = 2500; kelvin <= 7500; kelvin += 500)
        lights.push_back({std::to_string(kelvin) + " K", spectra::blackBody(kelvin), double(kelvin)});
    for (const int nominal : {50, 55, 65, 75}) {
        // D65 comes out at about 6503.6 K rather than 6500 K.
        const double kelvin = nominal * 100 * kDaylightScale;
        lights.push_back({"D" + std::to_string(nominal), spectra::daylight(kelvin), kelvin});
    }
    lights.push_back({"studio tungsten", tungsten, spectra::correlatedKelvin(observer.chromaticity(tungsten))});
    return lights;
}

// A surface goes either to the greys or to the others. Foliage and skin are further copies of
// members of the others, and their ranges of hue do not overlap, so none is in both.
Surfaces Surfaces::sort(const std::vector<spectra::Spectrum>& all, const spectra::Observer& observer)
{
    const spectra::Spectrum d65 = spectra::daylight(6500 * kDaylightScale);
    Surfaces sorted;
    for (const spectra::Spectrum& surface : all) {
        const auto [lightness, a, b] = observer.lab(surface, d65);
        const double chroma = std::hypot(a, b);
        // atan2 gives -180 to 180 degrees; adding 360 and taking the remainder brings that to 0 to
        // 360, so -30 becomes 330 and the ranges below can be plain comparisons.
        const double hue = std::fmod(std::atan2(b, a) * 180 / std::numbers::pi + 360, 360);
        // Low chroma holds under this one daylight only: an uneven spectrum can look grey in it
        // and coloured under another lamp. The second test asks for a spectrum that is itself
        // nearly flat.
        if (chroma < 4 && relativeDeviation(surface) < 0.1) {
            sorted.greys.push_back(surface);
            continue;
        }
        sorted.others.push_back(surface);
        if (hue >= 95 && hue <= 150 && chroma >= 10 && lightness <= 65)
            sorted.foliage.push_back(surface);
        if (hue >= 20 && hue <= 70 && chroma >= 8 && chroma <= 35 && lightness >= 35 && lightness <= 82)
            sorted.skin.push_back(surface);
    }
    return sorted;
}

// The angle between the colours (red, 1, blue) as vectors, which does not depend on brightness.
// Ratios of 1 and 1 against 1.1 and 1 are about 2.6 degrees apart.
double degreesBetween(const WhitePoint& a, const WhitePoint& b)
{
    const double dot = a.redPerGreen * b.redPerGreen + 1 + a.bluePerGreen * b.bluePerGreen;
    const double lengths = std::hypot(a.redPerGreen, 1, a.bluePerGreen) * std::hypot(b.redPerGreen, 1, b.bluePerGreen);
    // Rounding can lift the cosine of two equal colours just above 1, where acos gives NaN.
    return std::acos(std::min(1.0, dot / lengths)) * 180 / std::numbers::pi;
}

Trial::Trial(const spectra::Sensor& sensor, const Surfaces& surfaces) : sensor_(sensor), surfaces_(surfaces)
{
    if (surfaces.greys.empty() || surfaces.foliage.empty() || surfaces.skin.empty() || surfaces.others.empty())
        throw std::invalid_argument("the surfaces lack greys, foliage or skin");
    WhiteBalanceTables tables;
    // The tuning's locus is computed from this sensor instead of the simulated module, so the
    // library is tried with a tuning that fits the camera under test.
    tables.whitePointAt = [&](double kelvin) { return sensor_.whitePoint(spectra::blackBody(kelvin)); };
    Tuning tuning = sampleTuning();
    tuning.set(whiteBalanceRecord(tables));
    aiqb_ = tuning.aiqb();
    // kelvinOf works a temperature out from a position in this table, so start, step and order
    // must stay the same in both.
    for (double mired = kLowestMired; mired <= kHighestMired; mired += kMiredStep)
        blackBodies_.push_back(sensor_.whitePoint(spectra::blackBody(1e6 / mired)));
}

// Takes the black body nearest in the plane of the two ratios and turns its index back into mired:
// index 267 is 66.67 + 133.5 = 200.17 mired, about 4996 K. A white point off the locus gets the
// nearest entry, and one beyond its ends gets the end.
double Trial::kelvinOf(const WhitePoint& white) const
{
    const auto distance = [&](const WhitePoint& point) {
        return std::hypot(point.redPerGreen - white.redPerGreen, point.bluePerGreen - white.bluePerGreen);
    };
    const auto nearest = std::ranges::min_element(blackBodies_, {}, distance);
    return 1e6 / (kLowestMired + kMiredStep * static_cast<double>(nearest - blackBodies_.begin()));
}

Outcome Trial::run(SceneKind kind, const Light& light, std::uint64_t seed) const
{
    Random random(seed);
    Loop loop(aiqb_, sceneOf(kind, surfaces_, sensor_, light, random), light, random.bits());
    for (int frame = 0; frame < kPreviewFrames; ++frame)
        loop.step(QV_AIQ_FRAME_PREVIEW);
    // The reference points into loop, which must outlive its use, and no further step may come
    // before the values are read.
    const qv_aiq_awb_output& still = loop.step(QV_AIQ_FRAME_STILL);

    Outcome outcome{.truth = sensor_.whitePoint(light.spectrum), .kelvin = light.kelvin};
    outcome.estimates[kLibrary] = {{still.r_per_g, still.b_per_g}, double(still.cct)};
    // These are the statistics of the still's frame, so the classic estimators and the library are
    // compared on the same exposure and the same noise.
    const std::array<WhitePoint, 3> classic = classicWhites(loop.statistics());
    for (int method = kGreyWorld; method < kMethods; ++method) {
        // classicWhites must return its estimates in the order of the methods from kGreyWorld on.
        const WhitePoint& white = classic[method - kGreyWorld];
        outcome.estimates[method] = {white, kelvinOf(white)};
    }
    return outcome;
}

} // namespace sim::white_balance

namespace sim::white_balance {

// Kind, light and scene occupy separate bits, so within one seed no two runs start from the same
// number as long as light stays below 65536 and scene is not negative. Random then spreads these
// neighbouring numbers out.
std::uint64_t sceneSeed(std::uint64_t seed, SceneKind kind, int light, int scene)
{
    return Random(seed ^ (std::uint64_t(kind) << 48) ^ (std::uint64_t(light) << 32) ^ std::uint64_t(scene)).bits();
}

double Run::degrees(Method method) const
{
    return degreesBetween(outcome.estimates[method].white, outcome.truth);
}

double Run::mired(Method method) const
{
    const double kelvin = outcome.estimates[method].kelvin;
    // An estimate of 4000 K for a light of 5000 K is |250 - 200| = 50 mired off. A method that
    // gave no temperature counts as a million, which keeps it visible as the worst instead of
    // dividing by zero.
    return kelvin > 0 ? std::abs(1e6 / kelvin - 1e6 / outcome.kelvin) : 1e6;
}

namespace {

/// What the workers of runScenes share with the process that started them. Outcomes follow it in the same memory.
struct Board {
    // The next run to be taken. It ends above the number of runs, because a worker learns that
    // none is left by drawing an index past the end.
    std::atomic<std::size_t> next = 0;
    // Set with exchange by a worker whose run throws, so that just the first of them writes the
    // text below.
    std::atomic<bool> failed = false;
    std::array<char, 512> failure{}; ///< why the first run that failed did, ended by a zero
};
static_assert(std::is_trivially_copyable_v<Outcome>, "a worker hands outcomes back by writing them");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "processes share the board's counters");
// mmap returns the start of a page, so a board whose size is a multiple of the outcomes' alignment
// is enough to align them.
static_assert(sizeof(Board) % alignof(Outcome) == 0, "the outcomes follow the board");

/// Memory that a forked process shares with its parent.
class SharedMemory {
public:
    explicit SharedMemory(std::size_t bytes)
        : bytes_(bytes), address_(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        // mmap reports failure by MAP_FAILED, not by null. When the constructor throws, the
        // destructor does not run, so munmap does not see that value.
        if (address_ == MAP_FAILED)
            throw std::runtime_error("no memory to share with the workers");
    }
    ~SharedMemory() { munmap(address_, bytes_); }
    // A copy would unmap the same memory a second time.
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    std::byte* data() const { return static_cast<std::byte*>(address_); }

private:
    std::size_t bytes_;
    void* address_;
};

/// Takes runs from the board until none is left or one has failed; returns the exit status of a worker.
int work(const Trial& trial, const std::vector<Light>& lights, const std::vector<Run>& runs,
         const std::vector<std::uint64_t>& seeds, Board& board, Outcome* outcomes)
{
    // The atomic increment gives every index to one worker, so outcomes are written without a
    // lock. After a failure elsewhere, a worker finishes its current run and stops at this test.
    for (std::size_t i = board.next++; i < runs.size() && !board.failed; i = board.next++) {
        try {
            outcomes[i] = trial.run(runs[i].kind, lights[runs[i].light], seeds[i]);
        } catch (const std::exception& failure) {
            // The loop goes on to its condition, which now ends it. The worker may then still exit
            // with 0; the parent learns of the failure from the board.
            if (!board.failed.exchange(true))
                std::snprintf(board.failure.data(), board.failure.size(), "%s", failure.what());
        } catch (...) {
            // Nothing may leave a worker but its exit: it would run on as a copy of the program that started it.
            if (!board.failed.exchange(true))
                std::snprintf(board.failure.data(), board.failure.size(), "a run threw what is no exception");
            return 1;
        }
    }
#ifdef QV_LEAK_CHECK
    // A worker ends without running exit's handlers, so the leak check that they would make is made here.
    if (__lsan_do_recoverable_leak_check() != 0)
        return 1;
#endif
    return 0;
}

} // namespace

// The workers are processes rather than threads. Under the sanitizers, the fuzzed libraries count every branch taken
// in counters that all threads of a process share, and four threads writing the same bytes spent three times the
// processor time of one. A worker process has counters of its own.
std::vector<Run> runScenes(const Trial& trial, const std::vector<SceneKind>& kinds, const std::vector<Light>& lights,
                           int scenes, std::uint64_t seed, unsigned jobs)
{
    // Both lists are complete before the first fork, so each worker inherits the same ones and an
    // index alone identifies a run.
    std::vector<Run> runs;
    std::vector<std::uint64_t> seeds;
    for (const SceneKind kind : kinds)
        for (int light = 0; light < static_cast<int>(lights.size()); ++light)
            for (int scene = 0; scene < scenes; ++scene) {
                runs.push_back({kind, light});
                seeds.push_back(sceneSeed(seed, kind, light, scene));
            }

    // One block holds the board and then one outcome for each run. It must be mapped before
    // forking, or the workers would not share it.
    const SharedMemory memory(sizeof(Board) + sizeof(Outcome) * runs.size());
    Board& board = *new (memory.data()) Board;
    auto* outcomes = reinterpret_cast<Outcome*>(memory.data() + sizeof(Board));
    std::uninitialized_default_construct_n(outcomes, runs.size());
    std::vector<pid_t> workers;
    workers.reserve(std::max(jobs, 1U)); // nothing may throw between a fork and its wait
    for (unsigned job = 0; job < std::max(jobs, 1U); ++job) {
        const pid_t worker = fork();
        // _exit skips the parent's destructors and the flushing of stdio, so text that was waiting
        // in the parent's buffers at the fork is not printed a second time.
        if (worker == 0)
            _exit(work(trial, lights, runs, seeds, board, outcomes));
        if (worker < 0) {
            // Workers already started stop after their current run and are still waited for below,
            // so none is left behind as a zombie.
            board.failed = true;
            break;
        }
        workers.push_back(worker);
    }
    // With no worker at all the loop below finds nothing wrong, so this case is counted as lost
    // from the start.
    bool lost = workers.empty();
    for (const pid_t worker : workers) {
        int status = 0;
        pid_t ended = 0;
        // A signal can interrupt the wait while the worker is still running, so the wait is
        // repeated.
        do
            ended = waitpid(worker, &status, 0);
        while (ended < 0 && errno == EINTR);
        // A worker killed by a signal may have claimed a run and left its outcome unwritten, so
        // one abnormal end spoils the whole result.
        lost |= ended != worker || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    // The text from the run says more than the general message below, so it takes precedence.
    if (board.failure[0] != '\0')
        throw std::runtime_error(board.failure.data());
    if (lost || board.failed || board.next < runs.size())
        throw std::runtime_error("a worker running the scenes failed or could not start");
    // Copied before the shared memory is unmapped on return. Results stand in the order of runs,
    // whatever order the workers finished in.
    for (std::size_t i = 0; i < runs.size(); ++i)
        runs[i].outcome = outcomes[i];
    return runs;
}

// Takes the values by copy, since sorting would otherwise disturb the caller's order. An empty
// list gives a default Spread.
Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::ranges::sort(values);
    const auto rank = [&](double share) {
        // Nearest rank, with no interpolation: of five values the median is number ceil(2.5) = 3
        // and the 95th percentile number ceil(4.75) = 5. Of four values the median is the second,
        // the lower of the middle two.
        const auto index = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
        return values[std::clamp<std::size_t>(index, 1, values.size()) - 1];
    };
    return {rank(0.5), rank(0.95), values.back()};
}

} // namespace sim::white_balance
