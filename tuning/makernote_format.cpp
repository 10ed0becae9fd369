#include "tuning/makernote_format.h"

#include "tuning/container.h"

#include <algorithm>
#include <numeric>

namespace qv::tuning::mkn {
namespace {

using Table = std::array<std::uint8_t, 256>;
using Key = std::array<std::uint8_t, QV_MKN_KEY_SIZE>;

/// 0..255 in an order that `state` fixes.
constexpr Table shuffledBytes(std::uint32_t state)
{
    Table table{};
    std::iota(table.begin(), table.end(), std::uint8_t{0});
    for (std::size_t last = table.size() - 1; last > 0; --last) {
        state = state * 1664525u + 1013904223u;
        std::swap(table[last], table[(state >> 16) % (last + 1)]);
    }
    return table;
}

// The scrambler's settings are part of the format: with others, stored records can no longer be read.
constexpr Table kTagPermutation = shuffledBytes(0x4D4B4E54);
constexpr Table kScrambleTable = shuffledBytes(0x5A617276);
constexpr std::array<std::size_t, 4> kSeedPositions{3, 14, 8, 5};
constexpr int kSeedRotation = 5;

Key keyBytes(const char* key)
{
    return ByteReader(bytesAt(key, QV_MKN_KEY_SIZE)).read<Key>();
}

std::uint8_t tagOf(const Key& key)
{
    std::uint8_t tag = 0;
    for (const std::uint8_t byte : key)
        tag = kTagPermutation[tag ^ byte];
    return tag == 0 ? 1 : tag;
}

std::uint32_t seedOf(Key key)
{
    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < kSeedPositions.size(); ++i) {
        std::uint8_t& byte = key[kSeedPositions[i]];
        byte ^= kScrambleTable[byte];
        seed |= std::uint32_t{tagOf(key)} << (8 * i);
    }
    return seed;
}

/// A last, partial word counts as if zeros followed it.
std::uint32_t wordSum(Bytes bytes)
{
    std::uint32_t sum = libtbd_word_sum(bytes);
    const Bytes rest = bytes.last(bytes.size() % 4);
    for (std::size_t i = 0; i < rest.size(); ++i)
        sum += std::uint32_t{rest[i]} << (8 * i);
    return sum;
}

} // namespace

std::size_t elementSize(qv_mkn_dfid format)
{
    switch (format) {
    case QV_MKN_FMT_S16:
    case QV_MKN_FMT_U16:
    case QV_MKN_FMT_Q8:
    case QV_MKN_FMT_Q8_ALT:
        return 2;
    case QV_MKN_FMT_S32:
    case QV_MKN_FMT_U32:
    case QV_MKN_FMT_F32:
    case QV_MKN_FMT_Q16:
    case QV_MKN_FMT_Q16_ALT:
        return 4;
    case QV_MKN_FMT_S64:
    case QV_MKN_FMT_U64:
    case QV_MKN_FMT_F64:
        return 8;
    default:
        return 1;
    }
}

std::uint32_t byteSum(Bytes bytes)
{
    return std::accumulate(bytes.begin(), bytes.end(), std::uint32_t{0});
}

std::optional<Bytes> recordsOfValidBlob(Bytes blob)
{
    const auto head = ByteReader(blob).read<qv_mkn_blob_head>();
    if (head.size < kBlobHeadSize || head.size > blob.size())
        return std::nullopt;
    const auto isPrintable = [](std::uint8_t byte) { return byte >= ' ' && byte <= '~'; };
    if (!std::ranges::all_of(blob.first(sizeof head.tag), isPrintable))
        return std::nullopt;

    blob = blob.first(head.size);
    const Bytes records = blob.subspan(kBlobHeadSize);
    if (byteSum(records) != head.checksum && wordSum(blob) - head.checksum != head.checksum)
        return std::nullopt;
    return records;
}

std::uint8_t keyTag(const char* key)
{
    return key ? tagOf(keyBytes(key)) : 0;
}

void scramble(std::span<std::uint8_t> data, const char* key)
{
    if (!key)
        return;
    std::uint32_t seed = seedOf(keyBytes(key));
    for (std::uint8_t& byte : data) {
        byte ^= kScrambleTable[seed & 0xFF];
        seed = std::rotr(seed, kSeedRotation);
    }
}

} // namespace qv::tuning::mkn
