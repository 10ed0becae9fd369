// The parameter block of the fusion program.
//
// The program passes over the frames twice, in tiles of 256 x 16 pixels. On the way down it breaks each frame into
// fine levels, which go to work images, and coarse levels, which go to fifteen small planes in one buffer and are
// themselves worked on in tiles. On the way up it blends the levels, starting from the last tile. The block describes
// every buffer, and lists the transfers that move the tiles in and out of the ISP.
#pragma once

#include "ipf/hdr/isp_records.h"

namespace qv::hdr {

/// The tiles of a frame and the sizes of the program's own buffers.
struct FusionTiling {
    explicit FusionTiling(Geometry image);

    Geometry frame; ///< with packed rows
    Word tileColumns;
    Word tileRows;
    Word coarseTileColumns;
    Word coarseTileRows;
    Geometry fineImage;   ///< one for each frame
    Geometry weightPlane; ///< two of them, with 16-bit samples
    Geometry coarsePlane; ///< with 16-bit samples

    static constexpr Word kCoarsePlaneCount = 15;
};

/// Device addresses.
struct FusionAddresses {
    Word block;
    std::array<Word, kFrameCount> frames;
    Word ghostMap;
    std::array<Word, kFrameCount> fineImages;
    std::array<Word, 2> weightPlanes;
    Word coarsePlanes;
    Word quarter;
    Word output;
};

/// How the program moves the tiles of one plane.
struct Transfer {
    Word channel;
    Word intoIsp;
    Word reserved1[2];
    Word lines;
    Word address;
    Word span; ///< bytes from one row of tiles to the next
    Word tileBytes;
    Word reserved2;
};

struct FusionBlock {
    BlockHeader header;
    Word tileRows;
    Word tileColumns;
    Word tileCount;
    Word coarseTileRows;
    Word coarseTileColumns;
    Word coarseTileCount;
    Word lastCoarseVector; ///< where a partial coarse tile ends
    Word lastCoarseElement;
    Word hasPartialCoarseColumn;
    Word usesGhostMap;
    Word frameCount;
    Word referenceFrame;
    Word levelCount;
    Word lastCoarseRows[7]; ///< rows of the last coarse tile, level by level
    Word lastTileVectors;
    Word lastElement;
    Word lastTileWidth;
    Word lastRow;
    Word hasPartialColumn;
    Word hasPartialRow;
    std::array<std::int32_t, 23> tuning;
    ImageRecord frames[kFrameCount];
    PlaneRecord ghostMap;
    ImageRecord fineImages[kFrameCount];
    PlaneRecord weightPlanes[2];
    ImageRecord coarseBases[kFrameCount];
    PlaneRecord coarseWeightBases[kFrameCount];
    ImageRecord coarseLevels[kFrameCount];
    PlaneRecord coarseWeightLevels[kFrameCount];
    ImageRecord coarseBlend;
    ImageRecord quarter;
    ImageRecord output;
    Transfer transfers[100];
};
QV_PIN_SIZE(FusionBlock, 4432);
QV_PIN_OFFSET(FusionBlock, tuning, 0x74);
QV_PIN_OFFSET(FusionBlock, coarseBases, 0x1C0);
QV_PIN_OFFSET(FusionBlock, transfers, 0x340);

FusionBlock fusionBlock(const FusionTiling& tiling, const FusionAddresses& addresses);

} // namespace qv::hdr
