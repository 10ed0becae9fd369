// The one place where bytes from a file, a sensor or the driver are checked against their bounds.
//
// A read past the end yields zeros and marks the reader as failed, for good. A parser therefore reads a whole record
// as plain field assignments and asks ok() once. Sizes and offsets are 64 bits wide, so that a product of two 32-bit
// counts cannot wrap before it is checked. Data may be unaligned and is little-endian, like every supported host.
#pragma once

#include <qv/types.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace qv {

static_assert(std::endian::native == std::endian::little);

using Bytes = std::span<const std::uint8_t>;

/// Empty for a null pointer, whatever the size.
inline Bytes bytesAt(const void* data, std::size_t size)
{
    return data ? Bytes(static_cast<const std::uint8_t*>(data), size) : Bytes();
}

/// Empty for a null reference.
inline Bytes bytesOf(const qv_data_ref* ref)
{
    return ref ? bytesAt(ref->data, ref->size) : Bytes();
}

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(Bytes data) : data_(data) {}

    bool ok() const { return !failed_; }
    std::size_t size() const { return data_.size(); }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return size() - position_; }

    /// Fails the reader unless `condition` holds, and returns ok(). For the parser's own rules.
    bool require(bool condition)
    {
        if (!condition) {
            failed_ = true;
            position_ = size();
        }
        return ok();
    }

    /// Fails the reader unless `count` items of `itemSize` bytes remain. Ask before looping over a count from the data.
    bool requireItems(std::uint64_t count, std::uint64_t itemSize)
    {
        return require(itemSize == 0 || count <= remaining() / itemSize);
    }

    ByteReader& seek(std::uint64_t offset)
    {
        if (require(offset <= size()))
            position_ = static_cast<std::size_t>(offset);
        return *this;
    }

    ByteReader& skip(std::uint64_t count)
    {
        bytes(count);
        return *this;
    }

    /// The next `count` bytes; empty on failure.
    Bytes bytes(std::uint64_t count)
    {
        if (!require(count <= remaining()))
            return {};
        const Bytes taken = data_.subspan(position_, static_cast<std::size_t>(count));
        position_ += taken.size();
        return taken;
    }

    /// A reader over the next `count` bytes. It starts failed when they are not there; later failures stay its own.
    ByteReader slice(std::uint64_t count)
    {
        ByteReader part(bytes(count));
        part.failed_ = failed_;
        return part;
    }

    /// A number, a std::array of numbers or a struct with a pinned layout.
    template <typename T>
    T read()
    {
        T value{};
        readInto(std::span<T>(&value, 1));
        return value;
    }

    /// Fills `items`; leaves them as they are on failure.
    template <typename T, std::size_t Extent>
    void readInto(std::span<T, Extent> items)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const Bytes source = bytes(items.size_bytes());
        if (!source.empty())
            std::memcpy(static_cast<void*>(items.data()), source.data(), source.size());
    }

    /// Empty on failure: nothing is allocated for a count that the data cannot back.
    template <typename T>
    std::vector<T> readVector(std::uint64_t count)
    {
        if (!requireItems(count, sizeof(T)))
            return {};
        std::vector<T> items(static_cast<std::size_t>(count));
        readInto(std::span<T>(items));
        return items;
    }

    std::uint8_t u8() { return read<std::uint8_t>(); }
    std::uint16_t u16() { return read<std::uint16_t>(); }
    std::uint32_t u32() { return read<std::uint32_t>(); }
    std::uint64_t u64() { return read<std::uint64_t>(); }
    std::int8_t i8() { return read<std::int8_t>(); }
    std::int16_t i16() { return read<std::int16_t>(); }
    std::int32_t i32() { return read<std::int32_t>(); }
    float f32() { return read<float>(); }

private:
    Bytes data_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

} // namespace qv
