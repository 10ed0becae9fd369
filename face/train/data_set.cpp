/*
 * Loads the portraits and backgrounds of one split and hands them out at random. The split follows
 * from a hash of the person's name, or of a background's file name, and not from the order of the
 * files. Pictures are read in parallel, each into a slot chosen beforehand, so their order does
 * not depend on the threads.
 */
#include "face/train/data_set.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace qv::face::train {
namespace {

using Row = std::vector<std::string>;

/// The columns of meta.csv.
enum MetaColumn { File, Source, Person, Year, SourceEyeDistance, Yaw, kMetaColumns };

/// Rows by their first field.
std::map<std::string, Row> readCsv(const std::string& path, std::size_t minFields)
{
    std::ifstream file(path);
    std::string line;
    // Reads the header line and drops it; a file that is missing or empty fails here.
    if (!std::getline(file, line))
        throw std::runtime_error("cannot read " + path);
    std::map<std::string, Row> rows;
    while (std::getline(file, line)) {
        Row row;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            row.push_back(field);
        // An empty line has no fields and is refused here, so row[0] exists below. A comma at the
        // end of a line adds no field: "a,b," counts as two.
        if (row.size() < minFields)
            throw std::runtime_error("a short line in " + path);
        // When a key comes twice, the later row replaces the earlier.
        rows[row[0]] = row;
    }
    return rows;
}

sim::Picture readGrey(const std::string& path)
{
    std::optional<sim::Picture> picture = sim::loadPicture(path, 1);
    if (!picture || picture->width < 2 || picture->height < 2)
        throw std::runtime_error("cannot read " + path);
    return std::move(*picture);
}

/// One name in ten is held out.
Split splitOf(const std::string& name)
{
    // Each step seeds a generator with the previous hash plus the letter, so the order of letters
    // counts. Any change here moves photographs between the splits.
    std::uint64_t hash = 0;
    for (const unsigned char letter : name)
        hash = Random(hash + letter).bits();
    return hash % 10 == 0 ? Split::HeldOut : Split::Training;
}

/// The small sets hold the young and the sharp photographs, and recent portraits the women and the broad smiles.
int ticketsFor(const Row& meta)
{
    if (!meta[File].starts_with("us-"))
        return 8;
    const int year = meta[Year].empty() ? 0 : std::stoi(meta[Year]);
    return year >= 1995 ? 4 : year >= 1930 ? 2 : 1;
}

} // namespace

DataSet::DataSet(const std::string& folder, Split split)
{
    loadPortraits(folder + "/faces/", split);
    loadBackgrounds(folder + "/backgrounds/", split);
    if (portraits_.empty() || backgrounds_.empty())
        throw std::runtime_error("too few photographs in " + folder);
}

void DataSet::loadPortraits(const std::string& folder, Split split)
{
    const auto landmarks = readCsv(folder + "landmarks.csv", 1 + 2 * kLandmarkCount);
    std::vector<Row> chosen;
    // Splitting by person keeps all photographs of one person on the same side. A portrait without
    // landmarks is left out.
    for (const auto& [file, meta] : readCsv(folder + "meta.csv", kMetaColumns))
        if (splitOf(meta[Person]) == split && landmarks.contains(file))
            chosen.push_back(meta);

    std::vector<std::optional<Portrait>> loaded(chosen.size());
    parallelFor(static_cast<int>(chosen.size()), [&](int index) {
        const Row& meta = chosen[index];
        const Row& numbers = landmarks.at(meta[File]);
        Landmarks marks;
        // Field 0 is the file name, so mark 0 is in fields 1 and 2, and mark 3 in 7 and 8.
        for (int mark = 0; mark < kLandmarkCount; ++mark)
            marks[mark] = {std::stof(numbers[1 + 2 * mark]), std::stof(numbers[2 + 2 * mark])};
        loaded[index].emplace(readGrey(folder + meta[File]), marks, std::stof(meta[Yaw]));
    });
    for (int index = 0; index < std::ssize(chosen); ++index) {
        portraits_.push_back(std::move(*loaded[index]));
        // With 8 tickets for one portrait and 1 for another, the first is drawn eight times as
        // often.
        tickets_.insert(tickets_.end(), ticketsFor(chosen[index]), index);
    }
}

void DataSet::loadBackgrounds(const std::string& folder, Split split)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".jpg" && splitOf(entry.path().filename()) == split)
            names.push_back(entry.path().filename());
    // A directory is listed in no particular order; sorting lets the same random number pick the
    // same background.
    std::sort(names.begin(), names.end());
    backgrounds_.resize(names.size());
    parallelFor(static_cast<int>(names.size()),
                [&](int index) { backgrounds_[index] = readGrey(folder + names[index]); });
}

const Portrait& DataSet::anyPortrait(Random& random) const
{
    return portraits_[tickets_[random.bits() % tickets_.size()]];
}

const sim::Picture& DataSet::anyBackground(Random& random) const
{
    return backgrounds_[random.bits() % backgrounds_.size()];
}

} // namespace qv::face::train
