// The ISP's part in video stabilisation: motion statistics out, and the warp that the morph table describes.
#pragma once

#include "sim/camera/camera.h"
#include "sim/isp/nv12.h"
#include "sim/windows/driver/call.h"

namespace sim {

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

class Stabilisation {
public:
    void start(Size output) { output_ = output; }

    /// The two parts of the statistics information that concern it.
    ByteVector gridDescription() const { return ByteVector(32); }
    ByteVector sizes() const { return ByteVector(24); }

    /// The picture before the warp: the output, and the envelope that it moves in.
    Size sourceSize() const { return output_; }
    Nv12 warp(const Nv12& source) const { return source; }

    HRESULT setFilters(Exchange&) { return E_NOTIMPL; }
    HRESULT readMotion(Exchange&, Camera&) { return E_NOTIMPL; }
    HRESULT setMorphTable(Exchange&) { return E_NOTIMPL; }

private:
    Size output_;
};

} // namespace sim
