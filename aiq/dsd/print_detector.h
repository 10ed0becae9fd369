// Finds documents and barcodes in a map of where the frame has edges, made from the focus grid.
//
// A document has lines of text that cross the page evenly, on paper of one brightness.
#pragma once

#include "aiq/dsd/barcode.h"
#include "aiq/dsd/observation.h"

#include <vector>

namespace qv::aiq::dsd {

class PrintDetector {
public:
    explicit PrintDetector(GridSize maxGrid);

    /// A document or a barcode, if the caller looks for it, held still and near the camera; else none.
    qv_aiq_scene detect(const Observation& seen);

private:
    std::vector<std::uint8_t> edges_;
    std::vector<std::uint8_t> mask_;
    BarcodeFinder barcode_;
};

} // namespace qv::aiq::dsd
