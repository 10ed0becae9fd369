// What registration is given for three shots: the pipe's own records and exposure tables, and the simulated ISP's
// pyramids.
#pragma once

#include "ipf/hdr/exposure_table.h"
#include "ipf/registration/registration.h"
#include "sim/hdr/bracket.h"
#include "sim/hdr/programs.h"

namespace qv::test {

// The constructor does all the preparation, and registerFrames then fills the transforms in the
// state. The pyramids point into the pixel vectors, which must not be resized afterwards.
struct BracketPyramids {
    hdr::qv_hdr_state state;
    std::array<std::vector<std::uint8_t>, hdr::kPyramidCount> pixels;
    std::array<hdr::Pyramid, hdr::kPyramidCount> pyramids;

    BracketPyramids(int width, int height, const std::array<sim::Shot, 3>& shots)
        : state(hdr::initialState(hdr::packed(width, height)))
    {
        std::array<hdr::qv_hdr_exposure_table, hdr::kExposureTableCount> tables{};
        for (int index = 0; index < hdr::kFrameCount; ++index) {
            pixels[index] = sim::renderShot(shots[index], width, height);
            hdr::countLevels(pixels[index].data(), state.full, tables[index]);
        }
        // Needs the levels of all the frames counted first; the mappings used for the pyramids
        // below are read after it.
        hdr::matchExposures(tables, state.alignment);
        // The last pyramid is made from the reference frame too. The copy has to be taken here,
        // because the next loop replaces each frame with its pyramid.
        pixels.back() = pixels[hdr::kReferenceFrame];

        const std::array levels = hdr::pyramidLevels(state.alignment);
        for (int index = 0; index < hdr::kPyramidCount; ++index) {
            pixels[index] = sim::makePyramid(pixels[index], width, height,
                                             tables[hdr::kFirstPyramidTable + index].mapping, levels[index]);
            pyramids[index] = {pixels[index].data(), state.pyramid, levels[index]};
        }
    }
    // A copy would point into the pixels of the object it was taken from.
    BracketPyramids(const BracketPyramids&) = delete;
    BracketPyramids& operator=(const BracketPyramids&) = delete;

    bool registerFrames() { return hdr::registerImages(pyramids, state.alignment, state.transforms); }
};

} // namespace qv::test
