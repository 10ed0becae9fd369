/*
 * Turns the size of a frame and a set of device addresses into the parameter block that is
 * uploaded for the ISP. FusionTiling works out tile counts and buffer sizes, and BlockWriter fills
 * the block from them in its constructor. It describes the buffers first, because the transfer
 * lists take addresses and strides from those records. The lists then follow the data: frames to
 * fine and coarse levels, coarse analysis, coarse blending, and the fine blend into the output.
 * All of them append to one array through a shared counter.
 */
#include "ipf/hdr/fusion_block.h"

namespace qv::hdr {
namespace {

constexpr std::array<std::int32_t, 23> kTuning = {0,  38,  112,  128,  256, 702, 0,   10,  -56, 251, 0, 10,
                                                  29, 128, 4378, 1118, 0,   0,   128, 254, 32,  48,  4};

// One row of a tile, either 256 pixels of 8 bits or 128 coarse samples of 16 bits.
constexpr Word kTileBytes = 256;

/// The coarse levels start at a sixteenth of the frame's size. A coarse plane holds that base in its last two thirds
/// at first, and then all of the levels, which take half as many rows again.
constexpr Word kCoarseScale = 16;
constexpr Word kCoarseTileWidth = 128;
constexpr Word kCoarseBaseRows = 64;
constexpr Word kCoarseLevelRows = 96;

/// The coarse planes: three components of each frame, a weight for each frame, and three components of the blend.
constexpr Word kComponents = 3;
// Planes 0 to 8 hold the components, numbered frame * 3 + component, 9 to 11 the weights and 12 to
// 14 the blend. FusionTiling::kCoarsePlaneCount must cover them all.
constexpr Word kFirstWeightPlane = kFrameCount * kComponents;
constexpr Word kFirstBlendPlane = kFirstWeightPlane + kFrameCount;

/// The ISP's transfer channels, named for what they mostly carry.
enum Channel : Word {
    kLuma,
    kChroma,
    kFineLuma,
    kFineChroma,
    kCoarseRow,
    kCoarseBase,
    kWeights,
    kCoarseLevels,
};

// Stored as they are in Transfer::intoIsp, so the direction into the ISP has to be 1.
enum Direction : Word { kOutOfIsp, kIntoIsp };

class BlockWriter {
public:
    // Both arguments are kept by reference and must outlive the writer. The describe steps come
    // before the list steps, which read the finished records. Fine blending comes last because it
    // switches list() to start at the last tile, and nothing switches it back.
    BlockWriter(const FusionTiling& tiling, const FusionAddresses& addresses) : tiling_(tiling), at_(addresses)
    {
        block_.header.ownAddress = at_.block;
        block_.tuning = kTuning;
        describeTiles();
        describeLastTiles();
        describeImages();
        describeCoarsePlanes();
        listFineAnalysis();
        listCoarseAnalysis();
        listCoarseBlending();
        listFineBlending();
    }

    const FusionBlock& block() const { return block_; }

private:
    void describeTiles()
    {
        block_.tileRows = tiling_.tileRows;
        block_.tileColumns = tiling_.tileColumns;
        block_.tileCount = tiling_.tileRows * tiling_.tileColumns;
        block_.coarseTileRows = tiling_.coarseTileRows;
        block_.coarseTileColumns = tiling_.coarseTileColumns;
        block_.coarseTileCount = tiling_.coarseTileRows * tiling_.coarseTileColumns;
        block_.usesGhostMap = 1;
        block_.frameCount = kFrameCount;
        block_.referenceFrame = kReferenceFrame;
        // The base-2 logarithm of the longer side, rounded down: 4000 has a bit width of 12 and
        // gives 11.
        block_.levelCount = std::bit_width(std::max(tiling_.frame.width, tiling_.frame.height)) - 1;
    }

    void describeLastTiles()
    {
        const Word width = tiling_.frame.width;
        const Word height = tiling_.frame.height;
        block_.hasPartialColumn = width % kFusionTileWidth != 0;
        block_.hasPartialRow = height % kFusionTileHeight != 0;
        // Taking 1 off first and adding it back keeps a full last tile at 256 instead of 0. A
        // width of 4000 gives 160. lastTileVectors has no such step and is 0 when the width is a
        // multiple of 256.
        block_.lastTileWidth = (width - 1) % kFusionTileWidth + 1;
        block_.lastTileVectors = divideUp(width % kFusionTileWidth, kVectorWidth);
        block_.lastElement = (width - 1) % kVectorWidth;
        // An index, not a count: a height of 3000 leaves 8 rows in the last tile, so this is 7.
        block_.lastRow = (height - 1) % kFusionTileHeight;

        // The coarse width counts whole fusion tiles: a 1280 pixel frame has 5 of them, thus 80
        // coarse samples and a partial coarse tile. When the width is a multiple of 128, the three
        // fields stay zero.
        if (const Word partialWidth = tiling_.fineImage.width / kCoarseScale % kCoarseTileWidth) {
            block_.hasPartialCoarseColumn = 1;
            block_.lastCoarseVector = (partialWidth - 1) / kVectorWidth;
            block_.lastCoarseElement = (partialWidth - 1) % kVectorWidth;
        }
        // Each row of fusion tiles yields one coarse row, so the last coarse tile has 1 to 64
        // rows. A full one gives 64, 32, 16, 8, 4, 2 and 1.
        Word rows = (tiling_.tileRows - 1) % kCoarseBaseRows + 1;
        for (Word& levelRows : block_.lastCoarseRows) {
            levelRows = rows;
            rows /= 2;
        }
    }

    void describeImages()
    {
        for (int frame = 0; frame < kFrameCount; ++frame) {
            block_.frames[frame] = unsized(tiling_.frame, at_.frames[frame]);
            block_.fineImages[frame] = unsized(tiling_.fineImage, at_.fineImages[frame]);
        }
        block_.ghostMap = planeRecord(tiling_.frame, at_.ghostMap);
        for (std::size_t plane = 0; plane < at_.weightPlanes.size(); ++plane)
            block_.weightPlanes[plane] = planeRecord(tiling_.weightPlane, at_.weightPlanes[plane]);
        block_.quarter = unsized(quarterGeometry(tiling_.frame), at_.quarter);
        block_.output = unsized(tiling_.frame, at_.output);
    }

    void describeCoarsePlanes()
    {
        const Geometry levels = tiling_.coarsePlane;
        const Geometry base = {levels.width, tiling_.coarseTileRows * kCoarseBaseRows, levels.stride};
        const auto threePlanes = [&](Geometry plane, Word first) {
            // The base and the levels are two views of the same planes, so the step between
            // components is the full plane even for the shorter base.
            const Word apart = levels.lumaBytes();
            return ImageRecord{
                plane.width, plane.height, plane.stride, 0, 0, {first, first + apart, first + 2 * apart}};
        };
        for (Word frame = 0; frame < kFrameCount; ++frame) {
            block_.coarseBases[frame] = threePlanes(base, baseOf(frame * kComponents));
            block_.coarseLevels[frame] = threePlanes(levels, levelsOf(frame * kComponents));
            block_.coarseWeightBases[frame] = planeRecord(base, baseOf(kFirstWeightPlane + frame));
            block_.coarseWeightLevels[frame] = planeRecord(levels, levelsOf(kFirstWeightPlane + frame));
        }
        block_.coarseBlend = threePlanes(base, baseOf(kFirstBlendPlane));
    }

    void listFineAnalysis()
    {
        constexpr Word kLines = 120;
        const Word frameSpan = tiling_.frame.stride * kFusionTileHeight;
        for (const ImageRecord& frame : block_.frames) {
            list(kLuma, kIntoIsp, kLines, frame.planes[0], frameSpan);
            list(kChroma, kIntoIsp, kLines / 2, frame.planes[1], frameSpan / 2);
        }
        // The ghost map is described with the frame's geometry, so it shares the luma's span.
        list(kLuma, kIntoIsp, kLines, at_.ghostMap, frameSpan);
        listFineLevels(kOutOfIsp, kLines);
        // A tile of 256 x 16 pixels shrinks to 16 samples in one row, which is 32 bytes. One row
        // of tiles therefore advances by a single coarse stride. The line count is 12, the number
        // of planes ahead of the blend.
        list(kCoarseRow, kOutOfIsp, kFirstBlendPlane, baseOf(0), tiling_.coarsePlane.stride, kCoarseRowBytes);
    }

    void listCoarseAnalysis()
    {
        // Component by component, then the weights.
        constexpr Word kPlanes[] = {0, 3, 6, 1, 4, 7, 2, 5, 8, 9, 10, 11};
        for (const Word plane : kPlanes)
            list(kCoarseBase, kIntoIsp, 0, baseOf(plane), baseSpan());
        for (const Word plane : kPlanes)
            list(kCoarseLevels, kOutOfIsp, 0, levelsOf(plane), levelsSpan());
    }

    void listCoarseBlending()
    {
        // Coarse tiles have their own counts, so the start is worked out here. list() would use
        // the frame's tile counts, and its switch must still be off at this point.
        const auto lastTile = [this](Word span) {
            return (tiling_.coarseTileRows - 1) * span + (tiling_.coarseTileColumns - 1) * kTileBytes;
        };
        // Each component of the three frames, with two of the weights.
        constexpr Word kPlanes[] = {0, 3, 6, 9, 10, 1, 4, 7, 9, 10, 2, 5, 8, 9, 10};
        for (const Word plane : kPlanes)
            list(kCoarseLevels, kIntoIsp, 0, levelsOf(plane) + lastTile(levelsSpan()), levelsSpan());
        // Only the base of the blend is written back. Fine blending reads it row by row through
        // the coarseBlend record.
        for (Word plane = kFirstBlendPlane; plane < FusionTiling::kCoarsePlaneCount; ++plane)
            list(kCoarseBase, kOutOfIsp, 0, baseOf(plane) + lastTile(baseSpan()), baseSpan());
    }

    void listFineBlending()
    {
        constexpr Word kLines = 96;
        constexpr Word kQuarterRows = kFusionTileHeight / 4;
        constexpr Word kQuarterBytes = kTileBytes / 4;
        fromLastTile_ = true;

        listFineLevels(kIntoIsp, kLines);
        for (const Word plane : block_.coarseBlend.planes)
            list(kCoarseRow, kIntoIsp, 1, plane, tiling_.coarsePlane.stride, kCoarseRowBytes);

        const Word quarterSpan = block_.quarter.stride * kQuarterRows;
        // A tile shrinks to 64 x 4 pixels in the quarter-size image. Its luma borrows the coarse
        // base channel, and the output's chroma below borrows that of the coarse levels.
        list(kCoarseBase, kOutOfIsp, kQuarterRows, block_.quarter.planes[0], quarterSpan, kQuarterBytes);
        list(kChroma, kOutOfIsp, kQuarterRows / 2, block_.quarter.planes[1], quarterSpan / 2, kQuarterBytes);

        const Word outputSpan = block_.output.stride * kFusionTileHeight;
        list(kLuma, kOutOfIsp, kLines, block_.output.planes[0], outputSpan);
        list(kCoarseLevels, kOutOfIsp, kLines, block_.output.planes[1], outputSpan / 2);
    }

    void listFineLevels(Direction direction, Word lines)
    {
        // Fine images have 24 rows for every 16 of the frame, hence the factor of 3 / 2. Weight
        // samples take two bytes, which doubles both span and tile size.
        const Word span = tiling_.fineImage.stride * kFusionTileHeight * 3 / 2;
        for (const ImageRecord& image : block_.fineImages) {
            list(kFineLuma, direction, lines, image.planes[0], span);
            list(kFineChroma, direction, lines / 2, image.planes[1], span / 2);
        }
        for (const Word plane : at_.weightPlanes)
            list(kWeights, direction, lines, plane, 2 * span, 2 * kTileBytes);
    }

    void list(Channel channel, Direction direction, Word lines, Word address, Word span, Word tileBytes = kTileBytes)
    {
        // For a packed 4000 x 3000 luma plane the span is 64000, so the start moves by 187 * 64000
        // + 15 * 256 = 11971840 bytes.
        if (fromLastTile_)
            address += (tiling_.tileRows - 1) * span + (tiling_.tileColumns - 1) * tileBytes;
        // The lists make 73 entries in all, and the rest of the 100 stay zero. Added transfers
        // must keep within that room.
        block_.transfers[listed_++] = {channel, direction, {}, lines, address, span, tileBytes};
    }

    static ImageRecord unsized(Geometry image, Word address)
    {
        ImageRecord record = imageRecord(image, address);
        record.size = 0;
        return record;
    }

    Word levelsOf(Word plane) const { return at_.coarsePlanes + plane * tiling_.coarsePlane.lumaBytes(); }
    // The plane's height is a multiple of 96 rows, so a third of it is a whole number of rows: 32
    // for each row of coarse tiles.
    Word baseOf(Word plane) const { return levelsOf(plane) + tiling_.coarsePlane.lumaBytes() / 3; }
    Word levelsSpan() const { return tiling_.coarsePlane.stride * kCoarseLevelRows; }
    Word baseSpan() const { return tiling_.coarsePlane.stride * kCoarseBaseRows; }

    /// What one tile of the frame becomes in a coarse plane.
    static constexpr Word kCoarseRowBytes = kFusionTileWidth / kCoarseScale * sizeof(std::uint16_t);

    const FusionTiling& tiling_;
    const FusionAddresses& at_;
    FusionBlock block_{};
    std::size_t listed_ = 0;
    bool fromLastTile_ = false; ///< the transfers being listed start at the frame's last tile
};

} // namespace

// Members are initialised in the order of their declaration, and later ones build on earlier ones.
// The image's own stride is dropped, so frames must have packed rows. For 4000 x 3000 this gives
// 16 x 188 tiles, 2 x 3 coarse tiles, fine images of 4096 x 4512 and coarse planes of 256 x 288
// samples with a stride of 512 bytes.
FusionTiling::FusionTiling(Geometry image)
    : frame(packed(image.width, image.height)), tileColumns(divideUp(image.width, kFusionTileWidth)),
      tileRows(divideUp(image.height, kFusionTileHeight)),
      coarseTileColumns(divideUp(tileColumns * kFusionTileWidth / kCoarseScale, kCoarseTileWidth)),
      coarseTileRows(divideUp(tileRows, kCoarseBaseRows)),
      fineImage(packed(tileColumns * kFusionTileWidth, tileRows * kFusionTileHeight * 3 / 2)),
      weightPlane(packed(2 * fineImage.width, fineImage.height)), coarsePlane{coarseTileColumns * kCoarseTileWidth,
                                                                              coarseTileRows * kCoarseLevelRows,
                                                                              coarseTileColumns * kTileBytes}
{
}

FusionBlock fusionBlock(const FusionTiling& tiling, const FusionAddresses& addresses)
{
    return BlockWriter(tiling, addresses).block();
}

} // namespace qv::hdr
