// The driver's part in video stabilisation: it sizes the envelope, and connects the ISP's motion filters and warp.
//
// Motion is measured on the scene's green as the frame exposes it, without noise or blur: a raw picture for every
// frame would cost a hundred times as much.
#pragma once

#include "sim/camera/camera.h"
#include "sim/isp/stabilisation.h"
#include "sim/windows/driver/call.h"

namespace sim {

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

class Stabilisation {
public:
    void start(Size output);

    /// The two parts of the statistics information that concern it.
    ByteVector gridDescription() const;
    ByteVector sizes() const;

    /// The picture before the warp: the output, and the envelope that it moves in.
    Size sourceSize() const { return {output_.width + envelope_.width, output_.height + envelope_.height}; }
    /// Without a morph table, it cuts out the middle.
    Nv12 warp(const Nv12& source) const;
    const std::optional<MorphTable>& table() const { return table_; }
    /// The frame that the table names: its index, as the motion statistics were tagged.
    std::uint32_t tableTag() const { return tableTag_; }

    HRESULT setFilters(Exchange& call);
    HRESULT readMotion(Exchange& call, const Camera& camera);
    HRESULT setMorphTable(Exchange& call);

private:
    Size cells() const;

    Size output_;
    Size envelope_;
    MotionFilters filters_;
    std::optional<MorphTable> table_;
    std::uint32_t tableTag_ = 0;
};

} // namespace sim
