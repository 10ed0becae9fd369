// An HDR still. The driver writes three exposures into buffers that are registered with it beforehand, and then gets
// the merged frame back, or the middle exposure if anything fails.
//
// The object has a lock of its own, which a whole capture holds. It comes after the 3A lock.
#pragma once

#include "plugin/hdr/capture_pipe.h"
#include "plugin/platform/critical_section.h"

#include <optional>
#include <vector>

namespace qv::plugin {

class CAdvCIHDR {
public:
    explicit CAdvCIHDR(DriverChannel driver) : driver_(driver), pipe_(driver) {}

    /// From the registry value of that name; null for a sensor that has none.
    void readResolutions(const char* valueName);

    void applySettings(const ADVCI_HDR_SETTINGS& settings);
    bool isOn();

    /// S_FALSE for any pin but the image pin.
    HRESULT SetStillMediaType(const GUID& category, IMFMediaType* type);

    /// True when HDR is on and was not armed yet.
    bool Arm();
    void Disarm();

    bool PrepareBuffers();
    void SendBuffers();
    void FreeBuffers();

    /// Does nothing unless HDR is on and buffers are prepared. It uses them up.
    void Capture();

private:
    struct StillFormat {
        qv_frame_descr frame{};      ///< as the pipe sees it, without data
        std::uint32_t pinStride = 0; ///< as the driver is told

        /// A YUY2 still is merged as planes, in a buffer of its own from which the driver converts it.
        bool isYuy2() const { return frame.layout == QV_FRAME_I420; }
    };

    struct Buffers {
        StillFormat format; ///< at the time of their allocation
        std::array<CAdvCIISP::Buffer, 3> inputs;
        CAdvCIISP::Buffer output; ///< for a YUY2 still

        qv_ipf_device_frame frameIn(BufferHandle& buffer) const;
    };

    bool dumps() const { return (settings_.flags & settings_.kDump) != 0; }
    void dump(const qv_ipf_device_frame& frame, int index) const;

    DriverChannel driver_;
    CriticalSection lock_;
    ADVCI_HDR_SETTINGS settings_;
    std::vector<ADVCI_SIZE> resolutions_;
    std::optional<StillFormat> format_;
    bool armed_ = false;

    CAdvCICP pipe_;
    std::optional<Buffers> buffers_;
};

} // namespace qv::plugin
