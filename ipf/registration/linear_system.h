// The equations of one registration step: many rows, few unknowns.
#pragma once

#include <array>
#include <vector>

namespace qv::hdr {

/// One value for each unknown, then zeros.
using Parameters = std::array<float, 8>;

struct Equation {
    Parameters coefficients;
    float rightSide;
    float mismatch; ///< how far apart the two frames are at the point, in 1/128 luma level
};

struct LinearSystem {
    int width = 0;           ///< unknowns
    std::vector<float> rows; ///< `width` coefficients for each equation
    std::vector<float> rightSides;
    std::vector<float> mismatches;

    int height() const { return static_cast<int>(rightSides.size()); }

    void reserve(std::size_t equations)
    {
        rows.reserve(equations * width);
        rightSides.reserve(equations);
        mismatches.reserve(equations);
    }

    void add(const Equation& equation)
    {
        rows.insert(rows.end(), equation.coefficients.begin(), equation.coefficients.begin() + width);
        rightSides.push_back(equation.rightSide);
        mismatches.push_back(equation.mismatch);
    }
};

} // namespace qv::hdr
