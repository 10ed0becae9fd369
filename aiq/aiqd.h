// What the library keeps from one start to the next: a count of starts, and what exposure and focus have learnt.
//
// It travels as a makernote blob. A blob that does not check out is ignored as a whole.
#pragma once

#include "common/byte_reader.h"

#include <qv/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct qv_mkn_buffer;

namespace qv::aiq {

/// The algorithms' records. The values are their names in the blob.
enum class AiqdRecord : std::uint16_t { AfLearning = 2, AfLensTable = 3, AfHeader = 4, AeData = 5, AeHeader = 6 };

class PersistentData {
public:
    explicit PersistentData(const qv_data_ref* incoming = nullptr);

    /// A record of the last start; empty when there was none. Its size is unchecked.
    Bytes incoming(AiqdRecord record) const { return incoming_[static_cast<std::size_t>(record)]; }
    std::uint32_t startCount() const { return startCount_; }

    /// Begins a new outgoing blob, with the count of starts in it. False when there was no memory for one.
    bool beginBlob();
    /// A record that is empty or too large is left out: its algorithm then starts afresh.
    void add(AiqdRecord record, Bytes data);
    /// Valid until the next beginBlob.
    qv_data_ref finishBlob();

private:
    std::uint32_t startCount_ = 0;
    std::array<std::vector<std::uint8_t>, static_cast<std::size_t>(AiqdRecord::AeHeader) + 1> incoming_;
    std::unique_ptr<qv_mkn_buffer, void (*)(qv_mkn_buffer*)> outgoing_;
};

} // namespace qv::aiq
