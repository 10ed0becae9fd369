// Auto focus on any tuning, aiqd, windows, positions and grids. The grids come from a few subjects that respond to the
// lens, so that searches get far enough to meet every rule.
#include "sim/support/random.h"
#include "sim/tuning/characterisation_records.h"
#include "sim/tuning/focus_record.h"
#include "tests/af/aiqd_records.h"

#include <qv/aiq.h>
#include <qv/cmc.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using qv::test::FocusRecords;
using Blob = FocusRecords::Blob;
using Handle = std::unique_ptr<qv_aiq_context, void (*)(qv_aiq_context*)>;

// The engine is created for grids up to this side, and the arrays of the session below are sized
// for it. The grids chosen later must not go beyond it.
constexpr int kMaxGridSide = 14;
constexpr int kMaxFrames = 160;
constexpr std::size_t kMaxCells = std::size_t{kMaxGridSide} * kMaxGridSide;

// Stops the process in every kind of build, unlike assert, so that the fuzzer records the input
// that broke the rule.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Only points at the bytes, so the blob has to stay alive and unchanged in size while the
// reference is in use.
qv_data_ref refTo(Blob& bytes)
{
    return {bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

// Overwrites up to 15 bytes and never changes the length. The place is a number of 16 bits, so
// only the first 65536 bytes of a blob can be hit.
void damage(FuzzedDataProvider& input, Blob& bytes)
{
    for (int count = input.ConsumeIntegralInRange(0, 15); count > 0 && !bytes.empty(); --count)
        bytes[input.ConsumeIntegral<std::uint16_t>() % bytes.size()] = input.ConsumeIntegral<std::uint8_t>();
}

// Takes both blobs by value, so they are freed on return, and the parsed sections are released
// before that. A context that still used any of them afterwards would touch freed memory, which a
// sanitizer reports.
Handle create(Blob aiqb, Blob aiqd, qv_mkn_buffer* makernote)
{
    const qv_data_ref tuning = refTo(aiqb);
    const qv_data_ref incoming = refTo(aiqd);
    qv_cmc_sections* sections = qv_cmc_parser_init(&tuning);
    Handle handle(qv_aiq_init(&tuning, nullptr, &incoming, kMaxGridSide, kMaxGridSide, sections, makernote),
                  qv_aiq_deinit);
    qv_cmc_parser_deinit(sections);
    return handle;
}

struct Subject {
    int sharpAt = 250;
    int width = 60;
    std::int32_t response = 3000;
    std::uint8_t luma = 100;
    std::uint8_t clipped = 0;
};

// Plays the camera around one context. Each frame works out what the grid would show at the
// present lens position, hands that to auto focus, and moves the lens to where the output says, so
// the next frame shows the result.
class Session {
public:
    Session(FuzzedDataProvider& input, qv_aiq_context* aiq) : input_(input), aiq_(aiq) {}

    void run()
    {
        // Stops when the input is used up. The limit is checked only between rounds, so a last
        // round of 15 frames that starts at 159 ends at 174.
        for (int frames = 0; frames < kMaxFrames && input_.remaining_bytes() > 0;) {
            changeSomething();
            for (int count = input_.ConsumeIntegralInRange(0, 15); count > 0; --count, ++frames)
                runFrame();
        }
    }

private:
    template <typename T>
    T any()
    {
        return input_.ConsumeIntegral<T>();
    }

    /// Mostly a plausible number, sometimes any.
    std::int32_t number(int usualLimit)
    {
        // One byte value in 256 asks for an unrestricted number. Once the input is used up the
        // byte reads as 0, which gives a plausible number.
        return any<std::uint8_t>() == 0xFF ? any<std::int32_t>() : input_.ConsumeIntegralInRange(0, usualLimit);
    }

    void changeSomething()
    {
        Subject& subject = subjects_[any<std::uint8_t>() % subjects_.size()];
        switch (any<std::uint8_t>() % 12) {
        case 0:
            // The width starts at 5 because the defocus is divided by it.
            subject = {input_.ConsumeIntegralInRange(0, 600), input_.ConsumeIntegralInRange(5, 255), number(20'000),
                       any<std::uint8_t>(), any<std::uint8_t>()};
            break;
        case 1:
            // The copy is needed because subject refers to an element of the very array that is
            // being filled.
            subjects_.fill(Subject(subject));
            break;
        case 2:
            settings_.frame_kind = static_cast<qv_aiq_frame_kind>(number(3));
            break;
        case 3:
            settings_.focus_mode = static_cast<std::uint32_t>(number(4));
            manual_ = {number(3000), number(1100), number(5000), any<std::uint8_t>()};
            break;
        case 4:
            settings_.lens_position = number(1100);
            settings_.restart = any<bool>();
            break;
        case 5:
            settings_.window_mode = any<bool>();
            window_ = {number(8192), number(8192), number(8192), number(8192)};
            break;
        case 6:
            faceCount_ = any<bool>();
            face_ = {.left = number(8192), .top = number(8192), .right = number(8192), .bottom = number(8192)};
            break;
        case 7:
            // A side may be 0. The loop over the cells then does not run, so nothing is divided by
            // it, and auto focus gets an empty grid.
            focusGrid_.width = input_.ConsumeIntegralInRange<std::uint16_t>(0, kMaxGridSide);
            focusGrid_.height = input_.ConsumeIntegralInRange<std::uint16_t>(0, kMaxGridSide);
            break;
        case 8:
            exposure_.exposure_time_us = exposure_.total_exposure = number(60'000);
            aeDistance_ = number(400);
            break;
        case 9:
            noise_ = any<std::uint8_t>() / 1000.0;
            frameTimeUs_ = static_cast<std::uint64_t>(number(60'000));
            break;
        case 10:
            settings_.focus_range = any<bool>();
            settings_.assist_mode = any<std::uint8_t>() % 3;
            break;
        default:
            bracket();
        }
    }

    // A bracket must be accepted for up to 12 positions and refused above that. The usual range
    // ends at 13, so that both sides of the limit are met often.
    void bracket()
    {
        const qv_aiq_af_bracket_request request{.count = static_cast<std::uint8_t>(number(13)),
                                                .start_position = number(1100),
                                                .direction = static_cast<std::uint32_t>(number(3))};
        qv_aiq_af_bracket_set* set = nullptr;
        require((qv_aiq_af_bracket(aiq_, &request, &set) == QV_OK) == (request.count <= 12));
    }

    void expose()
    {
        const int width = focusGrid_.width;
        for (int cell = 0; cell < width * focusGrid_.height; ++cell) {
            // Spreads the six subjects over the grid in three columns and two rows. In a grid of 8
            // by 6, cell 45 is in column 5 and row 5: 5 * 3 / 8 is 1 and 5 * 2 / 6 * 3 is 3, which
            // makes subject 4. The divisions must come in this order for the index to stay below
            // 6.
            const Subject& subject = subjects_[cell % width * 3 / width + cell / width * 2 / focusGrid_.height * 3];
            const double defocus = (static_cast<double>(settings_.lens_position) - subject.sharpAt) / subject.width;
            const auto response = [&](double narrowing) {
                // The response peaks where the lens is sharp and never falls below a tenth. One
                // width away from there the first filter sees 0.1 + 0.9 / 2, or 0.55, and the
                // second, which is narrower, 0.1 + 0.9 / 3, or 0.4.
                const double sharpness = 0.1 + 0.9 / (1 + narrowing * defocus * defocus);
                return static_cast<std::int32_t>(subject.response * sharpness * (1 - noise_ * random_.uniform()));
            };
            responsesA_[cell] = response(1);
            responsesB_[cell] = response(2);
            cells_[cell] = {subject.luma, subject.luma, subject.luma, subject.luma, subject.clipped};
        }
    }

    void runFrame()
    {
        expose();
        timeUs_ += frameTimeUs_;
        const qv_aiq_color_grid color{cells_.data(), focusGrid_.width, focusGrid_.height};
        const qv_aiq_ae_output ae{.exposure = &exposure_, .distance = aeDistance_};
        const qv_face_list faces{faceCount_, &face_};
        // Points at locals and members that all live until the run below has finished. The
        // statistics have to be set before it, since the run takes only the settings.
        const qv_aiq_frame_statistics statistics{timeUs_, &ae, nullptr, &color, &focusGrid_, nullptr, nullptr, &faces};
        qv_aiq_statistics_set(aiq_, &statistics);

        qv_aiq_af_output* output = nullptr;
        if (qv_aiq_af_run(aiq_, &settings_, &output) != QV_OK)
            return;
        // A request to restart counts for one successful run. After a refused run it is kept for
        // the next frame.
        settings_.restart = 0;
        require(output->status <= QV_AIQ_AF_FAILED && output->distance_mm >= 85 && output->distance_mm <= 10000);
        // The lens arrives at once, and the time of the move is that of the frame that asked for
        // it.
        if (output->move) {
            settings_.lens_position = output->lens_position;
            settings_.lens_move_time_us = timeUs_;
        }
    }

    FuzzedDataProvider& input_;
    qv_aiq_context* aiq_;
    sim::Random random_{1};

    std::array<Subject, 6> subjects_;
    double noise_ = 0.004;
    std::uint64_t timeUs_ = 0;
    std::uint64_t frameTimeUs_ = 33'333;
    qv_aiq_exposure exposure_{10'000, 1, 1, -1, 10'000, 0, 100};
    std::int32_t aeDistance_ = 0;
    qv_face_record face_{};
    std::int32_t faceCount_ = 0;

    std::array<qv_aiq_color_cell, kMaxCells> cells_{};
    std::array<std::int32_t, kMaxCells> responsesA_{};
    std::array<std::int32_t, kMaxCells> responsesB_{};
    // Points into this same object, as do the window and the manual settings below. A copied
    // session would still read and write the arrays of the first one.
    qv_aiq_focus_grid focusGrid_{8, 6, 8, 8, responsesA_.data(), responsesB_.data()};

    qv_aiq_af_window window_{};
    qv_aiq_focus_manual manual_{};
    qv_aiq_af_settings settings_{.assist_mode = QV_AIQ_ASSIST_OFF, .window = &window_, .manual = &manual_};
};

// Copies the bytes out of the context before taking them apart, so the records can be damaged
// without touching its memory.
FocusRecords recordsOf(qv_aiq_context* aiq)
{
    qv_data_ref blob{};
    require(qv_aiq_get_aiqd_data(aiq, &blob) == QV_OK);
    const auto* first = static_cast<const std::uint8_t*>(blob.data);
    return FocusRecords::of({first, first + blob.size});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    sim::Tuning tuning{{sim::opticsRecord(), sim::focusRecord(sim::focus_flag::kDefault | sim::focus_flag::kLearning)}};
    // The damage is done to the bodies before the blob is put together, so the framing around them
    // stays intact and the bytes reach the code that reads the records.
    for (sim::TuningRecord& record : tuning.records)
        damage(input, record.body);
    const Blob aiqb = tuning.aiqb();
    // Declared before the contexts so that it is destroyed after them. Half of the inputs go
    // without one.
    const std::unique_ptr<qv_mkn_buffer, void (*)(qv_mkn_buffer*)> makernote(
        input.ConsumeBool() ? qv_mkn_init(1, 8000, 0) : nullptr, qv_mkn_uninit);

    const Handle first = create(aiqb, {}, makernote.get());
    if (!input.ConsumeBool()) {
        Session(input, first.get()).run();
        return 0;
    }

    // Resume from what a short life has learned, damaged.
    Blob firstLife = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 64));
    // The first life has its own small share of the input, 64 bytes at most, so that it cannot use
    // up what the second one needs.
    FuzzedDataProvider firstInput(firstLife.data(), firstLife.size());
    Session(firstInput, first.get()).run();
    FocusRecords records = recordsOf(first.get());
    damage(input, records.moves);
    damage(input, records.ends);
    // The second context starts from the same tuning and the damaged records while the first is
    // still alive, so any state shared between the two would show.
    const Handle second = create(aiqb, records.aiqd(), nullptr);
    Session(input, second.get()).run();
    return 0;
}
