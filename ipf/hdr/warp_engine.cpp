// "warp": the ISP brings one outer frame onto the reference, in the frame's own buffer. A frame that cannot be warped
// is replaced by the reference, so that the later stages still get three frames. The engine's output carries nothing:
// it orders those stages after this one.
#include "ipf/hdr/engines.h"
#include "ipf/hdr/isp_records.h"
#include "ipf/hdr/warp_grid.h"

namespace qv::hdr {
namespace {

using namespace ipf;

/// The program takes the frame, then the reference, each with a grid and an output image of its own.
constexpr int kImageCount = 2;

// The grid of one image. Columns and rows count grid points, one more each way than the cells in
// WarpBlock, and the two tables are given by device address.
struct GridRecord {
    Word columns;
    Word rows;
    Word xTable;
    Word yTable;
    Word rowSpan;
    Word reserved1[2];
    WarpBorders borders;
    Word reserved2;
};

struct WarpBlock {
    BlockHeader header;
    Word enabled;
    Word imageCount;
    Word cellCount;
    Word cellColumns;
    Word cellRows;
    Word marginX;
    Word marginY;
    Word log2CellHeight;
    ImageRecord inputs[kImageSlots];
    ImageRecord canvas;
    ImageRecord outputs[kImageSlots];
    GridRecord grids[kImageSlots];
};
// The header and eight words take 44 bytes, so the inputs start at 0x2C. Ten records of 32 bytes
// lead to the canvas at 0x16C, and the canvas with ten outputs leads to the grids at 0x2CC. The
// last 480 bytes leave 48 for each grid, 16 of them for its borders.
QV_PIN_SIZE(WarpBlock, 1196);
QV_PIN_OFFSET(WarpBlock, inputs, 0x2C);
QV_PIN_OFFSET(WarpBlock, canvas, 0x16C);
QV_PIN_OFFSET(WarpBlock, grids, 0x2CC);

class WarpEngine final : public Engine {
public:
    WarpEngine()
        : Engine({QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME, QV_IPF_KIND_TRANSFORM, QV_IPF_KIND_HDR_STATE, QV_IPF_KIND_VALUE,
                  QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE},
                 QV_IPF_PROGRAM_WARP)
    {
    }

private:
    // The reference must directly follow the frame on the device, because blockFor adds the image
    // number to kFrameOnDevice. The transform itself is read from the state; kAligned makes this
    // engine wait for the alignment.
    enum Input { kFrame, kReference, kAligned, kState, kFrameIndex, kFrameOnDevice, kReferenceOnDevice };
    // Each image takes two neighbouring grid tables, x before y: 6 and 7 for the frame, 8 and 9
    // for the reference.
    enum Device { kFirstOutput = 2, kCanvas = 5, kFirstGridTable = 6, kParameters = 12, kDeviceCount };

    Needs declare(const Containers& given) override
    {
        const auto& reference = given.header<qv_frame_descr>(kReference);
        // All sizes come from the reference, and work builds its canvas from the same header. The
        // two must agree, or the grids would not fit the tables declared here.
        const WarpCanvas canvas(geometryOf(reference));
        std::vector buffers(kDeviceCount, declareContainer(QV_IPF_KIND_DEVICE));
        for (int image = 0; image < kImageCount; ++image)
            buffers[kFirstOutput + image].data_size = canvas.frame.bytes();
        buffers[kCanvas].data_size = canvas.padded().bytes();
        for (int table = kFirstGridTable; table < kParameters; ++table)
            buffers[table].data_size = canvas.tableEntries() * sizeof(std::int32_t);
        buffers[kParameters] = declareContainer(QV_IPF_KIND_DEVICE_READ, sizeof(WarpBlock));
        return {{declareContainer(QV_IPF_KIND_FRAME, reference.size)}, buffers};
    }

    qv_status work(const Buffers& buffers) override
    {
        auto& state = buffers.inputs.data<qv_hdr_state>(kState);
        const auto frameIndex = buffers.inputs.data<std::int32_t>(kFrameIndex);
        const WarpCanvas canvas(geometryOf(buffers.inputs.header<qv_frame_descr>(kReference)));

        WarpBlock block = blockFor(canvas, buffers);
        for (int image = 0; image < kImageCount; ++image) {
            // Image 0 is the outer frame and takes the transform at its own index; image 1 is the
            // reference and takes the reference's entry. An index outside the three frames throws.
            const Transform& transform = state.transforms.at(image == 0 ? frameIndex : kReferenceFrame);
            const qv_hdr_warp_grid grid = buildWarpGrid(canvas, transform);
            // An unusable grid for either image counts against the outer frame. The flag in the
            // state outlives this engine: postproc reads it to learn whether both outer frames
            // were lost. The status stays QV_OK, so one lost frame does not fail the capture.
            if (!grid.usable)
                skip_start = state.warpFailed.at(frameIndex) = true;
            block.grids[image] = uploadGrid(canvas, grid, buffers.devices, kFirstGridTable + 2 * image);
        }
        uploadBlock(buffers.devices, kParameters, block);
        return QV_OK;
    }

    // Puts the reference's pixels into the outer frame's buffer, where the later stages look for
    // the warped frame. It acts on the flag that work set, so it has to come after it.
    void finish(const Buffers& buffers) override
    {
        if (skip_start)
            copyDeviceBuffer(buffers.inputs.device(kReferenceOnDevice), buffers.inputs.device(kFrameOnDevice));
    }

    /// Everything but the grids.
    static WarpBlock blockFor(const WarpCanvas& canvas, const Buffers& buffers)
    {
        WarpBlock block{};
        block.header.ownAddress = buffers.devices.deviceAddress(kParameters);
        block.enabled = 1;
        block.imageCount = kImageCount;
        // Grid points enclose one cell fewer in each direction: 5 columns and 4 rows of points
        // make 4 x 3 = 12 cells.
        block.cellColumns = canvas.gridColumns() - 1;
        block.cellRows = canvas.gridRows() - 1;
        block.cellCount = block.cellColumns * block.cellRows;
        block.marginX = canvas.marginX;
        block.marginY = canvas.marginY;
        block.log2CellHeight = kLog2CellHeight;
        block.canvas = imageRecord(canvas.padded(), buffers.devices.deviceAddress(kCanvas));
        for (int image = 0; image < kImageCount; ++image) {
            // An input has the size and the chroma address of packed rows, but an aligned stride.
            ImageRecord& input = block.inputs[image];
            input = imageRecord(packed(canvas.frame.width, canvas.frame.height),
                                buffers.inputs.deviceAddress(kFrameOnDevice + image));
            // Set only after imageRecord has derived the size and the chroma address; passing the
            // aligned stride in would change both.
            input.stride = roundUp(input.width, kRowAlignment);

            ImageRecord& output = block.outputs[image];
            output = imageRecord(canvas.frame, buffers.devices.deviceAddress(kFirstOutput + image));
            // imageRecord leaves the third address 0. The outputs repeat the chroma address there,
            // while the inputs and the canvas keep the 0.
            output.planes[2] = output.planes[1];
        }
        return block;
    }

    // Fills both tables of one image and returns the record that points to them. The y table is
    // taken to be the one right after xTable, and the reserved words stay zero because the
    // initializer does not name them.
    static GridRecord uploadGrid(const WarpCanvas& canvas, const qv_hdr_warp_grid& grid, const Containers& tables,
                                 int xTable)
    {
        const int yTable = xTable + 1;
        tables.upload(xTable, std::as_bytes(std::span(grid.x)));
        tables.upload(yTable, std::as_bytes(std::span(grid.y)));
        return {.columns = canvas.gridColumns(),
                .rows = canvas.gridRows(),
                .xTable = tables.deviceAddress(xTable),
                .yTable = tables.deviceAddress(yTable),
                .rowSpan = grid.rowSpan,
                .borders = grid.borders};
    }
};

} // namespace

EnginePtr makeWarpEngine()
{
    return EnginePtr(new WarpEngine);
}

} // namespace qv::hdr
