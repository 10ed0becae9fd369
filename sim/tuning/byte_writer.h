// Lays out little-endian bytes, field by field: ByteWriter().u16(width).u16(height).bytes().
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace sim {

using ByteVector = std::vector<std::uint8_t>;

/// `value` in fixed point with `fractionBits`, rounded.
inline std::int64_t fixedPoint(double value, int fractionBits)
{
    return std::llround(std::ldexp(value, fractionBits));
}

class ByteWriter {
public:
    /// `origin` is the offset, in whatever will hold these bytes, of the first one.
    explicit ByteWriter(std::size_t origin = 0) : origin_(origin) {}

    /// Each writes the low bits of `value`, so negative numbers come out in two's complement.
    ByteWriter& u8(std::int64_t value) { return put(value, 1); }
    ByteWriter& u16(std::int64_t value) { return put(value, 2); }
    ByteWriter& u32(std::int64_t value) { return put(value, 4); }
    ByteWriter& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }

    ByteWriter& u16s(std::initializer_list<std::int64_t> values) { return putEach(values, 2); }
    ByteWriter& u32s(std::initializer_list<std::int64_t> values) { return putEach(values, 4); }

    ByteWriter& append(std::span<const std::uint8_t> bytes) { return putEach(bytes, 1); }

    /// Without a terminator.
    ByteWriter& text(std::string_view characters) { return putEach(characters, 1); }

    ByteWriter& zeros(std::size_t count)
    {
        bytes_.resize(bytes_.size() + count);
        return *this;
    }

    /// Pads with zeros up to `target`, which must not lie behind.
    ByteWriter& at(std::size_t target)
    {
        if (target < offset())
            throw std::logic_error("fields overlap");
        return zeros(target - offset());
    }

    ByteWriter& align(std::size_t multiple) { return zeros((multiple - offset() % multiple) % multiple); }

    std::size_t offset() const { return origin_ + bytes_.size(); }
    const ByteVector& bytes() const { return bytes_; }

private:
    ByteWriter& put(std::int64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }

    template <typename Values>
    ByteWriter& putEach(const Values& values, int width)
    {
        for (const auto value : values)
            put(value, width);
        return *this;
    }

    std::size_t origin_;
    ByteVector bytes_;
};

} // namespace sim
