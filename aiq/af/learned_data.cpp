/*
 * Turns the move record, and the ends record together with the lens table, into bytes for storage
 * and back. One describe function per record is run with a Writer to encode and with a Reader to
 * decode, so the order of its calls is the stored format itself. Decoding fills a copy and checks
 * its length and values before it replaces the caller's record; a record that fails leaves the
 * caller's data as it was. Array lengths are not stored: they come from the record the caller
 * passes in.
 */
#include "aiq/af/learned_data.h"

#include "common/numeric.h"

#include <cmath>
#include <iterator>

namespace qv::aiq::af {
namespace {

constexpr std::size_t kAlignment = 8;
constexpr std::size_t kMoveRecordReservedBytes = 28;
constexpr std::size_t kEndsRecordReservedBytes = 72;
constexpr int kLeastListCapacity = 5;

// Bytes up to the next multiple of 8: a size of 20 gives 4. The outer remainder turns the 8 that a
// size of 24 would give into 0.
std::size_t paddingAfter(std::size_t size)
{
    return (kAlignment - size % kAlignment) % kAlignment;
}

// ---- Each layout is described once, to a Writer or a Reader

class Writer {
public:
    // Numbers are packed in argument order without gaps, as the raw bytes of their own types, so
    // changing the type of a field changes the format.
    template <typename... Numbers>
    void fields(const Numbers&... numbers)
    {
        (append(&numbers, sizeof numbers), ...);
    }

    template <typename T>
    void array(const std::vector<T>& items)
    {
        append(items.data(), items.size() * sizeof(T));
    }

    // The added bytes are zeros.
    void reserved(std::size_t size) { bytes.resize(bytes.size() + size); }
    void align() { reserved(paddingAfter(bytes.size())); }

    std::vector<std::uint8_t> bytes;

private:
    void append(const void* data, std::size_t size)
    {
        std::ranges::copy(bytesAt(data, size), std::back_inserter(bytes));
    }
};

class Reader {
public:
    explicit Reader(Bytes record) : reader_(record) {}

    template <typename... Numbers>
    void fields(Numbers&... numbers)
    {
        ((numbers = reader_.read<Numbers>()), ...);
    }

    // Reads as many items as the vector already holds, so it must have its full size beforehand.
    template <typename T>
    void array(std::vector<T>& items)
    {
        reader_.readInto(std::span(items));
    }

    void reserved(std::size_t size) { reader_.skip(size); }
    // Measured from the start of the record, as the Writer does; otherwise the two would skip
    // different amounts.
    void align() { reserved(paddingAfter(reader_.position())); }
    // Bytes left over count as a failure just as a short record does, since the arrays then had
    // another length than the one assumed here.
    bool readExactlyAll() const { return reader_.ok() && reader_.remaining() == 0; }

private:
    ByteReader reader_;
};

template <typename Archive, typename Moves>
void describeMoves(Archive& archive, Moves& moves)
{
    // An array can end off a multiple of 8, so each is padded on its own before the next begins.
    const auto alignedArray = [&](auto& items) {
        archive.array(items);
        archive.align();
    };
    archive.reserved(kMoveRecordReservedBytes);
    archive.fields(moves.focusTotal, moves.lowestFocus, moves.highestFocus, moves.weightSum, moves.weightedPositionSum,
                   moves.infinityEstimate, moves.sideBoundary);
    alignedArray(moves.changes);
    alignedArray(moves.counts);
    alignedArray(moves.averages);
    alignedArray(moves.sums);
    alignedArray(moves.focusCounts);
    archive.fields(moves.infinitySide.quiet, moves.infinitySide.lively, moves.macroSide.quiet, moves.macroSide.lively);
}

/// The lens table as it is stored.
struct StoredLensTable {
    // LensTable::positions() must not name more than ten entries, because encode() and
    // usableTable() step through this array without a bounds check.
    std::array<std::int32_t, 10> positions{};
    std::int32_t inverted = 0;
};

template <typename Archive, typename Ends, typename Table>
void describeEnds(Archive& archive, Ends& ends, Table& table)
{
    using End = EndList ClassEnds::*;
    // The quiet value comes first, then the lively one, with one padding after the pair.
    const auto ofBothClasses = [&](End end, auto field) {
        archive.fields(ends.quiet.*end.*field, ends.lively.*end.*field);
        archive.align();
    };
    const std::array<End, 2> lowThenHigh{&ClassEnds::low, &ClassEnds::high};

    archive.fields(table.positions, table.inverted);
    archive.reserved(kEndsRecordReservedBytes);
    // On decoding, this overwrites the capacity but resizes no list; isSound() compares the two
    // afterwards.
    archive.fields(ends.lowRankedCount, ends.highRankedCount, ends.capacity);
    archive.align();
    for (const End end : lowThenHigh) {
        ofBothClasses(end, &EndList::rankedMean);
        ofBothClasses(end, &EndList::rankedPosition);
    }
    for (const End end : lowThenHigh) {
        archive.array((ends.quiet.*end).entries);
        archive.array((ends.lively.*end).entries);
        archive.align();
        ofBothClasses(end, &EndList::bound);
        ofBothClasses(end, &EndList::boundIndex);
        ofBothClasses(end, &EndList::count);
        ofBothClasses(end, &EndList::mean);
        ofBothClasses(end, &EndList::outermost);
    }
    for (const End end : lowThenHigh)
        ofBothClasses(end, &EndList::total);
}

// ---- Soundness: a record from storage indexes the arrays with its counts, indices and positions, so one that is
// damaged, or was written for another actuator, is not taken in, and the block starts fresh.

bool isSound(const MoveRecord& moves)
{
    // Stored bytes can form any float, so NaN, infinity and negative sums are refused.
    const auto isWeight = [](float sum) { return std::isfinite(sum) && sum >= 0; };
    return std::max({moves.lowestFocus, moves.highestFocus, moves.infinityEstimate}) <= moves.positions() &&
           isWeight(moves.weightSum) && isWeight(moves.weightedPositionSum);
}

bool isSound(const EndList& list, bool high, Position positionCount)
{
    const auto isPosition = [&](std::int64_t value) { return value < positionCount; };
    const auto isPositionOr = [&](std::int64_t value, std::int64_t unknown) {
        return isPosition(value) || value == unknown;
    };
    // The count is tested first because the scan runs up to it. Entries past the count are not
    // looked at.
    if (list.count > list.entries.size() || list.boundIndex >= list.entries.size() ||
        !std::all_of(list.entries.begin(), list.entries.begin() + list.count, isPosition) ||
        !isPosition(list.rankedPosition))
        return false;
    // The outermost position of a low list is its lowest, that of a high list its highest, so
    // bound and outermost swap roles.
    const std::uint16_t lowest = high ? list.bound : list.outermost;
    const std::uint16_t highest = high ? list.outermost : list.bound;
    // The markers for unknown values differ by side, as the EndsRecord constructor sets them.
    // Without these exceptions, lists that have learned nothing yet would be refused.
    return (isPositionOr(lowest, kUnknownPosition) || lowest == kLowestOfNone) && isPosition(highest) &&
           isPositionOr(list.mean, high ? 0 : kUnknownMean) &&
           isPositionOr(list.rankedMean, high ? kUnknownPosition : 0);
}

bool isSound(const EndsRecord& ends, Position positionCount)
{
    const auto classIsSound = [&](const ClassEnds& lists) {
        // The lists keep the size they had before decoding, so a record written with another
        // capacity is refused here.
        return lists.low.entries.size() == ends.capacity && isSound(lists.low, false, positionCount) &&
               isSound(lists.high, true, positionCount);
    };
    return classIsSound(ends.quiet) && classIsSound(ends.lively);
}

std::optional<LensTable> usableTable(const StoredLensTable& stored, Position highest)
{
    LensTable lens{.inverted = stored.inverted != 0};
    const std::int32_t* position = stored.positions.data();
    for (const auto entry : LensTable::positions()) {
        if (*position < 0 || *position > highest)
            return std::nullopt;
        lens.*entry = *position++;
    }
    // A macro end equal to the lowest position would leave no travel between the two.
    return lens.macroEnd >= 1 && lens.macroEnd != lens.lowest ? std::optional(lens) : std::nullopt;
}

} // namespace

// Each of the five arrays has one entry per position. Four take their length from changes, which
// must therefore stay declared ahead of them.
MoveRecord::MoveRecord(Position positionCount, const Optics& optics, const LensTable& lens)
    : changes(static_cast<std::size_t>(positionCount)), counts(changes.size()), averages(changes.size()),
      sums(changes.size()), sideBoundary(saturate<std::uint16_t>(lens.infinity + optics.infinityTolerance)),
      focusCounts(changes.size()), lowestFocus(saturate<std::uint16_t>(optics.highestPosition))
{
}

// One entry per 100 positions, but at least 5: 1024 positions give 10 and 300 give 5.
EndsRecord::EndsRecord(Position positionCount)
    : capacity(saturate<std::uint16_t>(std::max(kLeastListCapacity, positionCount / 100)))
{
    const std::vector<std::uint16_t> room(capacity);
    quiet = lively = {.low = {.entries = room, .outermost = kUnknownPosition, .mean = kUnknownMean},
                      .high = {.entries = room, .bound = kUnknownPosition, .rankedMean = kUnknownPosition}};
}

std::vector<std::uint8_t> encode(const MoveRecord& moves)
{
    Writer writer;
    describeMoves(writer, moves);
    // bytes is a member of writer, so a plain return would copy it.
    return std::move(writer.bytes);
}

std::vector<std::uint8_t> encode(const EndsRecord& ends, const LensTable& lens)
{
    StoredLensTable table{.inverted = lens.inverted};
    std::ranges::transform(LensTable::positions(), table.positions.begin(), [&](auto entry) { return lens.*entry; });
    Writer writer;
    describeEnds(writer, ends, table);
    return std::move(writer.bytes);
}

void decode(Bytes record, MoveRecord& moves)
{
    // The copy gives the Reader arrays of the right length and keeps a half-read record out of
    // moves.
    MoveRecord incoming = moves;
    Reader reader(record);
    describeMoves(reader, incoming);
    if (reader.readExactlyAll() && isSound(incoming))
        moves = std::move(incoming);
}

void decode(Bytes record, Position positionCount, EndsRecord& ends, LensTable& lens)
{
    EndsRecord incoming = ends;
    StoredLensTable table;
    Reader reader(record);
    describeEnds(reader, incoming, table);
    if (!reader.readExactlyAll() || !isSound(incoming, positionCount))
        return;
    // The ends are taken even if the table then proves unusable, in which case lens keeps its
    // present values.
    ends = std::move(incoming);
    // The present table may reach past the position count, and the limit follows it: 1024
    // positions, at85mm 900 and macroEnd 1100 allow stored positions up to 1100.
    lens = usableTable(table, std::max({positionCount, lens.at85mm, lens.macroEnd})).value_or(lens);
}

} // namespace qv::aiq::af
