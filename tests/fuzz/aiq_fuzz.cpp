// The whole 3A library on a damaged tuning, NVM and aiqd, and then on any timing, settings, grids and faces.
// Every result must be finite, and every table that it points to must be there.
#include "sim/support/random.h"
#include "sim/tuning/characterisation_records.h"
#include "sim/tuning/picture_records.h"
#include "tests/aiq/rig.h"

#include <qv/log.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdlib>

namespace {

using sim::ByteVector;
using Handle = std::unique_ptr<qv_aiq_context, void (*)(qv_aiq_context*)>;

// Small, for speed; scene detection needs 20 cells a side.
constexpr int kMaxGridSide = 22;
// Only a turn that sends statistics counts as a frame. The changes in between have no limit of
// their own, but each turn takes at least one byte, so the input bounds them.
constexpr int kMaxFrames = 24;

// It calls abort rather than assert, so the check also holds in a build with NDEBUG, and the
// fuzzer records the abort as a crash.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

void requireFinite(std::initializer_list<float> values)
{
    require(std::ranges::all_of(values, [](float value) { return std::isfinite(value); }));
}

/// Under the address sanitizer, this proves that all of a table can be read.
void touch(const std::uint16_t* table, std::size_t count)
{
    // The last entry is enough, because a table shorter than its count fails there first. The
    // volatile copy keeps the compiler from dropping the read. With a count of 0 the pointer is
    // not followed, so it may be null.
    const volatile std::uint16_t last = count > 0 ? table[count - 1] : 0;
    static_cast<void>(last);
}

// The reference only borrows the bytes. The vector must stay alive and keep its size while the
// library uses it; an empty vector gives a size of 0.
qv_data_ref refTo(ByteVector& bytes)
{
    return {bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

// FuzzedDataProvider takes integers from the end of the data. Once the data has run out it returns
// the lowest value of the range, so byte(), number() and real() all give 0 from then on, and a
// half-finished change still completes.
class Input : public FuzzedDataProvider {
public:
    using FuzzedDataProvider::FuzzedDataProvider;

    std::uint8_t byte() { return ConsumeIntegral<std::uint8_t>(); }
    std::uint16_t word() { return ConsumeIntegral<std::uint16_t>(); }

    /// Mostly a plausible number, sometimes any.
    std::int32_t number(int usualLimit)
    {
        // 16 of the 256 byte values lead to any 32-bit number, negative ones included. The others
        // give 0 to usualLimit, both ends included.
        return byte() >= 0xF0 ? ConsumeIntegral<std::int32_t>() : ConsumeIntegralInRange(0, usualLimit);
    }
    // A negative number wraps to a large unsigned one: -1 becomes 4294967295, far outside the
    // usual choices.
    std::uint32_t choice(int usualLimit) { return static_cast<std::uint32_t>(number(usualLimit)); }
    float real(float usualLimit)
    {
        // Reinterpreting the bits can give NaN, infinity or a denormal. The usual branch scales
        // one byte from 0 up to the limit: with a limit of 8, byte 51 gives 1.6 and byte 255 gives
        // 8.
        return byte() >= 0xF0 ? std::bit_cast<float>(ConsumeIntegral<std::uint32_t>())
                              : static_cast<float>(byte()) * usualLimit / 255;
    }

    void damage(ByteVector& bytes)
    {
        // With fewer than two bytes the modulus below would be zero.
        if (bytes.size() < 2)
            return;
        // The offset is even and leaves room for the second byte. With 7 bytes and the word 5, 5 %
        // 3 * 2 = 4, so bytes 4 and 5 change; the odd last byte is never touched.
        const std::size_t offset = word() % (bytes.size() / 2) * 2;
        bytes[offset] = byte();
        bytes[offset + 1] = byte();
    }
};

/// The sample tuning with short tables, and with the optional records that it leaves out.
sim::Tuning smallTuning()
{
    sim::Tuning tuning = sim::sampleTuning();
    // This comes before the calls to set, so it cannot drop a record that they add.
    std::erase_if(tuning.records, [](const sim::TuningRecord& record) { return record.id > 0x107; });
    tuning.set(sim::toneRecord({.toneLength = 32, .gainLength = 16}));
    tuning.set(sim::shadingControlRecord(sim::ShadingControl::Estimated));
    tuning.set(sim::shadingGridsRecord({{1, 2856, 2856}, {12, 4000, 4000}, {20, 6500, 6500}}, 4, 3)).remove(11);
    return tuning.set({0x107, 100, sim::recordBody().u16s({1, 2, 100, 80, 400, 120}).bytes()});
}

ByteVector damagedTuning(Input& input)
{
    // Built once and never changed. Each input damages its own copy, so a crash depends on that
    // input alone and can be replayed.
    static const sim::Tuning sound = smallTuning();
    sim::Tuning tuning = sound;
    // Up to 11 changes, which may fall on the same record and add up. Zero leaves the tuning
    // whole.
    for (int count = input.byte() % 12; count > 0; --count) {
        sim::TuningRecord& record = tuning.records[input.byte() % tuning.records.size()];
        const std::uint8_t how = input.byte();
        // One value in 256 gives the record another id, so that it is missing under its own. 0xF0
        // to 0xFE change the version to 99 up to 113: 0xF3 gives 99 + 3 = 102. All lower values
        // damage two bytes of the body.
        if (how == 0xFF)
            record.id = 0x1FF;
        else if (how >= 0xF0)
            record.version = static_cast<std::uint8_t>(99 + how % 16);
        else
            input.damage(record.body);
    }
    // The container is written after the damage, so its layout describes the records as they now
    // are.
    return tuning.aiqb();
}

/// Sound as an image, so that its numbers reach the algorithms. The parser has a target of its own.
ByteVector oddNvm(Input& input)
{
    static const sim::Nvm sound = sim::sampleNvm();
    // Seven inputs in eight run with an empty NVM, which refTo turns into a reference of size 0.
    if (input.byte() < 0xE0)
        return {};
    sim::Nvm nvm = sound;
    // The count only shrinks and stays at 1 or more, which the modulus in the loop below needs.
    nvm.lights.resize(1 + input.byte() % nvm.lights.size());
    for (int count = input.byte() % 8; count > 0; --count)
        nvm.lights[input.byte() % nvm.lights.size()].sensitivities[input.byte() % 4] = input.word();
    if (input.ConsumeBool())
        nvm.focus.front().nearTarget = input.word();
    return nvm.image();
}

ByteVector damagedAiqd(Input& input)
{
    static const ByteVector sound = qv::test::Rig().aiqd();
    // Three inputs in four start with no aiqd, as on a first run.
    if (input.byte() < 0xC0)
        return {};
    ByteVector aiqd = sound;
    for (int count = input.byte() % 8; count > 0; --count)
        input.damage(aiqd);
    // Sealing comes last, so that the seal is made over the damaged bytes.
    sim::seal(aiqd);
    return aiqd;
}

// The three inputs are drawn in separate statements, which fixes the order in which they use up
// the data. Changing that order would give saved inputs another meaning.
Handle create(Input& input, qv_mkn_buffer* makernote)
{
    ByteVector aiqb = damagedTuning(input);
    ByteVector nvm = oddNvm(input);
    ByteVector aiqd = damagedAiqd(input);
    const std::array refs{refTo(aiqb), refTo(nvm), refTo(aiqd)};
    qv_cmc_sections* sections = qv_cmc_parser_init(&refs[0]);
    Handle handle(qv_aiq_init(&refs[0], &refs[1], &refs[2], kMaxGridSide, kMaxGridSide, sections, makernote),
                  qv_aiq_deinit);
    // The sections go as soon as the context exists, and the three byte vectors go when this
    // function returns. The context outlives them all, so a pointer that it kept into any of them
    // would show up under the address sanitizer. Only the makernote stays alive, in the caller.
    qv_cmc_parser_deinit(sections);
    return handle;
}

/// A background and a slanted patch on it, each of one colour and sharpness, with noise.
class Grids {
public:
    // The grids need valid cell pointers before the first change arrives. The members already have
    // their initial values when this body runs, so draw() can use them.
    Grids() { draw(); }

    void resize(Input& input)
    {
        // The mask keeps a side within 0 to 511, so that width times height fits an int: -1
        // becomes 511, while the usual 0 to 22 pass unchanged.
        const auto side = [&] { return static_cast<std::uint16_t>(input.number(kMaxGridSide) & 0x1FF); };
        color.width = side();
        color.height = side();
        // Half of the time each side of the focus grid matches the colour grid; otherwise the two
        // grids disagree.
        focus.width = input.ConsumeBool() ? side() : color.width;
        focus.height = input.ConsumeBool() ? side() : color.height;
        focus.block_width = focus.block_height = input.word();
        // The buffers still have the old sizes until they are drawn again.
        draw();
    }

    void repaint(Input& input)
    {
        surfaces_[input.byte() % 2] = {{input.byte(), input.byte(), input.byte(), input.byte(), input.byte()},
                                       input.number(20'000)};
        // The edges are in cells and in no fixed order. A patch may reach past the grid, and one
        // whose right edge is not beyond its left covers nothing.
        patch_ = {input.byte() % 32, input.byte() % 32, input.byte() % 32, input.byte() % 32};
        slant_ = input.byte() % 4;
        noise_ = input.byte() % 64;
        draw();
    }

    qv_aiq_color_grid color{nullptr, 8, 6};
    qv_aiq_focus_grid focus{8, 6, 16, 16};

private:
    struct Surface {
        qv_aiq_color_cell cell{100, 60, 55, 100, 0};
        std::int32_t response = 3000;
    };

    // The width must not be zero. draw() keeps to that, since a grid with a zero side has no cells
    // to ask about.
    const Surface& surfaceAt(std::size_t cell, int width) const
    {
        const int y = static_cast<int>(cell) / width;
        // Each row moves the patch right by slant_ quarters of a cell. With slant_ 2 and left 4,
        // row 6 subtracts 12 / 4 = 3, so the patch begins at column 7.
        const int x = static_cast<int>(cell) % width - y * slant_ / 4;
        // The comparison is the index: false gives surface 0, the background, and true gives
        // surface 1, the patch. The right and bottom edges lie outside the patch.
        return surfaces_[x >= patch_.left && x < patch_.right && y >= patch_.top && y < patch_.bottom];
    }

    /// An oversize grid must not be read at all, so it gets a single cell.
    static std::size_t cellsToFill(int width, int height)
    {
        // The limit is on the product, 484 cells, not on each side. A 22 by 22 grid is filled,
        // while 23 by 22 makes 506 and gets one cell, so reading further would overrun the buffer.
        return width * height <= kMaxGridSide * kMaxGridSide ? static_cast<std::size_t>(width * height) : 1;
    }

    void draw()
    {
        // With noise_ at 0 this gives 0, and the XOR below then changes nothing.
        const auto jitter = [&] { return static_cast<int>(random_.uniform() * noise_); };
        // A new vector has no spare room left over from a larger grid, so a read past the end does
        // not land in old memory.
        cells_ = std::vector<qv_aiq_color_cell>(cellsToFill(color.width, color.height));
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            cells_[i] = surfaceAt(i, color.width).cell;
            // Noise stays below 64, so the XOR touches only the low six bits: 100 ^ 5 = 97. Red
            // and green draw separate noise.
            cells_[i].r = static_cast<std::uint8_t>(cells_[i].r ^ jitter());
            cells_[i].gb = static_cast<std::uint8_t>(cells_[i].gb ^ jitter());
        }
        responses_ = std::vector<std::int32_t>(cellsToFill(focus.width, focus.height));
        // The patch is placed by cell number, so in grids of different sizes it covers different
        // parts of the picture.
        for (std::size_t i = 0; i < responses_.size(); ++i)
            responses_[i] = surfaceAt(i, focus.width).response ^ jitter();
        // The vectors above were replaced, so the old pointers lead to freed memory. They must be
        // set again after each drawing.
        color.cells = cells_.data();
        focus.response_a = focus.response_b = responses_.data();
    }

    // Both surfaces start alike, with no noise and an empty patch, so the first picture is uniform
    // until repaint() changes it.
    std::array<Surface, 2> surfaces_;
    qv_aiq_rect patch_{};
    int slant_ = 0;
    int noise_ = 0;
    // The fixed seed gives each session the same sequence, so an input always replays with the
    // same noise.
    sim::Random random_{1};
    std::vector<qv_aiq_color_cell> cells_;
    std::vector<std::int32_t> responses_;
};

// Holds the frame and settings that the next run will use. Operations change one part at a time
// and the rest carries over, so odd values can combine over several frames. The input and the
// context are borrowed and must outlive the session.
class Session {
public:
    Session(Input& input, qv_aiq_context* aiq) : input_(input), aiq_(aiq) {}

    void run()
    {
        // The first run comes before any statistics, so the algorithms also meet a context that
        // has seen no frame.
        runAlgorithms();
        for (int frames = 0; frames < kMaxFrames && input_.remaining_bytes() > 0;) {
            // Of the 256 values, 96 change the frame, 96 change the settings and 64 send a frame,
            // so several changes usually gather before a run.
            const std::uint8_t what = input_.byte();
            if (what < 0x60) {
                changeFrame(what);
            } else if (what < 0xC0) {
                changeSettings(what);
            } else {
                setStatistics();
                runAlgorithms();
                ++frames;
            }
        }
    }

private:
    // Each name is a bit number in absent_. One bit can govern several pointers: Af and Awb appear
    // in the statistics and again in an algorithm's settings.
    enum Optional { Ae, Af, Color, Focus, Histograms, Awb, Timing, Window, Point, Bounds, Gbce, Crop, Exposure, Range };

    template <typename T>
    T* unlessAbsent(Optional which, T* pointer) const
    {
        return (absent_ >> which & 1) != 0 ? nullptr : pointer;
    }

    // Braces evaluate from left to right, so the four numbers have a fixed order in the input.
    // Nothing sorts them, so a rectangle can be inside out.
    qv_aiq_rect rect() { return {input_.number(8192), input_.number(8192), input_.number(8192), input_.number(8192)}; }

    void changeFrame(std::uint8_t what)
    {
        switch (what % 10) {
        case 0:
            return grids_.resize(input_);
        case 1:
        case 2:
            return grids_.repaint(input_);
        case 3: {
            const qv_aiq_rect box = rect();
            faces_[input_.byte() % faces_.size()] = {.left = box.left,
                                                     .top = box.top,
                                                     .right = box.right,
                                                     .bottom = box.bottom,
                                                     .score = input_.number(100),
                                                     .mouth_x = input_.number(8192),
                                                     .mouth_y = box.bottom,
                                                     .eye1_x = box.left,
                                                     .eye2_y = box.top,
                                                     .eyes_done = input_.ConsumeBool()};
            // A count of -1 is tried too, but never more than 2, the size of faces_, so a wrong
            // read cannot come from the test itself.
            faceCount_ = input_.ConsumeIntegralInRange(-1, 2);
            break;
        }
        case 4:
            exposure_ = {input_.number(60'000), input_.real(16), input_.real(4),     input_.real(8),
                         input_.number(60'000), input_.byte(),   input_.number(3200)};
            break;
        case 5:
            white_ = {input_.real(2), input_.real(2), input_.real(2), input_.real(2), input_.choice(12'000), 0};
            break;
        case 6:
            frameTimeUs_ = input_.number(2'000'000);
            orientation_ = input_.choice(4);
            break;
        case 7:
            flash_ = {input_.choice(4), static_cast<std::int8_t>(input_.byte())};
            aeDistance_ = input_.number(1000);
            break;
        case 8:
            af_ = {.distance_mm = input_.choice(1000), .assist_light = input_.ConsumeBool()};
            break;
        default:
            // Flips one of 16 bits. Bits 14 and 15 have no name in Optional, so flipping them
            // changes nothing.
            absent_ ^= 1U << input_.byte() % 16;
        }
    }

    void changeSettings(std::uint8_t what)
    {
        switch (what % 10) {
        case 0:
            timing_ = {input_.real(400), input_.word(), input_.word(), input_.word(),
                       input_.word(),    input_.word(), input_.word(), input_.word()};
            break;
        case 1:
            // This replaces the whole structure, so earlier manual values and the exposure shift
            // are cleared too. The gain then goes back to the -1 that it has at the start, instead
            // of 0.
            ae_ = {input_.choice(3), input_.choice(2), input_.choice(2),
                   input_.choice(1), input_.choice(2), input_.choice(3)};
            ae_.manual_analog_gain = -1;
            break;
        case 2:
            // The subtraction moves the usual range from 0 to 8 down to -4 to 4. In the same way
            // the gain below covers -1 to 16.
            ae_.ev = input_.real(8) - 4;
            ae_.manual_exposure_time_us = input_.number(60'000);
            ae_.manual_analog_gain = input_.real(17) - 1;
            ae_.manual_iso = static_cast<std::int16_t>(input_.number(3200));
            break;
        case 3:
            bounds_ = {input_.number(60'000),
                       input_.number(60'000),
                       input_.number(60'000),
                       input_.number(60'000),
                       static_cast<std::int16_t>(input_.word()),
                       static_cast<std::int16_t>(input_.word())};
            break;
        case 4:
            window_ = rect();
            switches_ = {input_.choice(2), input_.choice(2), input_.choice(2), input_.choice(2), input_.choice(2)};
            break;
        case 5:
            awbMode_ = input_.choice(14);
            cctRange_ = {input_.choice(12'000), input_.choice(12'000)};
            break;
        case 6:
            crop_ = {input_.word(), input_.word(), input_.word(), input_.word()};
            break;
        case 7:
            // Clearing the sign bit keeps the value at 0 or more, so that runGbce() can subtract 1
            // without overflow. The usual values reach the library as -1 to 2.
            selector_ = input_.number(3) & ~INT32_MIN;
            sceneMask_ = input_.word();
            break;
        case 8: {
            qv_data_ref aiqd{};
            qv_aiq_get_aiqd_data(aiq_, &aiqd);
            break;
        }
        default:
            bracket();
        }
    }

    // The result points to members of this session, so it sees later changes to them, except for
    // the distance, which is copied.
    qv_aiq_ae_output aeInEffect() { return {nullptr, &exposure_, &registers_, &flash_, aeDistance_}; }

    static void check(const qv_aiq_ae_output& result)
    {
        requireFinite({result.exposure->analog_gain, result.exposure->digital_gain, result.exposure->aperture});
    }

    void bracket()
    {
        const qv_aiq_ae_output current = aeInEffect();
        const qv_aiq_ae_bracket_request request{input_.choice(2), unlessAbsent(Timing, &timing_), &current};
        qv_aiq_ae_bracket_set* set = nullptr;
        // A refusal is a fair answer to odd input, so only a set that was accepted is checked.
        if (qv_aiq_ae_bracket(aiq_, &request, &set) == QV_OK) {
            for (const qv_aiq_ae_output* result : std::span(set->outputs, set->count))
                check(*result);
        }
    }

    void setStatistics()
    {
        // A negative frame time wraps in unsigned arithmetic and moves the clock back: -1 takes
        // one microsecond off.
        timeUs_ += static_cast<std::uint64_t>(frameTimeUs_);
        const qv_aiq_ae_output ae = aeInEffect();
        const qv_aiq_histogram_set histograms{};
        const qv_face_list faces{faceCount_, faces_.data()};
        const qv_aiq_frame_statistics statistics{timeUs_,
                                                 unlessAbsent(Ae, &ae),
                                                 unlessAbsent(Af, &af_),
                                                 unlessAbsent(Color, &grids_.color),
                                                 unlessAbsent(Focus, &grids_.focus),
                                                 unlessAbsent(Histograms, &histograms),
                                                 unlessAbsent(Awb, &white_),
                                                 &faces,
                                                 orientation_};
        // Missing parts and impossible grids must not make the call fail, unlike the algorithms,
        // which may refuse.
        require(qv_aiq_statistics_set(aiq_, &statistics) == QV_OK);
    }

    void runAlgorithms()
    {
        const qv_aiq_af_settings afSettings{.frame_kind = ae_.frame_kind};
        qv_aiq_af_output* focus = nullptr;
        qv_aiq_af_run(aiq_, &afSettings, &focus);
        runAe();
        runAwb();
        runGbce();
        const qv_aiq_dsd_settings dsdSettings{unlessAbsent(Af, &af_), sceneMask_};
        qv_aiq_scene scene = QV_AIQ_SCENE_NONE;
        // Whatever the mask, the call must succeed and name one scene at most, so no more than one
        // bit may be set.
        require(qv_aiq_dsd_run(aiq_, &dsdSettings, &scene) == QV_OK && std::popcount(scene) <= 1);
        runPa();
    }

    void runAe()
    {
        const qv_aiq_point point{window_.left, window_.top};
        // The pointers go into a copy, so ae_ never keeps the address of the local point after the
        // return.
        qv_aiq_ae_settings settings = ae_;
        settings.sensor_timing = unlessAbsent(Timing, &timing_);
        settings.window = unlessAbsent(Window, &window_);
        settings.point = unlessAbsent(Point, &point);
        settings.switches = &switches_;
        settings.bounds = unlessAbsent(Bounds, &bounds_);
        qv_aiq_ae_output* result = nullptr;
        if (qv_aiq_ae_run(aiq_, &settings, &result) == QV_OK)
            check(*result);
    }

    void runAwb()
    {
        // The window's corner doubles as the position. A negative coordinate becomes a very large
        // unsigned one.
        const qv_aiq_awb_position position{static_cast<std::uint32_t>(window_.left),
                                           static_cast<std::uint32_t>(window_.top)};
        const qv_aiq_awb_settings settings{ae_.frame_kind, awbMode_, unlessAbsent(Range, &cctRange_),
                                           unlessAbsent(Range, &position)};
        qv_aiq_awb_output* result = nullptr;
        if (qv_aiq_awb_run(aiq_, &settings, &result) == QV_OK) {
            requireFinite({result->r_per_g, result->b_per_g, result->preferred_r_per_g, result->preferred_b_per_g,
                           result->distance});
        }
    }

    void runGbce()
    {
        const qv_aiq_gbce_settings settings{selector_ - 1, ae_.frame_kind, ae_.ev};
        qv_aiq_gbce_output* result = nullptr;
        // Here success may come without a result, so the pointer is tested as well.
        if (qv_aiq_gbce_run(aiq_, unlessAbsent(Gbce, &settings), &result) == QV_OK && result) {
            touch(result->tone_curve, result->tone_curve_length);
            touch(result->gain_curve, result->gain_curve_length);
        }
    }

    void runPa()
    {
        const qv_aiq_pa_settings settings{ae_.frame_kind, unlessAbsent(Crop, &crop_), unlessAbsent(Awb, &white_),
                                          unlessAbsent(Exposure, &exposure_)};
        qv_aiq_pa_output* result = nullptr;
        if (qv_aiq_pa_run(aiq_, &settings, &result) != QV_OK)
            return;
        requireFinite({result->brightness_factor, result->mean_level});
        for (const float element : std::span(result->color_matrix, 9))
            requireFinite({element});
        if (const qv_aiq_shading* shading = result->shading) {
            // With both sides above zero the count below is not zero, so touch() really reads the
            // table.
            require(shading->head->width > 0 && shading->head->height > 0);
            // Four tables lie one after another: a 4 by 3 head means 48 entries, and entry 47 is
            // read. Starting from a size_t keeps the product from overflowing an int.
            touch(shading->tables, std::size_t{4} * shading->head->width * shading->head->height);
        }
    }

    Input& input_;
    qv_aiq_context* aiq_;
    // These four start out absent, which gives the mask 0x390. An input must flip a bit before the
    // algorithms see that part.
    unsigned absent_ = 1U << Histograms | 1U << Window | 1U << Point | 1U << Bounds;

    // The frame.
    std::uint64_t timeUs_ = 0;
    std::int64_t frameTimeUs_ = 33'333;
    Grids grids_;
    qv_aiq_exposure exposure_{10'000, 1, 1, -1, 10'000, 0, 100};
    qv_aiq_sensor_exposure registers_{};
    qv_aiq_flash_setting flash_{};
    std::int32_t aeDistance_ = 0;
    qv_aiq_af_output af_{.distance_mm = 150};
    qv_aiq_awb_output white_{0.6F, 0.55F, 0.6F, 0.55F, 4500, 0};
    std::array<qv_face_record, 2> faces_{};
    std::int32_t faceCount_ = 0;
    std::uint32_t orientation_ = QV_AIQ_ORIENTATION_UPRIGHT;

    // The settings.
    qv_aiq_ae_settings ae_{.flicker_mode = QV_AIQ_FLICKER_AUTO, .manual_analog_gain = -1};
    qv_aiq_sensor_timing timing_ = qv::test::kSensorTiming;
    qv_aiq_rect window_{};
    qv_aiq_ae_switches switches_{};
    qv_aiq_exposure_bounds bounds_{};
    std::uint32_t awbMode_ = QV_AIQ_AWB_AUTO;
    qv_aiq_cct_range cctRange_{};
    std::int32_t selector_ = 0; ///< one above QV_AIQ_GBCE_*
    qv_aiq_scene sceneMask_ = ~0U;
    qv_aiq_sensor_crop crop_ = qv::test::kFullCrop;
};

} // namespace

// The fuzzer calls this once, before the first input. Empty callbacks keep messages about damaged
// data from slowing the run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const qv_log_callbacks silent{};
    qv_log_init(&silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    // Declared before the context, so it is destroyed after it, since the context may use it to
    // the end. One input in four has one; a null pointer never reaches the deleter.
    const std::unique_ptr<qv_mkn_buffer, void (*)(qv_mkn_buffer*)> makernote(
        input.byte() >= 0xC0 ? qv_mkn_init(1, 8000, 0) : nullptr, qv_mkn_uninit);
    const Handle aiq = create(input, makernote.get());
    Session(input, aiq.get()).run();
    return 0;
}
