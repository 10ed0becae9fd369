// From a total exposure to time, gains and register codes.
#include "aiq/ae/convergence.h"
#include "aiq/ae/exposure_program.h"
#include "aiq/ae/flicker_detector.h"
#include "aiq/ae/gain_codes.h"
#include "aiq/ae/metering_pattern.h"
#include "aiq/ae/sensor_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::aiq::ae {
namespace {

// One row of expectations. The digital gain defaults to 1, so a row names it just where the
// analogue gain has reached 16.
struct Split {
    std::int32_t total;
    std::int32_t timeUs;
    float analog;
    float digital = 1;
};

// Runs split() and then limit() on the same exposure and checks what is left after both, so a
// failure does not tell which of the two steps caused it.
void expectSplit(const ExposureProgram& program, const Split& expected, bool timeIsFixed = false)
{
    SCOPED_TRACE(expected.total);
    qv_aiq_exposure exposure{};
    program.split(expected.total, exposure);
    program.limit(exposure, timeIsFixed);
    EXPECT_EQ(exposure.exposure_time_us, expected.timeUs);
    EXPECT_NEAR(exposure.analog_gain, expected.analog, 1e-3);
    EXPECT_NEAR(exposure.digital_gain, expected.digital, 1e-3);
}

// A program with bounds but no manual time or gain. A field of -1 sets no bound, and with 100 as
// the last argument a gain bound of 400 comes out as a gain of 4.
ExposureProgram boundedBy(const qv_aiq_exposure_bounds& bounds)
{
    ExposureProgram program;
    program.boundTimes(std::nullopt, &bounds, std::nullopt);
    program.boundGains(std::nullopt, &bounds, 100);
    return program;
}

TEST(AePlanning, TimeAndGainTakeTurnsWithinTheirLimits)
{
    // Totals are time times gain. Time grows to 10000 at gain 1, gain to 2, time to 25000, gain to
    // 4 (total 100000), and then both grow together up to 66666 at gain 16 (total 1066656).
    // Halfway there the total is 583328, the time (25000 + 66666) / 2 = 45833 and the gain 583328
    // / 45833 = 12.727. Digital gain takes the rest up to 4; totals below 66 end at the shortest
    // time.
    const Split cases[] = {{-5, 66, 1},
                           {10, 66, 1},
                           {8000, 8000, 1},
                           {15000, 10000, 1.5f},
                           {30000, 15000, 2},
                           {80000, 25000, 3.2f},
                           {583328, 45833, 12.727f}, // halfway from the second knee to the maximum
                           {2000000, 66666, 16, 1.875f},
                           {std::numeric_limits<std::int32_t>::max(), 66666, 16, 4}};
    for (const Split& expected : cases)
        expectSplit({}, expected);

    expectSplit(boundedBy({-1, 5000, -1, -1, -1, -1}), {30000, 5000, 6});
    // Unbounded, 1066656 is 66666 at gain 16. With the time held to 33333 the other half has to
    // come from a digital gain of 2.
    expectSplit(boundedBy({-1, -1, -1, 33333, -1, -1}), {1066656, 33333, 16, 2});
    // A least gain of 4 shortens the time to 8000 / 4 = 2000, which keeps the total.
    expectSplit(boundedBy({-1, -1, -1, -1, 400, -1}), {8000, 2000, 4});
    expectSplit(boundedBy({-1, -1, -1, -1, -1, 100}), {30000, 30000, 1});
    expectSplit(boundedBy({20000, 5000, -1, -1, 800, 200}), {1000, 5000, 2}); // crossed: the maxima win

    // With a fixed time the gain alone follows the total, but not below 1: a total of 1000 still
    // gives 30000 at gain 1.
    ExposureProgram manual;
    manual.boundTimes(30000, nullptr, std::nullopt);
    expectSplit(manual, {60000, 30000, 2}, true);
    expectSplit(manual, {1000, 30000, 1}, true);

    ExposureProgram moving;
    // Without motion a total of 10000 is 10000 at gain 1. Motion halves the time and doubles the
    // gain.
    moving.adaptToMotion(100);
    expectSplit(moving, {10000, 5000, 2});
}

TEST(AePlanning, FlickerFreeTimesAreWholePeriodsAtTheSameTotal)
{
    // A 50 Hz period is 10000 us and a 60 Hz one 8333. Lengthening 19500 to 20000 lowers the gain,
    // to 1.17 from 1.2 but to 1.07 from 1.1, and the second is refused. At 18500 the previous time
    // decides between one and two periods, which keeps the choice from flapping; 17900 is too
    // short for that. A time below one period stays as it is.
    const struct {
        std::uint32_t mode;
        std::int32_t timeUs;
        float gain;
        std::int32_t previousUs;
        std::int32_t expectedUs;
    } cases[] = {
        {QV_AIQ_FLICKER_50HZ, 19500, 1.2f, 0, 20000},  {QV_AIQ_FLICKER_50HZ, 19500, 1.1f, 0, 10000},
        {QV_AIQ_FLICKER_50HZ, 18500, 2, 10000, 10000}, {QV_AIQ_FLICKER_50HZ, 18500, 2, 20000, 20000},
        {QV_AIQ_FLICKER_50HZ, 17900, 2, 20000, 10000}, {QV_AIQ_FLICKER_60HZ, 19500, 2, 0, 16666},
        {QV_AIQ_FLICKER_60HZ, 8000, 2, 0, 8000},       {QV_AIQ_FLICKER_AUTO, 19500, 2, 0, 19500},
    };
    for (const auto& test : cases) {
        qv_aiq_exposure exposure{test.timeUs, test.gain, 1};
        // The return value tells whether the time was changed.
        EXPECT_EQ(makeFlickerFree(exposure, test.mode, test.previousUs), test.expectedUs != test.timeUs);
        EXPECT_EQ(exposure.exposure_time_us, test.expectedUs) << test.timeUs;
        EXPECT_NEAR(exposure.analog_gain * test.expectedUs, test.gain * test.timeUs, 0.1);
    }
}

TEST(AePlanning, MainsAreTheMedianOfSteadyBandFrequencies)
{
    const struct {
        std::array<std::int32_t, 5> hz;
        std::uint32_t expected;
    } cases[] = {
        {{49, 50, 51, 50, 50}, QV_AIQ_FLICKER_50HZ},
        {{59, 61, 60, 62, 60}, QV_AIQ_FLICKER_60HZ},
        // The median of an alternation is the side that has three, and the others are only 10 Hz off it.
        {{50, 60, 50, 60, 50}, QV_AIQ_FLICKER_50HZ},
        {{60, 50, 60, 50, 60}, QV_AIQ_FLICKER_60HZ},
        {{50, 50, 50, 0, 0}, QV_AIQ_FLICKER_AUTO}, // until five frames have a frequency
        {{50, 50, 50, 100, 100}, QV_AIQ_FLICKER_AUTO},
        {{55, 55, 55, 55, 55}, QV_AIQ_FLICKER_AUTO},
        {{48, 48, 48, 47, 48}, QV_AIQ_FLICKER_50HZ},
        {{46, 47, 47, 47, 48}, QV_AIQ_FLICKER_AUTO},
    };
    for (const auto& test : cases) {
        // A new filter for each row, so that no reading carries over from the row before.
        TemporalFilter<std::int32_t> median(FilterKind::Median, 5);
        for (const std::int32_t hz : test.hz)
            median.push(hz);
        // The median alone is not enough: 50, 50, 50, 100, 100 has the same median as a steady 50.
        // The ring hands over the single readings, from which the spread can be judged.
        EXPECT_EQ(mainsOf(median.value().value_or(0), median.ring(0)), test.expected)
            << test.hz[0] << " " << test.hz[1];
    }
}

TEST(AePlanning, TheClockCountsInLinesAndPixels)
{
    // A line lasts 1000 / 100 = 10 us. The count is at least 1 and at most 65535, and it is not
    // simply rounded to the nearest: 57 us gives 5 lines and 58 gives 6.
    const qv_aiq_sensor_timing wholeLines{100, 1000, 1100, 100, 0, 1000, 1, 4};
    const SensorClock coarse = SensorClock::of(&wholeLines).value();
    for (const auto [timeUs, lines] :
         {std::array{5, 1}, {19, 1}, {58, 6}, {57, 5}, {105, 10}, {106, 11}, {9'000'000, 65535}})
        EXPECT_EQ(coarse.integrationOf(timeUs).coarseLines, lines) << timeUs;
    EXPECT_EQ(coarse.timeStepUs(), 10);
    // 1100 - 100 = 1000 lines of 10 us.
    EXPECT_EQ(coarse.readoutUs(), 10000);
    // The last field, 4 lines, has to stay free: 11000 - 4 * 10.
    EXPECT_EQ(coarse.longestTimeInFrame(11000), 10960);

    // The pixel part of a time has to stay between 200 and 1000 - 300 = 700 pixels, at 100 pixels
    // per us. 105 us is 10 lines and 500 pixels and is met exactly; 101 needs 100 pixels and gets
    // 200, so 102; 109 needs 900 and gets 700, so 107.
    const qv_aiq_sensor_timing withPixels{100, 1000, 1100, 100, 200, 300, 1, 4};
    const SensorClock fine = SensorClock::of(&withPixels).value();
    for (const auto [timeUs, reachedUs] : {std::array{105, 105}, {101, 102}, {109, 107}})
        EXPECT_EQ(fine.timeOf(fine.integrationOf(timeUs)), reachedUs);
    EXPECT_EQ(fine.timeStepUs(), 1);

    // No clock comes from these. In the second row two negative values would cancel out to a
    // plausible readout time, and in the last no lines are left to read.
    const qv_aiq_sensor_timing useless[] = {{0, 1000, 1100, 100},
                                            {-100, 1000, 100, 1100},
                                            {std::numeric_limits<float>::quiet_NaN(), 1000, 1100, 100},
                                            {100, 0, 1100, 100},
                                            {100, 1000, 100, 100}};
    for (const qv_aiq_sensor_timing& timing : useless)
        EXPECT_FALSE(SensorClock::of(&timing));
}

TEST(AePlanning, GainsRoundDownToCodes)
{
    using Kind = tuning::AnalogGainModel::Kind;
    // code / 16 from 1 to 2, a gap, then 512 / (256 - code) from 4 to 8 in steps of 8.
    const tuning::AnalogGainModel segments{
        Kind::Segments,
        {{1 << 16, 2 << 16, 16, 31, 1, 1, 0, 0, 16}, {4 << 16, 8 << 16, 128, 192, 8, 0, 512, -1, 256}},
        {}};
    // Gains in 16.16 fixed point beside their codes. The codes are not in order, so a search has
    // to go by gain.
    const tuning::AnalogGainModel table{Kind::Table, {}, {{1 << 16, 7}, {2 << 16, 3}, {4 << 16, 9}}};
    // The gain compared is the one that the code really gives, not the one asked for.
    const auto expect = [](CodedGain actual, std::uint32_t code, float gain) {
        EXPECT_EQ(actual.code, code);
        EXPECT_FLOAT_EQ(actual.gain, gain) << code;
    };

    expect(quantise(segments, 0.5f), 16, 1);
    // 1.55 * 16 = 24.8, cut to 24, which is 24 / 16 = 1.5.
    expect(quantise(segments, 1.55f), 24, 1.5f);
    // 3 lies in the gap, so the highest code below it is taken.
    expect(quantise(segments, 3), 31, 31.0f / 16);
    // 256 - 512 / 5.5 = 162.9, and the steps of 8 from 128 reach 160 before it.
    expect(quantise(segments, 5.5f), 160, 512.0f / 96);
    expect(quantise(segments, 100), 192, 8);
    expect(neighbour(segments, 31, Step::Up), 128, 4);
    expect(neighbour(segments, 128, Step::Down), 31, 31.0f / 16);
    expect(neighbour(segments, 184, Step::Up), 192, 8);
    expect(neighbour(segments, 192, Step::Up), 192, 8);
    // 50 is in neither segment, so it has no neighbour and comes back unchanged with a gain of 1.
    expect(neighbour(segments, 50, Step::Up), 50, 1);

    // Beyond the last segment's limit comes its highest code, even when an earlier segment reaches further.
    tuning::AnalogGainModel unordered = segments;
    std::swap(unordered.segments[0], unordered.segments[1]);
    expect(quantise(unordered, 5.5f), 31, 31.0f / 16);
    expect(quantise(unordered, 3), 128, 4); // below the first segment, which is asked before the last's limit

    expect(quantise(table, 0.5f), 7, 1);
    expect(quantise(table, 3.9f), 3, 2);
    expect(neighbour(table, 3, Step::Up), 9, 4);
    expect(neighbour(table, 7, Step::Down), 7, 1);

    // 1.31 * 256 = 335, cut to a multiple of 4: 332 / 256 = 1.296875.
    expect(quantise(tuning::DigitalGainModel{256, 1024, 4, 8}, 1.31f), 332, 1.296875f);
    expect(quantise(tuning::DigitalGainModel{256, 1024, 4, 8}, 9), 1024, 4);
    // A step of 0 still gives an answer, the highest code with a gain of 1.
    expect(quantise(tuning::DigitalGainModel{256, 1024, 0, 200}, 2), 1024, 1);
    expect(quantise(tuning::DigitalGainModel{0, 0, 1, 8, true, table.table}, 2.5f), 3, 2);
}

TEST(AePlanning, SmallAndUnavoidableErrorsCountForLess)
{
    // Distances are in thousandths of the wanted level. With a tolerance of 10, 10 % too dark has
    // converged but 8 % too bright has not. One level too many at 10 counts for nothing and two
    // count as one. A small fourth value shrinks the error: 200 becomes 60 at 30. The last row has
    // not converged despite its distance of 0; it alone has a third value that differs from the
    // second.
    const struct {
        Target target;
        Progress expected;
    } cases[] = {
        {{90, 100, 100, 5000}, {-100, true}}, {{89, 100, 100, 5000}, {-110, false}},
        {{107, 100, 100, 5000}, {70, true}},  {{108, 100, 100, 5000}, {80, false}},
        {{11, 10, 10, 5000}, {0, true}},      {{12, 10, 10, 5000}, {100, false}},
        {{120, 100, 100, 30}, {60, true}},    {{255, 100, 100, 10}, {0, true}},
        {{255, 10, 10, 5000}, {1000, false}}, {{101, 100, 110, 5000}, {0, false}},
    };
    for (const auto& [target, expected] : cases) {
        const Progress progress = progressTowards(target, 10);
        EXPECT_EQ(progress.distance, expected.distance) << target.level << " of " << target.wanted;
        EXPECT_EQ(progress.converged, expected.converged) << target.level << " of " << target.wanted;
    }
}

TEST(AePlanning, MeteringFadesBetweenModesButFollowsATouchAtOnce)
{
    MeteringPattern pattern;
    // Reads the map anew at each call, so it sees the latest update().
    const auto weightAt = [&](int x, int y) { return pattern.map().weights[y * 32 + x]; };
    qv_aiq_ae_settings settings{};
    pattern.update(settings);
    EXPECT_EQ(weightAt(4, 1), 0);
    EXPECT_EQ(weightAt(4, 22), 1);
    EXPECT_EQ(weightAt(4, 12), 14);

    // Columns are 8192 / 32 = 256 units wide: the point is in column 31, and the window begins at
    // column 16. The weight falls from 15 to 7 over eight columns and is still 1 at the window's
    // far side; outside the window it is 0.
    const qv_aiq_point corner{8191, 0};
    const qv_aiq_rect rightHalf{4096, 0, 8192, 1024};
    qv_aiq_ae_settings touch{};
    touch.point = &corner;
    touch.window = &rightHalf;
    pattern.update(touch);
    EXPECT_EQ(weightAt(31, 0), 15);
    EXPECT_EQ(weightAt(23, 3), 7);
    EXPECT_EQ(weightAt(16, 3), 1);
    EXPECT_EQ(weightAt(15, 3), 0);
    EXPECT_EQ(weightAt(31, 4), 0);

    settings.metering_mode = QV_AIQ_METERING_SPOT;
    // The fade starts from the 14 of the mode before the touch, not from the 0 that the touch left
    // here, and takes four updates: 14 * 3/4 = 10.5, 7, 3.5 and 0, with halves rounded up.
    for (const int expected : {11, 7, 4, 0}) {
        pattern.update(settings);
        EXPECT_EQ(weightAt(4, 12), expected);
    }
}

} // namespace
} // namespace qv::aiq::ae
