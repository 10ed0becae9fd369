/*
 * Builds and runs a chain of three engines behind a small C interface. The still goes to each
 * engine; the face list passes from face detection to eye detection, which adds the eyes, and then
 * to the correction. The two analysis engines share one base that owns a session and copies its
 * results out, so they differ in how they prepare and call the analysis. The correction engine
 * reads the untouched still and writes accepted eyes into a copy.
 */
#include "ipf/redeye/redeye_pipe.h"

#include "ipf/engine.h"
#include "ipf/pipe_builder.h"
#include "ipf/redeye/corrector.h"

#include <qv/face.h>

#include <cmath>
#include <cstring>

using namespace qv::ipf;

namespace qv::redeye {
namespace {

// Must match the number of engines that buildPipe adds.
constexpr int kEngineCount = 3;

/// The engines' inputs.
enum Input { kStill, kFaces };

using FaceRecords = std::array<qv_face_record, QV_FACE_MAX_FACES>;

// The extent computed from the description must exist and fit in the size that the frame states.
bool isCorrectable(const qv_frame_descr& still)
{
    const std::optional<std::uint32_t> extent = extentOf(still);
    return extent && *extent <= still.size;
}

// The frame is tested here as well as in buildPipe, because the engines get it from a container at
// run time.
const qv_frame_descr& stillIn(const Containers& inputs)
{
    const qv_frame_descr* const still = qv_ipf_buffer_container_to_frame(&inputs[kStill]);
    require(still && isCorrectable(*still));
    return *still;
}

// The count comes from the container's header, so it is clamped before it sizes the view. The span
// points into the container and copies nothing.
std::span<const qv_face_record> facesIn(const Containers& inputs)
{
    const int count = std::clamp(inputs.header<qv_face_list>(kFaces).count, 0, QV_FACE_MAX_FACES);
    return std::span(inputs.data<FaceRecords>(kFaces)).first(count);
}

/// Has a session of its own, and puts out the faces that the session holds after analyse().
class FaceAnalysisEngine : public Engine {
protected:
    explicit FaceAnalysisEngine(std::initializer_list<qv_ipf_container_kind> inputKinds)
        : Engine(inputKinds), session_(qv_face_init(nullptr), qv_face_uninit)
    {
        require(session_ != nullptr, QV_ERR_NO_MEMORY);
    }

private:
    virtual void analyse(qv_face_session& session, const qv_frame_descr& still, const Containers& given) = 0;

    Needs declare(const Containers&) override
    {
        // Room for the largest possible list, since the number of faces is unknown until the
        // engine runs.
        return {.outputs = {declareContainer(QV_IPF_KIND_FACE_LIST, sizeof(FaceRecords))}};
    }

    qv_status work(const Buffers& buffers) override
    {
        // Left to itself, face analysis would round the rows of a still without a stride up to whole words.
        qv_frame_descr still = stillIn(buffers.inputs);
        // Changed on a local copy, which leaves the input's description as it was for the other
        // engines.
        still.stride = strideOf(still);
        analyse(*session_, still, buffers.inputs);

        FaceRecords& records = buffers.outputs.data<FaceRecords>(0);
        const int count = std::clamp(session_->count, 0, QV_FACE_MAX_FACES);
        std::copy_n(session_->records, count, records.begin());
        // The list points at the records in the same output container, not at the session, whose
        // contents the next run replaces.
        buffers.outputs.header<qv_face_list>(0) = {count, records.data()};
        return QV_OK;
    }

    std::unique_ptr<qv_face_session, decltype(&qv_face_uninit)> session_;
};

class FaceDetectEngine final : public FaceAnalysisEngine {
public:
    FaceDetectEngine() : FaceAnalysisEngine({QV_IPF_KIND_FRAME}) {}

private:
    void analyse(qv_face_session& session, const qv_frame_descr& still, const Containers&) override
    {
        qv_face_detect_in_image(&session, &still);
    }
};

class EyeDetectEngine final : public FaceAnalysisEngine {
public:
    EyeDetectEngine() : FaceAnalysisEngine({QV_IPF_KIND_FRAME, QV_IPF_KIND_FACE_LIST}) {}

private:
    void analyse(qv_face_session& session, const qv_frame_descr& still, const Containers& given) override
    {
        const std::span<const qv_face_record> faces = facesIn(given);
        // The session is loaded with the earlier engine's faces, so that eye detection works on
        // these. work() then copies them out again with their eyes.
        session.count = static_cast<std::int32_t>(faces.size());
        std::ranges::copy(faces, session.records);
        qv_face_eye_detect(&session, &still);
    }
};

class CorrectionEngine final : public Engine {
public:
    CorrectionEngine() : Engine({QV_IPF_KIND_FRAME, QV_IPF_KIND_FACE_LIST}) {}

private:
    Needs declare(const Containers& given) override
    {
        // The output gets as much room as the input still, because the correction changes pixels
        // but not the layout.
        return {.outputs = {declareContainer(QV_IPF_KIND_FRAME, given[kStill].data_size)}};
    }

    qv_status work(const Buffers& buffers) override
    {
        const qv_frame_descr& still = stillIn(buffers.inputs);
        require(buffers.outputs[0].data_size >= still.size);
        qv_frame_descr& copy = buffers.outputs.header<qv_frame_descr>(0);
        copy = still;
        // The copied description still points at the input's pixels. It must be redirected before
        // the memcpy and before `result` is made, or the correction would go into the original.
        copy.data = &buffers.outputs.data<std::byte>(0);
        std::memcpy(copy.data, still.data, still.size);

        Image result(copy);
        // Faces whose eyes were not found are passed over, so without any eyes the output equals
        // the input.
        for (const qv_face_record& face : facesIn(buffers.inputs))
            if (face.eyes_done)
                correctFace(Image(still), face, result);
        return QV_OK;
    }

    /// Every eye is judged on the untouched still. A red area larger than the face's iris is something else.
    static void correctFace(const Image& still, const qv_face_record& face, Image& result)
    {
        qv_ipf_debug_print("%d %d %d %d\n", face.eye1_x, face.eye1_y, face.eye2_x, face.eye2_y);
        const double eyeSpacing = eyeSpacingOf(face);
        for (const Point eye : {Point{face.eye1_x, face.eye1_y}, Point{face.eye2_x, face.eye2_y}}) {
            // The two eyes are independent: if one has no correction, or one that does not fit,
            // its pixels stay as copied and the other is still handled.
            std::optional<Correction> correction = correctEye(still, eye);
            if (correction && fitsAnIris(*correction, eyeSpacing)) {
                qv_ipf_debug_print("Replacing corrected eye\n");
                result.copyFrom(correction->pixels.image(), correction->area);
            }
        }
    }
};

} // namespace

double eyeSpacingOf(const qv_face_record& face)
{
    // The conversion to double comes before the subtraction, so large coordinates cannot overflow
    // an integer. Eyes at (100, 200) and (160, 280) are hypot(60, 80) = 100 apart.
    return std::hypot(static_cast<double>(face.eye1_x) - face.eye2_x, static_cast<double>(face.eye1_y) - face.eye2_y);
}

namespace {

PipePtr buildPipe(const qv_frame_descr& frame)
{
    require(isCorrectable(frame));
    PipeBuilder pipe("redeye-pipe", kEngineCount, ListPtr(qv_ipf_buffer_list_create_from_frame(&frame)));
    const Port still = pipe.input()[0];
    const Port faces = pipe.add(EnginePtr(new FaceDetectEngine), {still})[0];
    const Port eyes = pipe.add(EnginePtr(new EyeDetectEngine), {still, faces})[0];
    // Takes the list from eye detection, not from face detection, since correction needs
    // `eyes_done` and the eye points.
    const Port corrected = pipe.add(makeCorrectionEngine(), {still, eyes})[0];
    return pipe.finish({corrected});
}

} // namespace

// Keeps the engine's class private to this source while others can still create one.
EnginePtr makeCorrectionEngine()
{
    return EnginePtr(new CorrectionEngine);
}

} // namespace qv::redeye

qv_status qv_ipf_pipes_auto_redeye_create(qv_ipf_pipe** pipe, const qv_frame_descr* frame)
{
    if (!pipe)
        return QV_ERR_ARGUMENT;
    *pipe = nullptr;
    // The pipe was set to null above and is assigned only once it is complete, so a failure while
    // building leaves null. release() then hands ownership to the caller, who ends it with the
    // destroy function.
    return qv::guarded([&] {
        require(frame != nullptr);
        *pipe = qv::redeye::buildPipe(*frame).release();
        return QV_OK;
    });
}

qv_status qv_ipf_pipes_auto_redeye_configure(qv_ipf_pipe* pipe)
{
    return qv_ipf_pipe_init_engines(pipe);
}

qv_status qv_ipf_pipes_auto_redeye_execute(qv_ipf_pipe* pipe, qv_frame_descr** corrected)
{
    if (!corrected)
        return QV_ERR_ARGUMENT;
    qv_ipf_buffer_list* results = nullptr;
    // The pipe was finished with a single output, the corrected still, so the first item of the
    // results is the one to return.
    const qv_status status = qv_ipf_pipe_execute_engines(pipe, &results);
    *corrected = status == QV_OK ? qv_ipf_buffer_container_to_frame(results->items) : nullptr;
    return status;
}

qv_status qv_ipf_pipes_auto_redeye_destroy(qv_ipf_pipe* pipe)
{
    return qv_ipf_pipe_destroy(pipe);
}
