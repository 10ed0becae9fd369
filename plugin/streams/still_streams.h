// The streams of the image pin.
//
// The output offers the device's types and, after each NV12 type that the encoder can take, a JPEG type of its size.
// Choosing one chooses the device type that feeds it. A JPEG's encode starts when the still comes in, and is collected
// when it goes out; every still leaves with a thumbnail and its flash flag.
#pragma once

#include "plugin/streams/jpeg_session.h"
#include "plugin/streams/stream.h"

#include <vector>

namespace qv::plugin {

class CStillOutput final : public COutputStream {
public:
    explicit CStillOutput(CAdvCIExtControl& control) : control_(control) {}

    HRESULT GetAvailableType(DWORD index, IMFMediaType** type) override;
    HRESULT CheckType(IMFMediaType* type) override;
    /// Sets the input's type too. After a failure neither stream has a type.
    HRESULT SetType(IMFMediaType* type) override;
    MFT_OUTPUT_STREAM_INFO GetStreamInfo() const override { return streamInfo(isYuv()); }
    HRESULT ProcessSample(MFT_OUTPUT_DATA_BUFFER& buffer) override;
    void Flush() override;

    bool isYuv() const;
    /// Starts to encode the held still, if it is to leave as a JPEG.
    void EncodeStill();

private:
    using TypeList = std::vector<ComPtr<IMFMediaType>>;

    HRESULT BuildTypeList();
    TypeList::const_iterator findType(IMFMediaType* type) const;
    HRESULT selectType(TypeList::const_iterator listed);
    IMFMediaType* SelectStillSource(IMFMediaType* source) const;

    /// Calls `use` with the held still at the size of the output.
    template <typename Use>
    HRESULT withStillImage(Use&& use);
    HRESULT makeOutputSample(ComPtr<IMFSample>& sample);
    void attachThumbnail(IMFSample* sample);

    CAdvCIExtControl& control_;
    JpegSession jpeg_;
    TypeList types_; ///< built when first asked for

    StreamFormat format_ = StreamFormat::Other;
    FrameSize size_;
    FrameGeometry source_; ///< what the device delivers; twice the output's size when the host reduces it
    std::vector<std::uint8_t> scaledCopy_; ///< of the held still, once it has been reduced
};

class CStillInput final : public CInputStream {
public:
    CStillInput(DevicePin pin, CAdvCIExtControl& control, CStillOutput& output)
        : CInputStream(std::move(pin), control, output), stills_(output)
    {
    }

    HRESULT SetType(IMFMediaType* type) override;
    MFT_INPUT_STREAM_INFO GetStreamInfo() const override;
    HRESULT ProcessSample(IMFSample* sample) override;
    void Flush() override { stillCount_ = 0; }

private:
    CStillOutput& stills_;
    std::uint32_t stillCount_ = 0; ///< since the last flush; it numbers the dumps
};

} // namespace qv::plugin
