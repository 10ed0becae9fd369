// One channel of an NVM shading grid, whose values take one or two bytes as its bit depth says.
#pragma once

#include "common/byte_reader.h"

#include <qv/nvm.h>

namespace qv::tuning {

class NvmGrid {
public:
    NvmGrid(const qv_nvm_content& nvm, const qv_nvm_shading& shading, std::size_t channel)
        : width_(nvm.grid_width), height_(nvm.grid_height), valueSize_(valueSize(shading.bit_depth)),
          bytes_(bytesAt(shading.channels[channel], width_ * height_ * valueSize_))
    {
    }

    static constexpr std::size_t valueSize(std::uint8_t bitDepth) { return bitDepth > 8 ? 2 : 1; }

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }

    std::uint16_t at(std::size_t column, std::size_t row) const
    {
        ByteReader reader(bytes_);
        reader.seek((row * width_ + column) * valueSize_);
        return valueSize_ == 2 ? reader.u16() : reader.u8();
    }

private:
    std::size_t width_;
    std::size_t height_;
    std::size_t valueSize_;
    Bytes bytes_;
};

} // namespace qv::tuning
