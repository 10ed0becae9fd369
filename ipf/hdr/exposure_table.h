// Exposure tables make frames of different exposures comparable: each maps a luma level to the share of the frame
// that is no brighter, so that one point of the scene gets about the same value in all of them.
#pragma once

#include "ipf/hdr/state.h"

namespace qv::hdr {

constexpr int kLevelCount = 256;
using LevelCounts = std::array<std::int32_t, kLevelCount>;

struct qv_hdr_exposure_table {
    LevelCounts histogram;
    LevelCounts mapping; ///< the cumulative distribution, scaled to 0..255
    std::array<std::int32_t, kLevelCount + 1> levelBounds;
    std::int32_t sampleCount;
    std::int32_t sampleBits;
};
static_assert(sizeof(qv_hdr_exposure_table) == 3084);

enum class Sampling { Full, Half };

/// Fills the histogram and the sample count. False when there is no memory for the half-size image.
bool countLevels(const std::uint8_t* luma, Geometry geometry, qv_hdr_exposure_table& table,
                 Sampling sampling = Sampling::Full);

/// Fills the mapping from the histogram.
void accumulateLevels(qv_hdr_exposure_table& table);

/// Cuts as many samples from the ends of both histograms as either has outside `limits`, and piles them onto the
/// outermost level that remains. What is clipped in one frame then looks clipped in the other too. Returns the levels
/// that remain in `frame`.
LevelRange trimTails(LevelCounts& frame, LevelCounts& anchor, LevelRange limits);

/// For each level of `frame`, the level of `anchor` below which as large a share of its samples lies: the mapping
/// that gives `frame` the histogram of `anchor`.
LevelCounts matchedLevels(const LevelCounts& frame, const LevelCounts& anchor);

/// The tables of one capture. The first three are the frames' own tables; frame 2's is trimmed. The pyramids are
/// built from tables of their own, from kFirstPyramidTable on: pyramid p's is made from table p, so the last pyramid's,
/// the reference's matched to frame 2, from kMatchedReferenceTable.
enum ExposureOutput {
    kMatchedReferenceTable = kFrameCount,
    kUntrimmedLastTable,
    kFirstPyramidTable,
    kExposureTableCount = kFirstPyramidTable + kPyramidCount
};
static_assert(kMatchedReferenceTable == kPyramidCount - 1, "the last pyramid is the reference's matched to frame 2");

/// Makes all tables of a capture from the counts of its three frames, as the records ask; the records receive their
/// bands, in the levels of the pyramids.
///
/// Equalising two exposures makes them comparable, and is what ghost detection and post-processing read. For
/// registration it does harm where a frame is mostly dark: a night's reference, nine tenths of it below level 16, is
/// stretched some fourteen times over, and so is its noise, which the steps then follow. The pyramids keep the
/// anchor's own levels instead, and the frame that registers is matched to its histogram.
void matchExposures(std::span<qv_hdr_exposure_table, kExposureTableCount> tables,
                    std::span<qv_hdr_align_params, kFrameCount> records);

/// A table of gains has this for a factor of 1.
constexpr std::uint16_t kUnitGain = 2048;

/// The gain for each level that stretches the fused image's range of brightness onto the reference's.
std::array<std::uint16_t, kLevelCount> gainTable(const qv_hdr_exposure_table& fused,
                                                 const qv_hdr_exposure_table& reference);

} // namespace qv::hdr
