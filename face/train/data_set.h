// The photographs, split for good into those that train and those that only ever measure.
#pragma once

#include "face/train/portrait.h"
#include "face/train/work.h"

#include <string>

namespace qv::face::train {

enum class Split { Training, HeldOut };

class DataSet {
public:
    /// Throws std::runtime_error when something in `folder` cannot be read.
    DataSet(const std::string& folder, Split split);

    const std::vector<Portrait>& portraits() const { return portraits_; }
    const std::vector<sim::Picture>& backgrounds() const { return backgrounds_; }

    /// Favours the people and the kinds of photograph that the set has few of.
    const Portrait& anyPortrait(Random& random) const;
    const sim::Picture& anyBackground(Random& random) const;

private:
    void loadPortraits(const std::string& folder, Split split);
    void loadBackgrounds(const std::string& folder, Split split);

    std::vector<Portrait> portraits_;
    std::vector<int> tickets_; ///< each portrait's index, as often as it should be drawn
    std::vector<sim::Picture> backgrounds_;
};

} // namespace qv::face::train
