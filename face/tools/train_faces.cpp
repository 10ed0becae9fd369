// Trains the face models and measures them on the held-out photographs. face/model/README.md tells how to use it.
#include "face/train/cascade_trainer.h"
#include "face/train/point_trainer.h"
#include "face/train/scenes.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using namespace qv::face;
using namespace qv::face::train;

constexpr char kUsage[] =
    "usage: train-faces [--threads N] [--seed N] [--only cascade|points] DATA_FOLDER MODEL_FOLDER\n"
    "Writes cascade.bin and points.bin into MODEL_FOLDER.\n";

// The first folder holds the data and the second receives the models. An empty `only` trains both.
struct Options {
    int threads = 0; ///< 0 for one a core
    int seed = 1;
    std::string only;
    std::vector<std::string> folders;
};

// Takes the whole text or nothing: "12x", an empty text, a negative number and one too large for
// an int are all refused. Reading *end is valid at the end too, since a std::string is followed by
// a null character.
bool parseCount(const std::string& text, int& count)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    return error == std::errc() && *end == '\0' && count >= 0;
}

std::optional<Options> parse(const std::vector<std::string>& words)
{
    Options options;
    for (auto word = words.begin(); word != words.end(); ++word) {
        if (!word->starts_with("-")) {
            options.folders.push_back(*word);
            continue;
        }
        const std::string& name = *word;
        // Steps onto the option's value, and the loop's own increment then steps past it. An
        // option at the end of the line has no value and is refused.
        if (++word == words.end())
            return std::nullopt;
        if (name == "--only" && (*word == "cascade" || *word == "points"))
            options.only = *word;
        else if (!(name == "--threads" && parseCount(*word, options.threads)) &&
                 !(name == "--seed" && parseCount(*word, options.seed)))
            return std::nullopt;
    }
    return options.folders.size() == 2 ? std::optional(options) : std::nullopt;
}

void save(const std::string& path, qv::Bytes bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    // A failed open or write leaves the stream in a failed state, so this one test covers opening,
    // writing and flushing.
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
    progress("Wrote %s", path.c_str());
}

// Saves each model as soon as it is trained, so a later failure does not lose the cascade. The
// measurement at the end fills in the built-in model for one that `only` left out.
void run(const Options& options)
{
    const std::string& dataFolder = options.folders[0];
    const std::string& modelFolder = options.folders[1];
    if (options.threads > 0)
        setThreadCount(options.threads);
    std::filesystem::create_directories(modelFolder);

    progress("Reading the photographs");
    const DataSet training(dataFolder, Split::Training);
    std::unique_ptr<Cascade> cascade;
    if (options.only != "points") {
        cascade = trainCascade(training, options.seed);
        // The file is the struct just as it lies in memory, so a change to the layout of Cascade
        // changes the file format too.
        save(modelFolder + "/cascade.bin", qv::bytesAt(cascade.get(), sizeof(Cascade)));
    }
    std::optional<PointModel> points;
    if (options.only != "cascade") {
        const std::vector<std::uint8_t> table = trainPoints(training, options.seed);
        save(modelFolder + "/points.bin", table);
        points.emplace(table);
    }
    report("Held out", finderOf(cascade ? *cascade : builtInCascade(), points ? *points : builtInPointModel()),
           DataSet(dataFolder, Split::HeldOut));
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse({argv + 1, argv + argc});
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A std::exception that arrives here, such as one for an unreadable folder, ends with status
    // 1; a wrong command line has already returned 2.
    try {
        run(*options);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "train-faces: %s\n", error.what());
        return 1;
    }
}
