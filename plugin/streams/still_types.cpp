// The media types of the still output, and the choice of the device type that feeds each.
#include "plugin/streams/still_streams.h"

#include "plugin/com/ext_control.h"
#include "plugin/platform/hresult.h"

#include <algorithm>

namespace qv::plugin {
namespace {

constexpr GUID kStillImageFormat = makeGuid("{692FA379-D3E8-4651-B5B4-0B94B013EEAF}");

/// Stills of the one size are taken at the other where that is offered, and halved on the host.
constexpr FrameSize kReducedSize{640, 480};
// Exactly twice kReducedSize in each direction, because ScaledCopy() can only halve. The two sizes
// must change together.
constexpr FrameSize kSubstituteSize{1280, 960};

/// 0 x 0 for a type that has none.
FrameSize sizeOf(IMFMediaType* type)
{
    FrameSize size;
    getFrameSize(type, size);
    return size;
}

HRESULT MakeJpegType(FrameSize size, ComPtr<IMFMediaType>& type)
{
    BITMAPINFOHEADER header{};
    header.biWidth = static_cast<LONG>(size.width);
    header.biHeight = static_cast<LONG>(size.height);
    AM_MEDIA_TYPE description{};
    description.majortype = MFMediaType_Image;
    description.subtype = MFImageFormat_JPEG;
    description.formattype = kStillImageFormat;
    description.cbFormat = sizeof header;
    description.pbFormat = reinterpret_cast<BYTE*>(&header);

    QV_RETURN_IF_FAILED(MFCreateMediaType(&type));
    // Success alone is not enough: the size must also read back, since selectType() later compares
    // the sizes of the JPEG type and its source. If it does not, the attributes written so far are
    // deleted and the type is described afresh.
    if (SUCCEEDED(MFInitMediaTypeFromAMMediaType(type.Get(), &description)) && sizeOf(type.Get()) == size)
        return S_OK;
    // Not every Media Foundation knows the still-image format.
    QV_RETURN_IF_FAILED(type->DeleteAllItems());
    return describeFrames(type.Get(), MFMediaType_Image, MFImageFormat_JPEG, size);
}

} // namespace

// Puts each JPEG type directly behind its NV12 type, an order that selectType() relies on. A
// device with NV12 at 1280 x 960 and YUY2 at 640 x 480 gives NV12, JPEG, YUY2, if the encoder
// takes that size. The list is built aside, so a failure leaves types_ empty and the next request
// tries again.
HRESULT CStillOutput::BuildTypeList()
{
    const FrameSize largest = jpeg_.largestFrame();
    TypeList types;
    ComPtr<IMFMediaType> type;
    for (DWORD index = 0; SUCCEEDED(input_->GetAvailableType(index, &type)); ++index) {
        types.push_back(type);
        const FrameSize size = sizeOf(type.Get());
        const bool fits =
            size.width > 0 && size.width <= largest.width && size.height > 0 && size.height <= largest.height;
        if (fits && ClassifyMediaType(type.Get()) == StreamFormat::Nv12)
            QV_RETURN_IF_FAILED(MakeJpegType(size, types.emplace_back()));
    }
    types_ = std::move(types);
    return S_OK;
}

HRESULT CStillOutput::GetAvailableType(DWORD index, IMFMediaType** type)
{
    if (types_.empty())
        QV_RETURN_IF_FAILED(BuildTypeList());
    return index < types_.size() ? types_[index].CopyTo(type) : MF_E_NO_MORE_TYPES;
}

// Searches the list as it stands and does not build it; until GetAvailableType() has done so,
// nothing matches.
CStillOutput::TypeList::const_iterator CStillOutput::findType(IMFMediaType* type) const
{
    return std::find_if(types_.begin(), types_.end(),
                        [&](const auto& listed) { return typesMatch(listed.Get(), type); });
}

HRESULT CStillOutput::CheckType(IMFMediaType* type)
{
    return findType(type) != types_.end() ? S_OK : MF_E_INVALIDMEDIATYPE;
}

HRESULT CStillOutput::SetType(IMFMediaType* type)
{
    if (held_)
        return MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING;
    if (type)
        QV_RETURN_IF_FAILED(CheckType(type));

    // The check came first, so a refused type leaves the old ones in place. From here on both
    // streams are cleared, and a failure in selectType() leaves them so.
    SetCurrentType(nullptr);
    format_ = StreamFormat::Other;
    input_->SetType(nullptr);
    return type ? selectType(findType(type)) : S_OK;
}

HRESULT CStillOutput::selectType(TypeList::const_iterator listed)
{
    const StreamFormat format = ClassifyMediaType(listed->Get());
    QV_RETURN_IF_FAILED(getFrameSize(listed->Get(), size_));

    // A JPEG type that was made here follows the NV12 type that feeds it. The device's own cannot be served.
    IMFMediaType* source = listed->Get();
    if (format == StreamFormat::Jpeg) {
        source = listed == types_.begin() ? nullptr : (listed - 1)->Get();
        if (ClassifyMediaType(source) != StreamFormat::Nv12 || sizeOf(source) != size_)
            return MF_E_INVALIDMEDIATYPE;
        // The encoder gets the size of the output, even if the device is about to deliver the
        // still at twice that size.
        QV_RETURN_IF_FAILED(jpeg_.InitEncoder(size_));
    }
    // Done once the JPEG type has been traced to its NV12 type, so that a JPEG of 640 x 480 can
    // also be fed by a larger still.
    if (control_.controller().IsNotDefaultSensor())
        source = SelectStillSource(source);

    // A type without a known stride still passes through; only its pixels cannot be read.
    source_ = {ClassifyMediaType(source), sizeOf(source)};
    GetDefaultStride(source, &source_.defaultStride);
    format_ = format;
    // The output's type must be set before the input's, because CStillInput::SetType() refuses a
    // type while the output has none.
    SetCurrentType(listed->Get());
    return input_->SetType(source);
}

// Gives back `source` itself unless it is 640 x 480 in NV12 or YUY2 and the device offers 1280 x
// 960 in the same format. The format must agree, since halving changes only the size. The pointer
// carries no reference of its own; types_ keeps the listed type alive.
IMFMediaType* CStillOutput::SelectStillSource(IMFMediaType* source) const
{
    const StreamFormat format = ClassifyMediaType(source);
    if (sizeOf(source) != kReducedSize || (format != StreamFormat::Nv12 && format != StreamFormat::Yuy2))
        return source;
    for (const auto& listed : types_) {
        if (sizeOf(listed.Get()) == kSubstituteSize && ClassifyMediaType(listed.Get()) == format)
            return listed.Get();
    }
    return source;
}

bool CStillOutput::isYuv() const
{
    return format_ == StreamFormat::Yv12 || format_ == StreamFormat::Nv12 || format_ == StreamFormat::Yuy2;
}

// Does not compare the type with the output's, as the two may rightly differ: a JPEG output is fed
// by NV12, and a reduced one by a larger size.
HRESULT CStillInput::SetType(IMFMediaType* type)
{
    if (output_.holdsSample())
        return MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING;
    if (type && !output_.currentType())
        return MF_E_TRANSFORM_TYPE_NOT_SET;
    SetCurrentType(type);
    return S_OK;
}

} // namespace qv::plugin
