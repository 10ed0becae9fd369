// The simulated ISP, in floating point. It is programmed with the two records that the driver receives, and develops
// a raw picture: black level, shading, white balance, demosaic, colour matrix, gamma, YCbCr, hue sectors, saturation.
// It has no noise or sharpening filters, and ignores their blocks and those of the one-step YUV path.
#pragma once

#include "sim/camera/bayer.h"
#include "sim/isp/nv12.h"

#include <span>

namespace sim {

class Isp {
public:
    static constexpr std::size_t kParameterRecordBytes = 8384;

    /// Takes the blocks that the record marks as changed. False, and no change, for a record of another size.
    bool uploadParameters(std::span<const std::uint8_t> record);
    /// False, and no change, when the record is shorter than its grid.
    bool uploadShading(std::span<const std::uint8_t> record);

    /// Give it to the Camera, whose statistics are gathered behind it.
    const RawCorrection& rawCorrection() const { return raw_; }

    /// Linear colours from 0 to 1, as they enter the gamma curve.
    std::vector<Rgb> developLinear(const Bayer& bayer) const;
    Nv12 develop(const Bayer& bayer) const;

private:
    struct Chroma {
        float cb = 0;
        float cr = 0;
    };

    float applyGamma(int colour, float linear) const;
    Chroma adjust(Chroma chroma) const;

    // Until it is programmed, it removes the black level and applies the sRGB curve.
    RawCorrection raw_;
    Quad whiteBalance_{1, 1, 1, 1};
    ColourMatrix colourCorrection_{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<std::vector<float>, 3> gamma_;
    ColourMatrix toYcbcr_{0.299f, 0.587f, 0.114f, -0.1687f, -0.3313f, 0.5f, 0.5f, -0.4187f, -0.0813f};
    std::vector<float> hueSectors_; ///< 16 matrices of 2 x 2, in units of hueUnit_
    float hueUnit_ = 1.0f / 4096;
    float saturation_ = 1;
};

} // namespace sim
