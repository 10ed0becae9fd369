/*
 * Digital video stabilisation.
 *
 * The ISP multiplies each frame with windowed sinusoids and sums the products over cells. From the phases of those
 * sums the library finds the camera's motion, keeps the slow part of it, and undoes the rest with a morph table for
 * the ISP's warp unit (the GDC, geometric distortion correction).
 *
 *   qv_dvs2_init
 *   qv_dvs2_config, then allocate the three records and upload qv_dvs2_get_coefficients     for each stream
 *   qv_dvs2_set_statistics, qv_dvs2_execute, upload qv_dvs2_get_morph_table                 for each frame
 *   qv_dvs2_deinit
 *
 * A context serves one thread at a time. Every function returns QV_ERR_ARGUMENT for a null pointer, unless it says
 * otherwise. Sizes ending in _bq are in Bayer quads: half the picture's pixels each way.
 */
#ifndef QV_DVS_H
#define QV_DVS_H

#include <qv/types.h>

#include <stdarg.h>

QV_BEGIN_DECLS

struct qv_cmc_sections;
typedef struct qv_dvs2_context qv_dvs2_context;

/** The motion axes: horizontal and vertical translation, zoom, rotation, pan, tilt. */
enum { QV_DVS2_AXES = 6 };
/** The lens model: three radial coefficients, then the vertical and the horizontal tangential one. */
enum { QV_DVS2_DISTORTION_COEFFICIENTS = 5 };

/** Receives a message as vprintf would. */
typedef void (*qv_print_hook)(const char* format, va_list arguments);

/** The library prints through the first hook alone, and is silent when that is null. */
typedef struct qv_print_hooks {
    qv_print_hook print;
    qv_print_hook second;
    qv_print_hook third;
} qv_print_hooks;
QV_PIN_SIZE_32(qv_print_hooks, 12);

/** Text logs of the library's intermediate data. A null path leaves its log closed. */
typedef struct qv_dvs2_log_files {
    const char* info_path;
    uint32_t info_enabled;
    const char* coefficient_path; /**< is written only while the info log is enabled too */
    uint32_t coefficient_enabled;
    const char* global_motion_path; /**< is written only while both other logs are enabled too */
    uint32_t global_motion_enabled;
    const char* initial_motion_path; /**< rewritten by each configuration while the global-motion log is enabled */
} qv_dvs2_log_files;
QV_PIN_SIZE_32(qv_dvs2_log_files, 28);

/* ---- Configuration ---- */

typedef struct qv_dvs2_size_bq {
    int32_t width_bq;
    int32_t height_bq;
} qv_dvs2_size_bq;

enum { QV_DVS2_SCAN_LINES = 0, QV_DVS2_SCAN_COLUMNS = 1 };
enum {
    QV_DVS2_INTERPOLATION_NEAREST = 0,
    QV_DVS2_INTERPOLATION_BILINEAR = 1,
    QV_DVS2_INTERPOLATION_BICUBIC = 2,
    QV_DVS2_INTERPOLATION_TABLE = 3
};
/** The output pixels that the GDC makes in one step, across x down. */
enum {
    QV_DVS2_PERFORMANCE_1X1 = 0,
    QV_DVS2_PERFORMANCE_2X1 = 1,
    QV_DVS2_PERFORMANCE_1X2 = 2,
    QV_DVS2_PERFORMANCE_2X2 = 3
};

typedef struct qv_dvs2_hw_config {
    int32_t scan_mode;
    int32_t interpolation;
    int32_t performance_point;
} qv_dvs2_hw_config;

typedef struct qv_dvs2_setup {
    int32_t num_axis;        /**< 2, 4 or 6; with any other value the table only crops, zooms and corrects the lens */
    float nonblanking_ratio; /**< the share of the frame period in which the sensor's rows are read */
    int32_t grid_size;       /**< the side of a statistics cell, in quads */
    qv_dvs2_size_bq source_bq;
    qv_dvs2_size_bq output_bq;
    qv_dvs2_size_bq envelope_bq;  /**< the part of the source that is room to move in */
    qv_dvs2_size_bq ispfilter_bq; /**< the part that the ISP's filters use up */
    int32_t gdc_shift_x;          /**< quads added to every source coordinate */
    int32_t gdc_shift_y;
    int32_t oxdim_y; /**< the GDC's output block, in luma pixels */
    int32_t oydim_y;
    int32_t oxdim_uv; /**< the same in chroma pixels */
    int32_t oydim_uv;
    qv_dvs2_hw_config hw_config;
} qv_dvs2_setup;
QV_PIN_SIZE(qv_dvs2_setup, 80);
QV_PIN_OFFSET(qv_dvs2_setup, envelope_bq, 28);
QV_PIN_OFFSET(qv_dvs2_setup, oxdim_y, 52);

/* ---- The records that the driver sees ---- */

/** The driver's description of the statistics grid. */
typedef struct qv_dvs2_grid_desc {
    uint32_t reserved;
    uint32_t width; /**< cells of a row that carry data */
    uint32_t row_stride;
    uint32_t height; /**< rows that carry data */
    uint32_t stored_rows;
    uint32_t grid_size;
    uint32_t horizontal_coefficients; /**< entries of each horizontal coefficient plane */
    uint32_t vertical_coefficients;
} qv_dvs2_grid_desc;
QV_PIN_SIZE(qv_dvs2_grid_desc, 32);

/**
 * The four filters of one direction: a cosine and a sine, under windows that peak at the odd and at the even
 * multiples of the area size. Entries are in units of 2^-13.
 */
typedef struct qv_dvs2_coefficient_planes {
    int16_t* odd_cosine;
    int16_t* odd_sine;
    int16_t* even_cosine; /**< starts the block that holds all four */
    int16_t* even_sine;
} qv_dvs2_coefficient_planes;

typedef struct qv_dvs2_filter_coeffs {
    qv_dvs2_grid_desc grid;
    qv_dvs2_coefficient_planes horizontal;
    qv_dvs2_coefficient_planes vertical;
} qv_dvs2_filter_coeffs;
QV_PIN_SIZE_32(qv_dvs2_filter_coeffs, 64);
QV_PIN_OFFSET_32(qv_dvs2_filter_coeffs, vertical, 48);

/** Each cell's response to the four filters of one direction, in units of 2^-27. */
typedef struct qv_dvs2_response_planes {
    int32_t* odd_cosine;
    int32_t* odd_sine;
    int32_t* even_cosine;
    int32_t* even_sine;
} qv_dvs2_response_planes;

typedef struct qv_dvs2_stat_planes {
    qv_dvs2_grid_desc grid;
    qv_dvs2_response_planes horizontal;
    qv_dvs2_response_planes vertical; /**< its even_cosine starts the block that holds all eight */
} qv_dvs2_stat_planes;
QV_PIN_SIZE_32(qv_dvs2_stat_planes, 64);
QV_PIN_OFFSET_32(qv_dvs2_stat_planes, vertical, 48);

/** For each corner of the output's blocks, row by row, where to read the source: 1/1024 pixels of that plane. */
typedef struct qv_dvs2_gdc_table {
    uint32_t frame_tag; /**< the caller's own */
    uint32_t width_y;   /**< points of a row */
    uint32_t height_y;
    uint32_t width_uv;
    uint32_t height_uv;
    uint32_t* xcoords_y;
    uint32_t* ycoords_y;
    uint32_t* xcoords_uv;
    uint32_t* ycoords_uv;
} qv_dvs2_gdc_table;
QV_PIN_SIZE_32(qv_dvs2_gdc_table, 36);

/* ---- The context ---- */

/**
 * Makes a context. `tuning` (record 706), `cmc` (the lens distortion) and `log_files` may be null; no argument need
 * outlive the call. Returns QV_ERR_NO_MEMORY and a null context for any failure: null hooks, a short tuning record or a
 * log that cannot be opened among them.
 */
qv_status qv_dvs2_init(qv_dvs2_context** context, const qv_aiq_tuning_binary* tuning, const struct qv_cmc_sections* cmc,
                       const qv_dvs2_log_files* log_files, const qv_print_hooks* hooks);

/** Frees a context and closes its logs. */
qv_status qv_dvs2_deinit(qv_dvs2_context* context);

/**
 * Prepares a stream. Returns QV_ERR_NO_MEMORY for any setup that cannot be served: impossible sizes, a picture too
 * small to measure, a warp beyond the GDC. The context is then unconfigured.
 *
 * With motion on, a luma block may cover 127 x 95 source pixels at most, with every axis at its limit. For blocks of
 * 64 x 64 that is a reduction of 1.48, less what zoom and rotation take; and their share grows with the envelope.
 */
qv_status qv_dvs2_config(qv_dvs2_context* context, const qv_dvs2_setup* setup, float digital_zoom_ratio);

/** Sets `version` to a static text. */
qv_status qv_dvs2_get_version(const char** version);

/* ---- Records ---- */

/** Allocates eight zeroed planes of `row_stride` x `stored_rows` cells. */
qv_status qv_dvs2_allocate_statistics(const qv_dvs2_grid_desc* grid, qv_dvs2_stat_planes** planes);
/** Frees what qv_dvs2_allocate_statistics made. */
qv_status qv_dvs2_free_statistics(qv_dvs2_stat_planes* planes);

/** Allocates eight planes with the grid's coefficient counts. */
qv_status qv_dvs2_allocate_coefficients(const qv_dvs2_grid_desc* grid, qv_dvs2_filter_coeffs** coefficients);
/** Frees what qv_dvs2_allocate_coefficients made. */
qv_status qv_dvs2_free_coefficients(qv_dvs2_filter_coeffs* coefficients);

/** Allocates a table of the configured size. Returns QV_ERR_ARGUMENT before a configuration. */
qv_status qv_dvs2_allocate_morph_table(const qv_dvs2_context* context, qv_dvs2_gdc_table** table);
/** Frees what qv_dvs2_allocate_morph_table made. */
qv_status qv_dvs2_free_morph_table(qv_dvs2_gdc_table* table);

/**
 * Copies out the filters for the ISP. Each direction has one entry for every quad of the source's whole cells.
 * Returns QV_ERR_DATA when the record has other counts, and QV_ERR_GENERAL for a null context.
 */
qv_status qv_dvs2_get_coefficients(qv_dvs2_context* context, qv_dvs2_filter_coeffs* coefficients);

/* ---- A frame ---- */

/**
 * Takes the statistics of the source's whole cells. Returns QV_ERR_ARGUMENT when the record has fewer, or the context
 * is not configured to measure motion.
 */
qv_status qv_dvs2_set_statistics(qv_dvs2_context* context, const qv_dvs2_stat_planes* planes);

/** Estimates the frame's motion and updates the correction. Does nothing unless 2, 4 or 6 axes are configured. */
qv_status qv_dvs2_execute(qv_dvs2_context* context);

/** Fills a table for the current correction and zoom. Returns QV_ERR_ARGUMENT for a table of another size. */
qv_status qv_dvs2_get_morph_table(qv_dvs2_context* context, qv_dvs2_gdc_table* table);

/**
 * Sets `allowed` to 1 when a GDC in the given mode can follow every block of the last morph table, else to 0.
 * Returns QV_ERR_ARGUMENT before the stream's first table.
 */
qv_status qv_dvs2_check_gdc_constraints(qv_dvs2_context* context, uint32_t* allowed, int32_t scan_mode,
                                        int32_t interpolation, int32_t performance_point);

/* ---- Settings. Each lasts until the next configuration, and refuses numbers that are not finite. ---- */

/** Sets for each axis the frequency, in cycles a frame, below which motion passes. Resets the state between frames. */
qv_status qv_dvs2_set_cut_off_frequency(qv_dvs2_context* context, const float frequencies[QV_DVS2_AXES]);

/**
 * Sets the magnification, 1 or more. Where the GDC cannot follow all axes at it, only the two shifts are corrected; one
 * at which it cannot follow even those is refused.
 */
qv_status qv_dvs2_set_digital_zoom_magnitude(qv_dvs2_context* context, float zoom);

/** Replaces the lens model of the characterisation. */
qv_status qv_dvs2_set_distortion_coeff(qv_dvs2_context* context,
                                       const float coefficients[QV_DVS2_DISTORTION_COEFFICIENTS]);

/** Sets the change of motion, in half diagonals a frame, that is taken for noise. */
qv_status qv_dvs2_set_min_local_motion(qv_dvs2_context* context, float motion);

/** Sets the share of the frame period in which the sensor's rows are read. */
qv_status qv_dvs2_set_non_blank_ratio(qv_dvs2_context* context, float ratio);

/** Sets the period of the sinusoids, in quads and above 0. The coefficients must then be uploaded again. */
qv_status qv_dvs2_set_wave_length(qv_dvs2_context* context, float wave_length);

/** Forgets the last frame, as after a gap in the stream. */
qv_status qv_dvs2_reset_interframe_parameter(qv_dvs2_context* context);

/* ---- Diagnosis ---- */

/**
 * Points at the converted statistics: for each direction four packed planes, in the order even cosine, even sine, odd
 * cosine, odd sine. They are valid until the next configuration, and null while no motion is measured.
 */
qv_status qv_dvs2_get_prod_ptr(const qv_dvs2_context* context, const float** vertical, const float** horizontal);

/** Writes the last morph table to a text file, if the global-motion log is enabled. */
qv_status qv_dvs2_morph_table_log(qv_dvs2_context* context, const char* path);

/** Switches the coefficient log. While it is on, qv_dvs2_get_coefficients also writes "logs/get_coeff.log". */
qv_status qv_dvs2_set_enable_fp_log(qv_dvs2_context* context, uint32_t enabled);
/** Switches the global-motion log. */
qv_status qv_dvs2_set_enable_gdc_log(qv_dvs2_context* context, uint32_t enabled);
/** Switches the info log. */
qv_status qv_dvs2_set_enable_info_log(qv_dvs2_context* context, uint32_t enabled);

/** Not available: always QV_ERR_ARGUMENT. */
qv_status qv_dvs2_dump_prods(qv_dvs2_context* context, uintptr_t ignored);

/** There is no debug recorder: these six always return QV_ERR_GENERAL. */
qv_status qv_dvs2_start_dbglog(qv_dvs2_context* context, uintptr_t ignored);
qv_status qv_dvs2_stop_dbglog(qv_dvs2_context* context, uintptr_t ignored);
qv_status qv_dvs2_reset_dbglog(qv_dvs2_context* context, uintptr_t ignored);
qv_status qv_dvs2_fwrite_dbglog(qv_dvs2_context* context, uintptr_t ignored);
qv_status qv_dvs2_deinit_dbglog(qv_dvs2_context* context, uintptr_t ignored);
qv_status qv_dvs2_set_enable_dbglog_item(qv_dvs2_context* context, uintptr_t ignored);

QV_END_DECLS

#endif
