// People do not want every light neutralised: lamplight should stay a little warm. The tuning gives, by colour
// temperature, the tint that a grey may keep, and by scene brightness how much of the white balance is applied.
#pragma once

#include "aiq/awb/awb_tuning.h"
#include "aiq/awb/plane.h"

namespace qv::aiq::awb {

/// The white point to balance for in place of `white`. `table` ascends in temperature and is not empty; `inverse` takes
/// picture colours back to the sensor's.
Point preferredWhite(std::span<const Record::Preference> table, const Point& white, std::uint32_t cct,
                     std::int32_t brightness, const Matrix3& inverse);

} // namespace qv::aiq::awb
