/*
 * Imitates five image programs on the CPU, reading their inputs from raw parameter and table
 * blocks as a device would. runProgram wraps the blocks in a Job and picks the function by program
 * number; the Job decodes records at byte offsets into Planes, checking each address against
 * device memory. The functions then work on those bytes in place, so results reach the host
 * through the shared buffers. A layout that does not hold up throws DeviceViolation, which ends
 * the run. makePyramid computes a pyramid with the same halving on plain host memory.
 */
#include "sim/hdr/programs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sim {
namespace {

// The position is the program's number minus one. nameOf, programNamedIn and the function list in
// runProgram depend on the same order.
constexpr std::string_view kNames[] = {"deghost_isp_prg", "fusion_isp_prg", "multires_isp_prg", "warping_isp_prg",
                                       "postproc_isp_prg"};
constexpr int kFrames = 3;
constexpr int kReference = 1;

void expect(bool condition, const char* what)
{
    if (!condition)
        throw DeviceViolation(std::string("expected ") + what);
}

// A view that owns nothing and checks no index. It is valid as long as the device buffer behind it
// lives.
struct Plane {
    std::uint8_t* first;
    int width; ///< bytes
    int height;
    int stride;

    std::uint8_t* operator[](int row) const { return first + row * stride; }
    bool sameSize(const Plane& other) const { return width == other.width && height == other.height; }

    /// The caller's frames have packed rows, even where a record gives their stride rounded up.
    Plane packed() const { return {first, width, height, width}; }
};

struct Image {
    Plane luma;
    Plane chroma;
};

using Table = std::array<std::uint16_t, 256>;

/// One run of a program: its blocks, decoded by byte offset.
struct Job {
    DeviceMemory& memory;
    std::span<const std::uint32_t> parameters;
    std::span<const std::uint8_t> tables;

    // Does not check the range, so each program calls expectSizes before it reads a word. Offsets
    // are multiples of four.
    std::uint32_t word(int offset) const { return parameters[offset / 4]; }
    int number(int offset) const { return static_cast<int>(word(offset)); }

    void expectSizes(std::size_t parameterBytes, std::size_t tableBytes) const
    {
        expect(parameters.size_bytes() == parameterBytes && tables.size() == tableBytes, "blocks of other sizes");
    }

    Plane rows(std::uint32_t address, int width, int height, int stride) const
    {
        // Words of 2^31 and more turn negative as int, and are refused here before the height is
        // widened for the product.
        expect(width >= 0 && height >= 0 && stride >= width, "rows that fit their stride");
        return {memory.at(address, static_cast<std::uint64_t>(stride) * height).data(), width, height, stride};
    }

    /// A record that starts with width, height and stride, and has an address `addressAt` bytes in.
    Plane plane(int offset, int addressAt = 12) const
    {
        return rows(word(offset + addressAt), number(offset), number(offset + 4), number(offset + 8));
    }

    // The record holds width, height and stride, then the total size at 16, the luma address at 20
    // and the chroma address at 24. Chroma is interleaved, so its rows are as wide as luma's but
    // half as many.
    Image image(int offset, int stride) const
    {
        const int width = number(offset);
        const int height = number(offset + 4);
        expect(width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0, "an image of even size");
        // The result is dropped: the call makes sure that the whole declared size lies in one live
        // buffer.
        memory.at(word(offset + 20), word(offset + 16));
        return {rows(word(offset + 20), width, height, stride), rows(word(offset + 24), width, height / 2, stride)};
    }
    Image image(int offset) const { return image(offset, number(offset + 8)); }
    Image packedImage(int offset) const { return image(offset, number(offset)); }

    /// Each group of eight entries comes sixteen times.
    Table table(int index) const
    {
        constexpr int kGroupBytes = 16;
        Table values;
        // A table takes 256 entries * 2 bytes * 16 copies = 8192 bytes. Entries 8 to 15 begin at
        // byte 256, after the sixteen copies of the first group.
        const std::uint8_t* next = tables.data() + index * 8192;
        for (std::size_t level = 0; level < values.size(); level += 8) {
            // Copied rather than cast, because the bytes carry no promise of alignment for 16-bit
            // values.
            std::memcpy(&values[level], next, kGroupBytes);
            for (int copy = 0; copy < 16; ++copy, next += kGroupBytes)
                expect(std::memcmp(&values[level], next, kGroupBytes) == 0, "a replicated table");
        }
        return values;
    }
};

void copyPlane(const Plane& from, const Plane& to)
{
    // memmove allows source and target rows to overlap.
    for (int y = 0; y < to.height; ++y)
        std::memmove(to[y], from[y], to.width);
}

// Each target pixel is the rounded mean of four: 1, 2, 2, 2 gives (7 + 2) / 4 = 2. An odd last row
// or column of the source is left out, as the target's size sets the loops.
void halve(const Plane from, const Plane to)
{
    for (int y = 0; y < to.height; ++y) {
        const std::uint8_t* upper = from[2 * y];
        const std::uint8_t* lower = from[2 * y + 1];
        for (int x = 0; x < to.width; ++x)
            to[y][x] = (upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + 2) / 4;
    }
}

/// In bytes. Level 2 lies beside level 1; every other one below the last.
int distanceToNextLevel(const Plane& level, int index)
{
    // For a picture 100 wide, level 1 is 50 wide and level 2 starts 64 bytes to its right. Level 3
    // then lies below level 2, not below level 1.
    return index == 1 ? (level.width + 31) / 32 * 32 : level.stride * level.height;
}

/// Writes each level where its record says, with the record's stride, as firmware would.
void buildPyramid(const Job& job)
{
    job.expectSizes(1232, 32768);
    const int levelCount = job.number(0x10);
    expect(levelCount <= 6 && job.word(0x18) == 1, "at most six levels, through table 0");
    // The record's stride is checked against the buffer first and then replaced by the width.
    const Plane source = job.plane(0x70).packed();
    const Table table = job.table(0);

    Plane finer{};
    for (int index = 0; index < levelCount; ++index) {
        const Plane level = job.plane(0x110 + 16 * index);
        // Sizes round down: level 2 of 642 x 480 must be 160 x 120. This also keeps halve within
        // the finer level.
        expect(level.width == source.width >> index && level.height == source.height >> index, "halving levels");
        if (index > 0)
            halve(finer, level);
        // The condition on the index lets this loop run for level 0 alone; the other levels have
        // inherited the tones from it. A table entry is stored as a byte, so its high bits would
        // be lost.
        for (int y = 0; index == 0 && y < level.height; ++y)
            std::transform(source[y], source[y] + source.width, level[y], [&](int luma) { return table[luma]; });
        finer = level;
    }
}

/// One coordinate of a warp grid: a place every 64 x 32 pixels, in 1/1024 pixel of the canvas.
class GridTable {
public:
    // An entry is a 32-bit integer and a row takes 512 bytes, which leaves room for 128 columns.
    // The margin, in pixels, is subtracted from each place to get from the canvas to the frame.
    GridTable(const Job& job, int record, int tableAt, int margin)
        : table_(job.rows(job.word(record + tableAt), 4 * job.number(record), job.number(record + 4), 512)),
          origin_(margin * std::int64_t{1024})
    {
    }

    bool covers(const Plane& luma) const
    {
        // Interpolation needs an entry at both ends of a cell, so n columns cover n - 1 cells: a
        // frame of 640 x 480 needs 11 columns and 16 rows.
        return (table_.width / 4 - 1) * 64 >= luma.width && (table_.height - 1) * 32 >= luma.height;
    }

    /// The places of every `step`-th pixel of row y, in 1/256 of a sample that is `step` pixels wide, within the frame.
    void interpolate(int y, int step, int samples, std::span<int> places) const
    {
        const int perCell = 64 / step;
        // Places stop exactly on the last sample, where the share of the next one is 0 and
        // resample reads no neighbour.
        const int last = (samples - 1) * 256;
        for (int start = 0; start < std::ssize(places); start += perCell) {
            // From 1/1024 pixel to 1/256 sample: a place of 10240, pixel 10, becomes 2560 for
            // luma, and 1280 for chroma, which is sample 5.
            const int left = between(start / perCell, y) / (4 * step);
            const int right = between(start / perCell + 1, y) / (4 * step);
            const int count = std::min(perCell, static_cast<int>(places.size()) - start);
            for (int i = 0; i < count; ++i)
                places[start + i] = std::clamp(left + (right - left) * i * step / 64, 0, last);
        }
    }

private:
    int between(int column, int y) const
    {
        std::int32_t upper;
        std::int32_t lower;
        std::memcpy(&upper, table_[y / 32] + 4 * column, 4);
        std::memcpy(&lower, table_[y / 32 + 1] + 4 * column, 4);
        // In 64 bits, since the difference of two arbitrary 32-bit entries may not fit in 32.
        const std::int64_t place = upper + (std::int64_t{lower} - upper) * (y % 32) / 32 - origin_;
        // The limit also protects interpolate: a difference there stays below 2^24, and times at
        // most 63 it still fits an int.
        expect(std::abs(place) < 1 << 25, "a grid near the canvas");
        return static_cast<int>(place);
    }

    Plane table_;
    std::int64_t origin_;
};

/// `Step` is 1 for luma, and 2 for chroma: half as many samples each way, of two bytes each.
template <int Step>
void resample(const Plane from, const Plane to, const GridTable& gridX, const GridTable& gridY)
{
    const int columns = from.width / Step;
    std::vector<int> placesX(columns);
    std::vector<int> placesY(columns);
    for (int y = 0; y < to.height; ++y) {
        gridX.interpolate(y * Step, Step, columns, placesX);
        // The plane's own height is the number of samples, because a chroma plane already has half
        // the rows.
        gridY.interpolate(y * Step, Step, from.height, placesY);
        for (int x = 0; x < columns; ++x) {
            const int shareX = placesX[x] & 255;
            const int shareY = placesY[x] & 255;
            // With a share of 0 the neighbour is the sample itself, so the last column is not read
            // past; `lower` does the same for the last row.
            const int right = shareX ? Step : 0;
            const std::uint8_t* upper = from[placesY[x] >> 8] + (placesX[x] >> 8) * Step;
            const std::uint8_t* lower = shareY ? upper + from.stride : upper;
            for (int byte = 0; byte < Step; ++byte) {
                const int top = upper[byte] * (256 - shareX) + upper[byte + right] * shareX;
                const int bottom = lower[byte] * (256 - shareX) + lower[byte + right] * shareX;
                // The weights add up to 65536, and half of that rounds. Midway between 100 and 200
                // in one row, top is 38400, and the result is 150.
                to[y][x * Step + byte] = (top * (256 - shareY) + bottom * shareY + 32768) >> 16;
            }
        }
    }
}

/// Warps input 0 through grid 0, and writes it back over itself.
void warp(const Job& job)
{
    constexpr int kGrid0 = 0x2CC;
    constexpr int kGrid1 = 0x2FC;

    job.expectSizes(1196, 0);
    const Image frame = job.packedImage(0x2C);
    const Image warped = job.image(0x18C);
    expect(warped.luma.sameSize(frame.luma) && job.packedImage(0x4C).luma.sameSize(frame.luma), "images of one size");
    // Decoded for the checks alone, as is the second grid below: a bad record fails even though no
    // pixel of it is used.
    job.image(0x16C);
    job.image(0x1AC);
    for (const int grid : {kGrid0, kGrid1}) {
        expect(job.word(grid) <= 128 && job.word(grid + 16) >= 32 && job.word(grid + 16) <= 48, "a usable grid");
        expect(GridTable(job, grid, 8, 0).covers(frame.luma) && GridTable(job, grid, 12, 0).covers(frame.luma),
               "a grid that covers the frame");
    }

    const GridTable gridX(job, kGrid0, 8, job.number(0x20));
    const GridTable gridY(job, kGrid0, 12, job.number(0x24));
    // Goes to a second image first, since a pixel may come from anywhere in the frame, and writing
    // in place would destroy samples still to be read.
    resample<1>(frame.luma, warped.luma, gridX, gridY);
    resample<2>(frame.chroma, warped.chroma, gridX, gridY);
    copyPlane(warped.luma, frame.luma);
    copyPlane(warped.chroma, frame.chroma);
}

/// Marks the pixels where a well-exposed outer frame ranks far from where the reference does.
void findGhosts(const Job& job)
{
    constexpr int kGhostDistance = 64;
    constexpr int kNoiseLevels = 4; // in a flat picture, these span most of the ranks

    // Three tables of 8192 bytes, one for each frame.
    job.expectSizes(188, 24576);
    const Plane map = job.plane(0xA8);
    job.memory.at(job.word(0xB8), 4);
    job.memory.at(job.word(0x94), std::uint64_t{job.word(0x90)} * job.word(0x8C));
    job.memory.at(job.word(0xA4), std::uint64_t{job.word(0xA0)} * job.word(0x9C));

    const Plane reference = job.plane(0x68);
    const Table referenceRanks = job.table(kReference);
    for (int y = 0; y < map.height; ++y)
        std::memset(map[y], 0, map.width);
    for (const int outer : {0, 2}) {
        const Plane frame = job.plane(0x58 + 16 * outer);
        expect(frame.sameSize(map) && reference.sameSize(map), "frames of the map's size");
        const Table ranks = job.table(outer);
        // The narrower of the two frames' limits. Where both ranks fall beyond the same limit they
        // become equal, so clipped tones do not count as movement.
        const int dark = std::max(job.number(0x40 + 4 * outer), job.number(0x44));
        const int bright = std::min(job.number(0x4C + 4 * outer), job.number(0x50));
        const auto rank = [&](const Table& table, int level) {
            // Not std::clamp for the ranks, which is undefined when dark exceeds bright; in that
            // case this gives bright for every level.
            return std::min(std::max<int>(table[std::clamp(level, 0, 255)], dark), bright);
        };
        for (int y = 0; y < map.height; ++y) {
            for (int x = 0; x < map.width; ++x) {
                const int own = frame[y][x];
                const int wanted = reference[y][x];
                // Each rank is taken a few levels towards the other before they are compared. If
                // ranks equalled levels, 180 against 100 would give 176 - 104 = 72 and mark a
                // ghost, while 170 would give 62 and not.
                const int above = rank(ranks, own - kNoiseLevels) - rank(referenceRanks, wanted + kNoiseLevels);
                const int below = rank(referenceRanks, wanted - kNoiseLevels) - rank(ranks, own + kNoiseLevels);
                // Combined with OR, so one outer frame is enough to mark a pixel. That is why the
                // map is cleared first.
                map[y][x] |= std::max(above, below) > kGhostDistance ? 255 : 0;
            }
        }
    }
}

/// The buffers that only the firmware would use.
void checkFusionWorkspace(const Job& job)
{
    // The decoded planes are dropped; what counts is that a bad size or address throws.
    for (const int record : {0x140, 0x160, 0x180})
        job.image(record);
    for (const int record : {0x1A0, 0x1B0, 0x220, 0x230, 0x240, 0x2B0, 0x2C0, 0x2D0})
        job.plane(record);
    for (const int record : {0x1C0, 0x1E0, 0x200, 0x250, 0x270, 0x290, 0x2E0}) {
        for (const int addressAt : {20, 24, 28})
            job.plane(record, addressAt);
    }
    // Each transfer record has 36 bytes with an address at 20. One byte is enough to show that the
    // address is in a live buffer.
    for (int transfer = 0; transfer < 73; ++transfer)
        job.memory.at(job.word(0x340 + 36 * transfer + 20), 1);
}

/// Each pixel is the frames' mean, weighted by how far each is from black and white. Ghosts take the reference.
void blend(const std::array<Image, kFrames>& frames, const Plane ghosts, const Image output)
{
    // Without it, all light tones would come out as one grey. Colour needs none: a burnt-out frame has lost it.
    constexpr int kLeastLumaWeight = 40;
    for (int y = 0; y < output.luma.height; ++y) {
        for (int x = 0; x < output.luma.width; ++x) {
            int lumaWeights = 0;
            int weights = 0;
            int luma = 0;
            int chroma = 0;
            for (int index = 0; index < kFrames; ++index) {
                const int level = frames[index].luma[y][x];
                // On a ghost the reference weighs 1 and the others 0. Elsewhere weights run from 1
                // at black or white to 128 in the middle, so neither sum can be 0.
                const int weight = ghosts[y][x] ? index == kReference : 1 + std::min(level, 255 - level);
                const int lumaWeight = ghosts[y][x] ? weight : weight + kLeastLumaWeight;
                lumaWeights += lumaWeight;
                weights += weight;
                luma += lumaWeight * level;
                chroma += weight * frames[index].chroma[y / 2][x];
            }
            // Levels 20, 128 and 250 get luma weights 61, 168 and 46. Their sum is 34224 over 275,
            // which rounds down to 124 after half the weights are added.
            output.luma[y][x] = (luma + lumaWeights / 2) / lumaWeights;
            // Chroma has a row for every two of luma, so the sums of the even row are used and
            // those of the odd row dropped.
            if (y % 2 == 0)
                output.chroma[y / 2][x] = (chroma + weights / 2) / weights;
        }
    }
}

/// Takes every fourth sample of `sampleBytes`. The host counts the padding into its histogram, so the whole picture
/// is repeated there: a repeated edge would let a few pixels decide the gains.
void quarter(const Plane from, const Plane to, int sampleBytes)
{
    for (int y = 0; y < to.height; ++y) {
        // The remainder wraps round to the first row: with 480 source rows, target row 120 reads
        // row 0 again. In chroma, x moves by 2 and the source by 8 bytes, which keeps Cb and Cr
        // paired.
        const std::uint8_t* row = from[4 * y % from.height];
        for (int x = 0; x < to.width; x += sampleBytes)
            std::copy_n(row + 4 * x % from.width, sampleBytes, to[y] + x);
    }
}

void fuse(const Job& job)
{
    job.expectSizes(4432, 0);
    checkFusionWorkspace(job);
    const std::array frames = {job.image(0xD0), job.image(0xF0), job.image(0x110)};
    const Plane ghosts = job.plane(0x130);
    const Image small = job.image(0x300);
    const Image output = job.image(0x320);
    // The small image is left out of this check, because quarter fills a target of whatever size
    // by repeating.
    for (const Image& frame : frames)
        expect(frame.luma.sameSize(output.luma) && ghosts.sameSize(output.luma), "images of one size");
    blend(frames, ghosts, output);
    quarter(output.luma, small.luma, 1);
    quarter(output.chroma, small.chroma, 2);
}

/// Applies the gain table to the output's luma.
void postProcess(const Job& job)
{
    job.expectSizes(164, 18432);
    job.image(0x64);
    job.image(0x84);
    const Plane luma = job.image(0x44).luma;
    const Table gains = job.table(1);
    // Gains are in 1/2048. With a gain of 3072, level 100 becomes 308224 / 2048 = 150, and level
    // 200 would become 300 and is held at 255.
    const auto gained = [&gains](int level) { return std::min((level * gains[level] + 1024) / 2048, 255); };
    for (int y = 0; y < luma.height; ++y)
        std::transform(luma[y], luma[y] + luma.width, luma[y], gained);
}

} // namespace

std::string_view nameOf(HdrProgram program)
{
    // Expects a number from 1 to 5; nothing is checked here.
    return kNames[static_cast<int>(program) - 1];
}

std::optional<HdrProgram> programNamedIn(std::span<const std::uint8_t> firmware)
{
    // The explicit length lets the search go on past zero bytes in the image. If several names
    // occur, the first in kNames wins.
    const std::string_view text(reinterpret_cast<const char*>(firmware.data()), firmware.size());
    for (std::size_t index = 0; index < std::size(kNames); ++index) {
        if (text.find(kNames[index]) != std::string_view::npos)
            return static_cast<HdrProgram>(index + 1);
    }
    return std::nullopt;
}

void runProgram(HdrProgram program, DeviceMemory& memory, std::span<const std::uint32_t> parameters,
                std::span<const std::uint8_t> tables)
{
    // Ordered by program number, like kNames. Violations thrown inside a program pass through to
    // the caller.
    constexpr std::array kPrograms = {findGhosts, fuse, buildPyramid, warp, postProcess};
    kPrograms[static_cast<int>(program) - 1]({memory, parameters, tables});
}

std::vector<std::uint8_t> makePyramid(std::span<const std::uint8_t> luma, int width, int height,
                                      const std::array<std::int32_t, 256>& tones, int levelCount)
{
    const int stride = (width + 31) / 32 * 32;
    // Half as many rows again are enough: level 1 takes height / 2, and the levels beside it take
    // height / 4 + height / 8 and so on, which stays below that. Bytes between the levels remain
    // 0.
    std::vector<std::uint8_t> pyramid(static_cast<std::size_t>(stride) * height * 3 / 2);
    Plane level = {pyramid.data(), width, height, stride};
    for (int y = 0; y < height; ++y)
        std::ranges::transform(luma.subspan(y * width, width), level[y], [&](int value) { return tones[value]; });
    // One step fewer than there are levels, as level 0 is already written. Every level keeps the
    // stride of the first.
    for (int index = 0; index + 1 < levelCount; ++index) {
        const Plane coarser = {level.first + distanceToNextLevel(level, index), level.width / 2, level.height / 2,
                               stride};
        halve(level, coarser);
        level = coarser;
    }
    return pyramid;
}

} // namespace sim
