/*
 * Writes the stages of the estimation to text files and prints the configuration. The constructor
 * opens up to three logs that stay open, while the dump functions create a file of their own for
 * each call. Entry does the writing: it puts down a keyword line, formats samples, matrices,
 * coefficients or points, and flushes when it goes out of scope. The functions for the stages read
 * the stream's live samples, so each must be called after its stage and before a later one
 * overwrites the same fields.
 */
#include "dvs/logs.h"

#include "dvs/fixed_point.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#endif

namespace qv::dvs {
namespace {

/// Creates the last folder of a file's path. True when it exists afterwards.
bool makeFolderOf(const char* path)
{
    // A path without a slash names no folder to create, so there is nothing to try again.
    const char* lastSlash = std::strrchr(path, '/');
    if (!lastSlash)
        return false;
    // Only this last level is created: for "a/b/c.log" the folder "a" must exist already.
    const std::string folder(path, lastSlash);
#ifdef _WIN32
    // A folder that is already there counts as success.
    return _mkdir(folder.c_str()) == 0 || errno == EEXIST;
#else
    return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
#endif
}

/// Writes to a file, and flushes it at the end.
class Entry {
public:
    // Borrows the stream: the File must be open and must outlive the entry.
    explicit Entry(const File& file) : file_(file.get()) {}
    Entry(const File& file, const char* keyword) : Entry(file) { text("### %s\n", keyword); }
    Entry(const Entry&) = delete;
    // Flushing per entry means that a later crash cannot lose the entries already finished.
    ~Entry() { std::fflush(file_); }

    // The numbers 2 and 3 count the hidden `this` as the first argument, so the compiler can check
    // the format.
    [[gnu::format(printf, 2, 3)]] void text(const char* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        std::vfprintf(file_, format, arguments);
        va_end(arguments);
    }

    // Applies the format to each value in turn, so it must hold exactly one floating-point
    // conversion and its own separator.
    void line(const char* format, const PerAxis& values)
    {
        for (const float value : values)
            text(format, value);
        text("\n");
    }

    // One line per sample and one column per axis.
    void matrix(std::span<const PerAxis> rows)
    {
        for (const PerAxis& row : rows)
            line("%f ", row);
    }

    /// One field of the samples of one direction, laid out like their areas.
    template <typename Field>
    void map(const char* title, const Stream& stream, Direction direction, const char* format, Field Sample::*field)
    {
        // Needs a stream with an estimator, which is used below without a test.
        const MeasurementGrid& grid = stream.grid();
        const bool isHorizontal = direction == Direction::Horizontal;
        const Extent areas = isHorizontal ? grid.horizontalAreas : grid.verticalAreas;
        // The samples hold the horizontal areas first and the vertical ones after them, each row
        // by row. With 12 horizontal areas, the vertical map starts at sample 12.
        auto sample = stream.estimator()->local.samples().begin() + (isHorizontal ? 0 : grid.horizontalAreas.count());
        text("%s\n", title);
        for (int row = 0; row < areas.rows; ++row) {
            // The field's type picks the overload of value(): a float fills one conversion in the
            // format, a Phasor two. A format for the wrong type would not match its arguments.
            for (int column = 0; column < areas.columns; ++column)
                value(format, (*sample++).*field);
            text("\n");
        }
    }

    // Serves both turns() and inertia(), so the log shows the same layout before and after the
    // prediction is taken out.
    void turns(const Stream& stream)
    {
        map("----- CompMotionH -----", stream, Direction::Horizontal, "%e + %e ", &Sample::turn);
        map("----- CompMotionV -----", stream, Direction::Vertical, "%e + %e ", &Sample::turn);
    }

    void coefficients(const Stream& stream)
    {
        planes("--- DvisVCoeff_FP", stream.verticalCoefficients());
        planes("--- DvisHCoeff_FP", stream.horizontalCoefficients());
    }

    // Each point appears as a float and in the hardware's Q10 form: 1.5 is followed by 1536.
    void points(const PointGrid& grid)
    {
        for (const Point& point : grid.points)
            text("%f %f %u %u\n", point.x, point.y, toQ10(point.x), toQ10(point.y));
    }

private:
    void value(const char* format, float number) { text(format, number); }
    void value(const char* format, Phasor phasor) { text(format, phasor.real, phasor.imaginary); }

    void planes(const char* title, const DetectCoefficients& coefficients)
    {
        // Turns the stored Q13 steps back into fractions: 4096 is printed as 0.5.
        constexpr double kUnit = 1.0 / kCoefficientOne;
        text("%s\n", title);
        int index = 0;
        for (const auto& entry : coefficients.entries())
            text("%d %f %f %f %f\n", index++, entry[kEvenCosine] * kUnit, entry[kEvenSine] * kUnit,
                 entry[kOddCosine] * kUnit, entry[kOddSine] * kUnit);
    }

    // Not owned. Closing is left to the File it came from.
    std::FILE* file_;
};

// Calls one member function on every suspension and collects the results. There must be no more
// suspensions than a PerAxis has values, or the copy would run past its end.
PerAxis eachAxis(const Stream& stream, float (Suspension::*quantity)() const)
{
    PerAxis values;
    std::ranges::transform(stream.suspensions(), values.begin(), quantity);
    return values;
}

} // namespace

Logs::Logs(const qv_dvs2_log_files* files, Printer print) : print_(print)
{
    // Without a file list the logs stay as their defaults leave them.
    if (!files)
        return;
    open(infoLog, files->info_path, files->info_enabled != 0);
    open(coefficientLog, files->coefficient_path, files->coefficient_enabled != 0);
    open(globalMotionLog, files->global_motion_path, files->global_motion_enabled != 0);
    // Only noted here. configuration() creates the file, because the grids to be written belong to
    // a stream.
    if (files->initial_motion_path)
        initialMotionPath_ = files->initial_motion_path;
}

// Leaves the log untouched when there is no path. Throws when a path is given but cannot be opened
// even after creating its folder.
void Logs::open(Log& log, const char* path, bool switchedOn)
{
    if (!path)
        return;
    // The file is opened, and emptied if it exists, even when its log is switched off.
    log = {File(std::fopen(path, "wt")), switchedOn};
    // The folder is created only after a first failure, so the usual case costs a single open.
    if (!log.file && makeFolderOf(path))
        log.file.reset(std::fopen(path, "wt"));
    if (!log.file) {
        print_("qv_dvs:%s(%p, %s): fopen was failed.\n", "OpenLog", static_cast<void*>(&log), path);
        throw Error(QV_ERR_GENERAL);
    }
}

// Unlike open(), a failure here is printed and gives back an empty File, so the caller skips its
// dump and the stream goes on. No folder is created.
File Logs::create(const char* path) const
{
    File file(std::fopen(path, "wt"));
    if (!file)
        print_("qv_dvs:fopen: failed (%s)\n", path);
    return file;
}

void Logs::configuration(const Stream& stream)
{
    // The response matrices belong to the estimator, and a stream may have none.
    if (infoLog.isEnabled() && stream.estimator()) {
        // Each temporary entry ends with its statement, so the first matrix is complete and
        // flushed before the second starts.
        Entry(infoLog.file, "ResponseMatMotion").matrix(stream.estimator()->global.responses());
        Entry(infoLog.file, "ResponseMatRoll").matrix(stream.estimator()->global.rollResponses());
    }
    coefficients(stream);
    // Depends on the path and on the switch that dumpInitialGrid tests, not on the info log.
    if (initialMotionPath_)
        dumpInitialGrid(stream, initialMotionPath_->c_str());
}

void Logs::coefficients(const Stream& stream)
{
    // Writes to the coefficient log alone, but needs the info log switched on as well.
    if (!infoLog.isEnabled() || !coefficientLog.isEnabled())
        return;
    const MeasurementGrid& grid = stream.grid();
    Entry entry(coefficientLog.file, "CalculateCoefficients");
    entry.text("GridSize:    %d\n", grid.cellSize);
    entry.text("GridPerArea: %d\n", grid.gridPerArea);
    // Converted because %d takes an int.
    entry.text("WaveLength:  %d\n", saturate<int>(grid.waveLength));
    entry.text("AreaSize:    %f\n", grid.areaSize);
    entry.text("VCoefNum:    %d\n", stream.verticalCoefficients().count());
    entry.text("HCoefNum:    %d\n", stream.horizontalCoefficients().count());
    entry.text("GridFaceNum: %d\n", grid.cells.count());
    entry.coefficients(stream);
}

// Belongs after LocalMotion::sumAreaPhases, which fills the phases.
void Logs::areaPhases(const Stream& stream)
{
    if (!infoLog.isEnabled())
        return;
    Entry entry(infoLog.file, "Get_AreaPhase");
    entry.map("----- HCPhase0 ----- => SenseH", stream, Direction::Horizontal, "%f + %f ", &Sample::phase);
    entry.map("----- VCPhase0 ----- => SenseV", stream, Direction::Vertical, "%f + %f ", &Sample::phase);
}

// Belongs between compareWithLastFrame and subtractInertia, since the latter rotates the turns in
// place.
void Logs::turns(const Stream& stream)
{
    if (infoLog.isEnabled())
        Entry(infoLog.file, "Calculate_Motion").turns(stream);
}

// Belongs after subtractInertia, which sets the predicted motions and the reduced turns.
void Logs::inertia(const Stream& stream)
{
    if (!infoLog.isEnabled())
        return;
    Entry entry(infoLog.file, "Subtract_Inertia_Motion:: using GlobalMotion");
    // Shows the motion as it stands at this call. GlobalMotion::update adds to it, so a call after
    // that would print a different one.
    entry.line("%e ", stream.estimator()->global.perFrame);
    entry.map("### InertiaMotion_H", stream, Direction::Horizontal, "%e ", &Sample::predictedMotion);
    entry.map("### InertiaMotion_V", stream, Direction::Vertical, "%e ", &Sample::predictedMotion);
    // The first entry is still open here, but both write through the same stream, so the text
    // stays in order.
    Entry(infoLog.file, "Subtract_Inertia_Motion").turns(stream);
}

// Belongs after LocalMotion::measure and before GlobalMotion::update, which subtracts the camera's
// motion from the same field.
void Logs::localMotions(const Stream& stream)
{
    if (!infoLog.isEnabled())
        return;
    Entry entry(infoLog.file, "Get_Normalized_Local_Motion_and_Weight");
    entry.map("----- dx_n -----", stream, Direction::Horizontal, "%e ", &Sample::motion);
    entry.map("----- dy_n -----", stream, Direction::Vertical, "%e ", &Sample::motion);
    entry.map("----- wx -----", stream, Direction::Horizontal, "%e ", &Sample::weight);
    entry.map("----- wy -----", stream, Direction::Vertical, "%e ", &Sample::weight);
}

void Logs::globalMotion(const Stream& stream)
{
    if (!infoLog.isEnabled())
        return;
    // Binds the estimator's two parts by position, so their order in its type matters here.
    const auto& [local, global] = *stream.estimator();
    Entry entry(infoLog.file, "Calculate_Global_Motions:: calculated GlobalMotion");
    entry.text("--- weights\n");
    for (const Sample& sample : local.samples())
        entry.text(" %f", sample.weight);
    entry.text("\n--- local_motion\n");
    // GlobalMotion::update leaves the unexplained remainder in this field, so after it these are
    // remainders and not the motions that localMotions() prints.
    for (const Sample& sample : local.samples())
        entry.text(" %f", sample.motion);
    entry.text("\n--- calculated GlobalMotion\n");
    entry.line("%f ", global.perFrame);
    // The last line is what this frame added, and the line before it is the total that includes
    // it.
    entry.line("%f ", global.lastChange);
}

void Logs::correction(const Stream& stream)
{
    if (!infoLog.isEnabled())
        return;
    // The correction goes to the global motion log only when all three logs are switched on. The
    // two entries below need just the info log.
    if (coefficientLog.isEnabled() && globalMotionLog.isEnabled())
        Entry(globalMotionLog.file, "Global_Motion").line("%e\t", stream.warp().correction);
    Entry(infoLog.file, "PrevMotion").line("%f ", eachAxis(stream, &Suspension::lastMotion));
    Entry(infoLog.file, "PrevDisplace").line("%f ", eachAxis(stream, &Suspension::displacement));
}

void Logs::dumpCoefficients(const Stream& stream)
{
    // The path is relative to the working directory, and the folder must exist. Each dump replaces
    // the one before it. Switched off and failed to open both end as an empty File and skip the
    // writing.
    if (const File file = coefficientLog.isEnabled() ? create("logs/get_coeff.log") : nullptr)
        Entry(file).coefficients(stream);
}

void Logs::dumpMorphGrid(const Stream& stream, const char* path)
{
    // The global motion log serves only as the switch here: the grid goes to a file of its own at
    // `path`.
    const File file = globalMotionLog.isEnabled() ? create(path) : nullptr;
    if (!file)
        return;
    Entry entry(file, "Setup_GDC_Grids");
    entry.text("#Grid coordinates for U/V planes\n#GdcSrcUVH, GdcSrcUVV, GdcSrcUVH_FP, GdcSrcUVV_FP\n");
    // Chroma comes before luma, and each heading names the four columns that points() writes.
    entry.points(stream.morphGrid().chroma());
    entry.text("#Grid coordinates for Y planes\n#GdcSrcYH, GdcSrcYV, GdcSrcYH_FP, GdcSrcYV_FP\n");
    entry.points(stream.morphGrid().luma());
}

// Writes the geometry that the warp starts from, followed by the output points. It has the same
// switch as dumpMorphGrid.
void Logs::dumpInitialGrid(const Stream& stream, const char* path)
{
    const File file = globalMotionLog.isEnabled() ? create(path) : nullptr;
    if (!file)
        return;
    const qv_dvs2_setup& setup = stream.setup();
    // Sizes count points, so the numbers of blocks below are one less in each direction.
    const Extent lumaPoints = stream.morphGrid().luma().size;
    const Extent chromaPoints = stream.morphGrid().chroma().size;
    Entry entry(file, "Init_Global_Motion");
    entry.text("#GdcInvMag:        %f\n", stream.warp().inverseMagnification);
    entry.text("#InUnitLength:     %f\n", halfDiagonal(setup.source_bq));
    entry.text("#OutUnitLength:    %f\n", halfDiagonal(setup.output_bq));
    entry.text("#GdcShiftX:        %d\n", setup.gdc_shift_x);
    entry.text("#GdcShiftY:        %d\n", setup.gdc_shift_y);
    entry.text("#oxdimY:           %d\n", setup.oxdim_y);
    entry.text("#oydimY:           %d\n", setup.oydim_y);
    // The halving is done in whole numbers and converted afterwards for %f: a width of 961 is
    // printed as 480.000000.
    entry.text("#SrcImg_Cx:        %f\n", static_cast<double>(setup.source_bq.width_bq / 2));
    entry.text("#SrcImg_Cy:        %f\n", static_cast<double>(setup.source_bq.height_bq / 2));
    entry.text("#EffImg_W:         %d\n", setup.source_bq.width_bq);
    entry.text("#EffImg_H:         %d\n", setup.source_bq.height_bq);
    entry.text("#OutCw:            %d\n", setup.output_bq.width_bq);
    entry.text("#OutCh:            %d\n", setup.output_bq.height_bq);
    // The area that the blocks cover: 31 points with blocks of 64 make 30 * 64 = 1920.
    entry.text("#AOut_w:           %d\n", (lumaPoints.columns - 1) * setup.oxdim_y);
    entry.text("#AOut_h:           %d\n", (lumaPoints.rows - 1) * setup.oydim_y);
    entry.text("#GdcGridCountX_UV: %d\n", chromaPoints.columns - 1);
    entry.text("#GdcGridCountY_UV: %d\n", chromaPoints.rows - 1);
    entry.text("#GdcGridCountX_Y:  %d\n", lumaPoints.columns - 1);
    entry.text("#GdcGridCountY_Y:  %d\n", lumaPoints.rows - 1);
    entry.text("--- GdcDst:\n");
    for (const Point& point : stream.morphGrid().outputPoints())
        entry.text("%f %f\n", point.x, point.y);
}

// Prints the caller's setup together with the values that the tuning derives from it, so that the
// output shows what is in effect and not just what was asked for.
void printConfiguration(const qv_dvs2_setup& setup, const Tuning& tuning, const Printer& print)
{
    // Both lines of a size share the name, which keeps the two in step for the four sizes below.
    const auto printSize = [&](const char* name, qv_dvs2_size_bq size) {
        print("qv_dvs: %s.width_bq = %d\n", name, size.width_bq);
        print("qv_dvs: %s.height_bq = %d\n", name, size.height_bq);
    };
    const PerAxis& cutOff = tuning.cutOffFrequency;
    // Chosen by the source size. The area size and wave length printed below come from this entry
    // and not from the setup.
    const ResolutionEntry resolution = tuning.resolutionFor(setup.source_bq);
    const AxisWeights weights = tuning.weightsFor(setup);
    print("qv_dvs:characteristics ----------------------\n");
    print("qv_dvs: num_axis = %d\n", setup.num_axis);
    print("qv_dvs: nonblanking_ratio = %f\n", setup.nonblanking_ratio);
    print("qv_dvs: min_local_motion = %f\n", tuning.minLocalMotion);
    // Spells out six values, so a change in the number of axes has to be made here too.
    print("qv_dvs: cutoff_frequency = %f %f %f %f %f %f\n", cutOff[0], cutOff[1], cutOff[2], cutOff[3], cutOff[4],
          cutOff[5]);
    print("qv_dvs:support_configuration ----------------\n");
    print("qv_dvs: input_y.width = %d\n", setup.source_bq.width_bq);
    print("qv_dvs: input_y.height = %d\n", setup.source_bq.height_bq);
    print("qv_dvs: grid_size = %d\n", setup.grid_size);
    print("qv_dvs: grid_per_area = %d\n", resolution.gridPerArea);
    print("qv_dvs: wave length = %d\n", resolution.waveLength);
    print("qv_dvs:GdcParam -----------------------------\n");
    printSize("source_bq", setup.source_bq);
    printSize("output_bq", setup.output_bq);
    printSize("envelope_bq", setup.envelope_bq);
    printSize("ispfilter_bq", setup.ispfilter_bq);
    print("qv_dvs: gdc_shift_x = %d\n", setup.gdc_shift_x);
    print("qv_dvs: gdc_shift_y = %d\n", setup.gdc_shift_y);
    print("qv_dvs: oxdim_y     = %d\n", setup.oxdim_y);
    print("qv_dvs: oydim_y     = %d\n", setup.oydim_y);
    print("qv_dvs: oxdim_uv    = %d\n", setup.oxdim_uv);
    print("qv_dvs: oydim_uv    = %d\n", setup.oydim_uv);
    print("qv_dvs: hw_config.scan_mode = %d\n", setup.hw_config.scan_mode);
    print("qv_dvs: hw_config.interpolation = %d\n", setup.hw_config.interpolation);
    print("qv_dvs: hw_config.performance_point = %d\n", setup.hw_config.performance_point);
    print("qv_dvs: axis_weight.xy   = %d\n", weights.shift);
    print("qv_dvs: axis_weight.zoom = %d\n", weights.zoom);
    print("qv_dvs: axis_weight.rot  = %d\n", weights.rotation);
    print("qv_dvs: axis_weight.pan  = %d\n", weights.pan);
    print("qv_dvs: axis_weight.tilt = %d\n", weights.tilt);
}

} // namespace qv::dvs
