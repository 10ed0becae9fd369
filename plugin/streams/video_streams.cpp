/*
 * Carries preview, capture and raw frames from the device's pin to the pipeline, one at a time. An
 * input checks a frame and gives it to the output, which holds it until its own ProcessSample()
 * hands it over and so makes room for the next. Types are set from the output, which passes them
 * on to the input. Raw frames are replaced by a new sample on the way, while the others stay the
 * same object.
 */
#include "plugin/streams/video_streams.h"

#include "plugin/com/ext_control.h"
#include "plugin/platform/hresult.h"

namespace qv::plugin {

HRESULT CVideoInput::SetType(IMFMediaType* type)
{
    if (output_.holdsSample())
        return MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING;
    if (type && !output_.currentType())
        return MF_E_TRANSFORM_TYPE_NOT_SET;
    // The output takes its type first, and the input then accepts only a match. Null skips both
    // tests and clears the type.
    if (type && !typesMatch(type, output_.currentType()))
        return MF_E_INVALIDMEDIATYPE;
    SetCurrentType(type);
    return S_OK;
}

MFT_INPUT_STREAM_INFO CVideoInput::GetStreamInfo() const
{
    return streamInfo(kCommonFlags | MFT_INPUT_STREAM_PROCESSES_IN_PLACE, 0);
}

HRESULT CVideoInput::ProcessSample(IMFSample* sample)
{
    QV_RETURN_IF_FAILED(checkSample(sample));
    // The output keeps a reference and not a copy, so anything the face control writes into the
    // sample goes out with it.
    output_.hold(sample);
    // The frames come for as long as the camera runs, even when the platform gives the controller no chance of its own.
    control_.controller().onVideoFrame();
    // Whatever becomes of the faces, the frame goes on.
    if (CAdvCIFace* face = control_.face(); face && pin_.streamId == 0)
        comGuarded([&] { return face->ProcessPreview(sample); });
    return S_OK;
}

HRESULT CRawInput::ProcessSample(IMFSample* sample)
{
    // Tested ahead of checkSample(), because the frame size is read from the type before that
    // call.
    if (!currentType())
        return MF_E_TRANSFORM_TYPE_NOT_SET;
    FrameSize size;
    QV_RETURN_IF_FAILED(getFrameSize(currentType(), size));
    QV_RETURN_IF_FAILED(checkSample(sample));
    control_.controller().onVideoFrame();

    const std::vector<std::uint8_t> makernote = control_.controller().PrepareRawMakernote(size.width, size.height);
    ComPtr<IMFSample> annotated;
    QV_RETURN_IF_FAILED(AttachMakernote(sample, size, makernote, annotated));
    // Reached only when the new sample is complete. After an earlier failure nothing is held, and
    // the input can take the next frame.
    output_.hold(annotated.Get());
    return S_OK;
}

HRESULT CRawInput::AttachMakernote(IMFSample* frame, FrameSize size, Bytes makernote, ComPtr<IMFSample>& result)
{
    DWORD length = 0;
    ComPtr<IMFMediaBuffer> buffer;
    QV_RETURN_IF_FAILED(frame->GetTotalLength(&length));
    QV_RETURN_IF_FAILED(frame->GetBufferByIndex(0, &buffer));

    // How the driver packs its pixels is not known here, only that each takes a byte at least.
    MediaBufferLock pixels(buffer.Get());
    QV_RETURN_IF_FAILED(pixels.Lock({StreamFormat::RawBayer, size, static_cast<LONG>(size.width)}));
    // The lower bound is one byte per pixel, 2,073,600 for 1920 x 1080, multiplied in 64 bits so
    // that a large size cannot wrap. The upper bound keeps the copy below, which reads `length`
    // bytes from the first row, inside the buffer.
    if (length < std::uint64_t{size.width} * size.height || length > pixels.bytesFromFirstRow())
        return MF_E_BUFFERTOOSMALL;

    QV_RETURN_IF_FAILED(CreateSampleFromBytes({makernote, bytesAt(pixels.firstRow(), length)}, result));
    copyTiming(frame, result.Get());
    return S_OK;
}

HRESULT CVideoOutput::SetType(IMFMediaType* type)
{
    if (held_)
        return MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING;
    // Must precede the call to the input, which compares its new type with this one.
    SetCurrentType(type);
    input_->SetType(type);
    return S_OK;
}

HRESULT CVideoOutput::ProcessSample(MFT_OUTPUT_DATA_BUFFER& buffer)
{
    if (!held_)
        return MF_E_TRANSFORM_NEED_MORE_INPUT;
    // Hands the output's own reference to the caller and empties held_ in one step, so the input
    // accepts again without a Flush().
    buffer.pSample = held_.Detach();
    return S_OK;
}

} // namespace qv::plugin
