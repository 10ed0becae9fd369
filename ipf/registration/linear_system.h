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
};

struct LinearSystem {
    int width = 0;           ///< unknowns
    std::vector<float> rows; ///< `width` coefficients for each equation
    std::vector<float> rightSides;

    int height() const { return static_cast<int>(rightSides.size()); }

    void reserve(std::size_t equations)
    {
        rows.reserve(equations * width);
        rightSides.reserve(equations);
    }

    void add(const Equation& equation)
    {
        rows.insert(rows.end(), equation.coefficients.begin(), equation.coefficients.begin() + width);
        rightSides.push_back(equation.rightSide);
    }
};

} // namespace qv::hdr
