/* The 3A library: exposure, focus, white balance, tone curves, scene detection and colour and shading parameters.
 *
 * For each frame, hand the statistics to qv_aiq_statistics_set and then run the algorithms that you need. A result
 * belongs to the library and stays valid until the next run of the same algorithm or qv_aiq_deinit. The library takes
 * no locks: use a handle from one thread at a time.
 *
 * Every run function gives QV_ERR_ARGUMENT for a null argument, and clears its result pointer before anything else. */
#ifndef QV_AIQ_H
#define QV_AIQ_H

#include <qv/frame.h>
#include <qv/types.h>

struct qv_cmc_sections;
struct qv_mkn_buffer;

/* ---- Common types ---- */

typedef struct qv_aiq_context qv_aiq_context;

/** What a frame is for. The algorithms choose their tuning and behaviour by it. */
typedef uint32_t qv_aiq_frame_kind;
enum {
    QV_AIQ_FRAME_PREVIEW = 0,
    QV_AIQ_FRAME_STILL = 1,
    QV_AIQ_FRAME_CONTINUOUS = 2, /**< a preview from which stills are taken */
    QV_AIQ_FRAME_VIDEO = 3
};

/** Positions run from 0 to this value on both axes of the frame, whatever its size in pixels. */
enum { QV_AIQ_COORD_MAX = 8192 };

/** The extent of a coordinate space. */
typedef struct qv_aiq_coord_frame {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
} qv_aiq_coord_frame;
QV_PIN_SIZE(qv_aiq_coord_frame, 16);

typedef struct qv_aiq_point {
    int32_t x;
    int32_t y;
} qv_aiq_point;
QV_PIN_SIZE(qv_aiq_point, 8);

typedef struct qv_aiq_rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} qv_aiq_rect;
QV_PIN_SIZE(qv_aiq_rect, 16);

/* ---- Auto exposure ---- */

enum { QV_AIQ_FLASH_MODE_AUTO = 0, QV_AIQ_FLASH_MODE_ON = 1, QV_AIQ_FLASH_MODE_OFF = 2 };

/** With the frame kind, the key into the tuning's exposure programs. A tuning may define more. */
enum { QV_AIQ_OPERATING_NORMAL = 0, QV_AIQ_OPERATING_ACTION = 2 };

enum { QV_AIQ_METERING_CENTRE = 0, QV_AIQ_METERING_SPOT = 1 };

enum {
    QV_AIQ_TARGET_NORMAL = 0,
    QV_AIQ_TARGET_HIGHLIGHTS = 1, /**< a darker picture, metered uniformly */
    QV_AIQ_TARGET_SHADOWS = 2     /**< a brighter picture, metered uniformly */
};

enum {
    QV_AIQ_FLICKER_OFF = 0,
    QV_AIQ_FLICKER_50HZ = 1,
    QV_AIQ_FLICKER_60HZ = 2,
    QV_AIQ_FLICKER_AUTO = 3 /**< in a result: undecided */
};

enum { QV_AIQ_SWITCH_TUNING = 0, QV_AIQ_SWITCH_OFF = 1, QV_AIQ_SWITCH_ON = 2 };

/** Optional features of AE, each a QV_AIQ_SWITCH value. */
typedef struct qv_aiq_ae_switches {
    uint32_t motion_adaptation;   /**< shorter exposure times in a moving scene */
    uint32_t dark_subject;        /**< brighten a dark subject against a bright background */
    uint32_t face_priority;       /**< expose for faces */
    uint32_t still_hold;          /**< a still keeps the previous exposure for up to 200 ms */
    uint32_t high_contrast_flash; /**< automatic flash also fires in a high-contrast scene */
} qv_aiq_ae_switches;
QV_PIN_SIZE(qv_aiq_ae_switches, 20);

/** The caller's limits. A value of 0 or less is unset. */
typedef struct qv_aiq_exposure_bounds {
    int32_t min_exposure_time_us;
    int32_t max_exposure_time_us;
    int32_t min_frame_time_us;
    int32_t max_frame_time_us;
    int16_t min_iso;
    int16_t max_iso;
} qv_aiq_exposure_bounds;
QV_PIN_SIZE(qv_aiq_exposure_bounds, 20);

/** The readout of the sensor mode in use. */
typedef struct qv_aiq_sensor_timing {
    float pixel_clock_mhz;
    uint16_t line_length;               /**< pixels */
    uint16_t frame_length;              /**< lines */
    uint16_t vertical_blanking;         /**< lines */
    uint16_t min_fine_integration;      /**< pixels */
    uint16_t fine_integration_margin;   /**< pixels */
    uint16_t min_coarse_integration;    /**< lines */
    uint16_t coarse_integration_margin; /**< lines between the coarse integration and the frame length */
} qv_aiq_sensor_timing;
QV_PIN_SIZE(qv_aiq_sensor_timing, 20);

typedef struct qv_aiq_ae_settings {
    qv_aiq_frame_kind frame_kind;
    uint32_t flash_mode;                       /**< QV_AIQ_FLASH_MODE_* */
    uint32_t operating_mode;                   /**< QV_AIQ_OPERATING_* */
    uint32_t metering_mode;                    /**< QV_AIQ_METERING_* */
    uint32_t target_mode;                      /**< QV_AIQ_TARGET_* */
    uint32_t flicker_mode;                     /**< QV_AIQ_FLICKER_* */
    const qv_aiq_sensor_timing* sensor_timing; /**< null: no sensor units are computed */
    const qv_aiq_rect* window;                 /**< optional: meter inside this window alone */
    const qv_aiq_point* point;                 /**< optional: meter around this point */
    float ev;                                  /**< exposure compensation in stops */
    int32_t manual_exposure_time_us;           /**< below 1: automatic */
    float manual_analog_gain;                  /**< -1: automatic */
    int16_t manual_iso;                        /**< below 1: automatic */
    const qv_aiq_ae_switches* switches;        /**< optional */
    const qv_aiq_exposure_bounds* bounds;      /**< optional */
} qv_aiq_ae_settings;
QV_PIN_SIZE_32(qv_aiq_ae_settings, 60);
QV_PIN_OFFSET_32(qv_aiq_ae_settings, ev, 36);
QV_PIN_OFFSET_32(qv_aiq_ae_settings, switches, 52);

/** An exposure in physical units. */
typedef struct qv_aiq_exposure {
    int32_t exposure_time_us;
    float analog_gain;
    float digital_gain;
    float aperture;         /**< f-number; -1 when unknown */
    int32_t total_exposure; /**< time x analog gain x digital gain x what the optics let through */
    uint8_t nd_filter;      /**< 1: the neutral-density filter is in use */
    int32_t iso;
} qv_aiq_exposure;
QV_PIN_SIZE(qv_aiq_exposure, 28);
QV_PIN_OFFSET(qv_aiq_exposure, iso, 24);

/** The same exposure in the units of the sensor's registers. */
typedef struct qv_aiq_sensor_exposure {
    uint16_t fine_integration;   /**< pixels */
    uint16_t coarse_integration; /**< lines */
    uint16_t analog_gain_code;
    uint16_t digital_gain_code;
    uint16_t frame_length; /**< lines */
} qv_aiq_sensor_exposure;
QV_PIN_SIZE(qv_aiq_sensor_exposure, 10);

enum {
    QV_AIQ_FLASH_OFF = 0,
    QV_AIQ_FLASH_TORCH = 1, /**< the light stays on */
    QV_AIQ_FLASH_PRE = 2,
    QV_AIQ_FLASH_MAIN = 3,
    QV_AIQ_FLASH_STILL_HOLD = 4 /**< a still frame held at the previous exposure */
};

typedef struct qv_aiq_flash_setting {
    uint32_t state; /**< QV_AIQ_FLASH_OFF to QV_AIQ_FLASH_STILL_HOLD */
    int8_t power;   /**< percent */
} qv_aiq_flash_setting;
QV_PIN_SIZE(qv_aiq_flash_setting, 8);

/** How much each part of the frame counts in metering. */
typedef struct qv_aiq_weight_map {
    uint16_t width;
    uint16_t height;
    uint8_t* weights; /**< row by row, 0..15 */
} qv_aiq_weight_map;
QV_PIN_SIZE_32(qv_aiq_weight_map, 8);

enum { QV_AIQ_AE_FLASH_RECOMMENDED = 1, QV_AIQ_AE_WIDE_DYNAMIC_RANGE = 2 };

typedef struct qv_aiq_ae_output {
    qv_aiq_weight_map* weight_map; /**< null in a bracket */
    qv_aiq_exposure* exposure;
    qv_aiq_sensor_exposure* sensor_exposure;
    qv_aiq_flash_setting* flash;
    int32_t distance; /**< from the target, in thousandths: -1000 far too dark, 1000 far too bright */
    uint8_t converged;
    int32_t brightness;    /**< of the scene, filtered over time */
    uint32_t flags;        /**< QV_AIQ_AE_* bits */
    uint32_t flicker_mode; /**< the QV_AIQ_FLICKER_* value in use */
} qv_aiq_ae_output;
QV_PIN_SIZE_32(qv_aiq_ae_output, 36);
QV_PIN_OFFSET_32(qv_aiq_ae_output, brightness, 24);

enum {
    QV_AIQ_AE_BRACKET_FIXED = 1,         /**< three exposures of 10 ms at unity gain */
    QV_AIQ_AE_BRACKET_AROUND_CURRENT = 2 /**< the current exposure, four times it, and a quarter of it */
};

typedef struct qv_aiq_ae_bracket_request {
    uint32_t mode; /**< QV_AIQ_AE_BRACKET_* */
    const qv_aiq_sensor_timing* sensor_timing;
    const qv_aiq_ae_output* current; /**< for QV_AIQ_AE_BRACKET_AROUND_CURRENT */
} qv_aiq_ae_bracket_request;
QV_PIN_SIZE_32(qv_aiq_ae_bracket_request, 12);

enum { QV_AIQ_AE_BRACKET_CAPACITY = 5 };

/** One exposure of a bracket. The pointers of `output` lead to the records behind it. */
typedef struct qv_aiq_ae_bracket_entry {
    qv_aiq_ae_output output;
    qv_aiq_exposure exposure;
    qv_aiq_sensor_exposure sensor_exposure;
    qv_aiq_flash_setting flash;
} qv_aiq_ae_bracket_entry;
QV_PIN_SIZE_32(qv_aiq_ae_bracket_entry, 84);

/** Read `count` results through `outputs`; the other fields are their storage. */
typedef struct qv_aiq_ae_bracket_set {
    uint8_t count;
    qv_aiq_ae_output** outputs;
    qv_aiq_ae_output* output_pointers[QV_AIQ_AE_BRACKET_CAPACITY];
    qv_aiq_ae_bracket_entry entries[QV_AIQ_AE_BRACKET_CAPACITY];
} qv_aiq_ae_bracket_set;
QV_PIN_SIZE_32(qv_aiq_ae_bracket_set, 448);

/* ---- Auto focus ---- */

enum { QV_AIQ_FOCUS_AUTO = 0, QV_AIQ_FOCUS_INFINITY = 1, QV_AIQ_FOCUS_HYPERFOCAL = 2, QV_AIQ_FOCUS_MANUAL = 3 };

/** Every range but the macro range is searched as the normal one. */
enum { QV_AIQ_FOCUS_RANGE_NORMAL = 0, QV_AIQ_FOCUS_RANGE_MACRO = 1, QV_AIQ_FOCUS_RANGE_FULL = 2 };

enum { QV_AIQ_FOCUS_WINDOW_AUTO = 0, QV_AIQ_FOCUS_WINDOW_CALLER = 1 };

enum {
    QV_AIQ_ASSIST_AUTO = 0, /**< ask for the assist light in a dark scene */
    QV_AIQ_ASSIST_ON = 1,   /**< ask for it in a dim scene too */
    QV_AIQ_ASSIST_OFF = 2
};

enum {
    QV_AIQ_MANUAL_FOCUS_HOLD = 0,
    QV_AIQ_MANUAL_FOCUS_DISTANCE = 1,
    QV_AIQ_MANUAL_FOCUS_LENS_POSITION = 2,
    QV_AIQ_MANUAL_FOCUS_IMAGE_DISTANCE = 3
};

typedef struct qv_aiq_focus_manual {
    int32_t distance_mm; /**< of the object */
    int32_t lens_position;
    int32_t image_distance_um; /**< from the lens to the sensor */
    uint8_t kind;              /**< QV_AIQ_MANUAL_FOCUS_*: which of the three counts */
} qv_aiq_focus_manual;
QV_PIN_SIZE(qv_aiq_focus_manual, 16);

typedef struct qv_aiq_af_window {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
} qv_aiq_af_window;
QV_PIN_SIZE(qv_aiq_af_window, 16);

typedef struct qv_aiq_af_settings {
    qv_aiq_frame_kind frame_kind;
    int32_t lens_position;             /**< last commanded to the actuator */
    uint64_t lens_move_time_us;        /**< when, on the time axis of the statistics */
    uint32_t focus_mode;               /**< QV_AIQ_FOCUS_AUTO to QV_AIQ_FOCUS_MANUAL */
    uint32_t focus_range;              /**< QV_AIQ_FOCUS_RANGE_* */
    uint32_t window_mode;              /**< QV_AIQ_FOCUS_WINDOW_* */
    uint32_t assist_mode;              /**< QV_AIQ_ASSIST_* */
    const qv_aiq_af_window* window;    /**< for QV_AIQ_FOCUS_WINDOW_CALLER */
    const qv_aiq_focus_manual* manual; /**< null: the last manual values stay */
    uint8_t restart;                   /**< non-zero: start a fresh search */
} qv_aiq_af_settings;
QV_PIN_SIZE_32(qv_aiq_af_settings, 48);
QV_PIN_OFFSET_32(qv_aiq_af_settings, restart, 40);

enum {
    QV_AIQ_AF_IDLE = 0,
    QV_AIQ_AF_FIRST_PHASE = 1,  /**< searching for the direction of the peak */
    QV_AIQ_AF_SECOND_PHASE = 2, /**< searching for the peak */
    QV_AIQ_AF_FOCUSED = 3,
    QV_AIQ_AF_FAILED = 4
};

typedef struct qv_aiq_af_output {
    uint32_t status;       /**< QV_AIQ_AF_IDLE to QV_AIQ_AF_FAILED */
    uint32_t distance_mm;  /**< of the object in focus; 10000 at or beyond infinity */
    int32_t lens_position; /**< where to drive the actuator */
    uint32_t move;         /**< 1: the lens is not there yet */
    uint8_t assist_light;  /**< 1: the scene is too dark to focus without a light */
    uint8_t final_reached; /**< 1: the search has ended and its last position has been handed out */
} qv_aiq_af_output;
QV_PIN_SIZE(qv_aiq_af_output, 20);
QV_PIN_OFFSET(qv_aiq_af_output, assist_light, 16);

enum { QV_AIQ_AF_BRACKET_CENTRED = 0, QV_AIQ_AF_BRACKET_TO_MACRO = 1, QV_AIQ_AF_BRACKET_TO_INFINITY = 2 };
enum { QV_AIQ_AF_BRACKET_CAPACITY = 12 };

typedef struct qv_aiq_af_bracket_request {
    uint8_t count; /**< at most QV_AIQ_AF_BRACKET_CAPACITY */
    uint32_t reserved1[2];
    int32_t start_position;
    uint32_t reserved2[2];
    uint32_t direction; /**< QV_AIQ_AF_BRACKET_CENTRED, _TO_MACRO or _TO_INFINITY */
} qv_aiq_af_bracket_request;
QV_PIN_SIZE(qv_aiq_af_bracket_request, 28);
QV_PIN_OFFSET(qv_aiq_af_bracket_request, start_position, 12);

/** One entry in each array for each requested step. */
typedef struct qv_aiq_af_bracket_set {
    uint16_t* distances_mm;
    int32_t* lens_positions;
} qv_aiq_af_bracket_set;
QV_PIN_SIZE_32(qv_aiq_af_bracket_set, 8);

/* ---- Auto white balance ---- */

/** The presets hold the white point within a range of colour temperatures, given here with its default. */
enum {
    QV_AIQ_AWB_AUTO = 0,
    QV_AIQ_AWB_DAYLIGHT = 1,     /**< 5000..7000 K */
    QV_AIQ_AWB_CLOUDY = 2,       /**< 5500..9000 K */
    QV_AIQ_AWB_OVERCAST = 3,     /**< 6000..7000 K */
    QV_AIQ_AWB_FLUORESCENT = 4,  /**< 2700..5500 K */
    QV_AIQ_AWB_TUNGSTEN = 5,     /**< 2700..3100 K */
    QV_AIQ_AWB_SUNSET = 6,       /**< 2700..3000 K */
    QV_AIQ_AWB_INDOOR = 7,       /**< 2700..6000 K */
    QV_AIQ_AWB_MANUAL_RANGE = 8, /**< the caller's range */
    QV_AIQ_AWB_MANUAL_POINT = 9, /**< what lies at the caller's position is white */
    QV_AIQ_AWB_MIXED_LIGHT = 10, /**< 2700..6500 K */
    QV_AIQ_AWB_CANDLELIGHT = 11, /**< 1800..2000 K */
    QV_AIQ_AWB_FLASH = 12,       /**< the white point of the module's flash, else 5500..6500 K */
    QV_AIQ_AWB_SHADE = 13,       /**< 5000..12000 K */
    QV_AIQ_AWB_OUTDOOR = 14      /**< 5000..10000 K */
};

/** Kelvin. */
typedef struct qv_aiq_cct_range {
    uint32_t low;
    uint32_t high;
} qv_aiq_cct_range;
QV_PIN_SIZE(qv_aiq_cct_range, 8);

typedef struct qv_aiq_awb_position {
    uint32_t x;
    uint32_t y;
} qv_aiq_awb_position;
QV_PIN_SIZE(qv_aiq_awb_position, 8);

typedef struct qv_aiq_awb_settings {
    qv_aiq_frame_kind frame_kind;
    uint32_t mode;                             /**< QV_AIQ_AWB_* */
    const qv_aiq_cct_range* cct_range;         /**< for QV_AIQ_AWB_MANUAL_RANGE */
    const qv_aiq_awb_position* white_position; /**< for QV_AIQ_AWB_MANUAL_POINT */
} qv_aiq_awb_settings;
QV_PIN_SIZE_32(qv_aiq_awb_settings, 16);

/** A white point is the pair of ratios that the sensor sees on a grey surface. */
typedef struct qv_aiq_awb_output {
    float r_per_g; /**< the estimated white point */
    float b_per_g;
    float preferred_r_per_g; /**< the white point to apply: it leaves the tuning's preferred cast */
    float preferred_b_per_g;
    uint32_t cct;   /**< correlated colour temperature in kelvin; 0 without a calibrated locus */
    float distance; /**< from convergence: 0 settled, 1 far */
} qv_aiq_awb_output;
QV_PIN_SIZE(qv_aiq_awb_output, 24);

/* ---- Global brightness and contrast enhancement ---- */

enum {
    QV_AIQ_GBCE_FROM_TUNING = -1,
    QV_AIQ_GBCE_FIXED = 0,   /**< the first tuning curve as it is */
    QV_AIQ_GBCE_STRETCH = 1, /**< stretched between the scene's black and white points */
    QV_AIQ_GBCE_ADAPTIVE = 2 /**< also blended with the curves for high contrast and for low light */
};

typedef struct qv_aiq_gbce_settings {
    int32_t selector; /**< QV_AIQ_GBCE_* */
    qv_aiq_frame_kind frame_kind;
    float ev; /**< the exposure compensation given to AE */
} qv_aiq_gbce_settings;
QV_PIN_SIZE(qv_aiq_gbce_settings, 12);

typedef struct qv_aiq_gbce_output {
    uint32_t tone_curve_length;
    uint16_t* tone_curve;       /**< output level, 0..255, by input level */
    uint32_t gain_curve_length; /**< 0: there is no gain curve */
    uint16_t* gain_curve;       /**< gain by input level */
    uint32_t input_range;       /**< levels of the histograms that the curves follow */
} qv_aiq_gbce_output;
QV_PIN_SIZE_32(qv_aiq_gbce_output, 20);

/* ---- Scene detection ---- */

/** One of the values below, or a mask of them. */
typedef uint32_t qv_aiq_scene;
enum {
    QV_AIQ_SCENE_NONE = 0,
    QV_AIQ_SCENE_CLOSE_UP_PORTRAIT = 1,
    QV_AIQ_SCENE_PORTRAIT = 2,
    QV_AIQ_SCENE_LOWLIGHT_PORTRAIT = 4,
    QV_AIQ_SCENE_LOW_LIGHT = 8,
    QV_AIQ_SCENE_ACTION = 16,
    QV_AIQ_SCENE_BACKLIGHT = 32,
    QV_AIQ_SCENE_LANDSCAPE = 64,
    QV_AIQ_SCENE_DOCUMENT = 128,
    QV_AIQ_SCENE_FIREWORK = 256,
    QV_AIQ_SCENE_LOWLIGHT_ACTION = 512,
    QV_AIQ_SCENE_BABY = 1024,
    QV_AIQ_SCENE_BARCODE = 2048
};

typedef struct qv_aiq_dsd_settings {
    const qv_aiq_af_output* af_output; /**< null: the lens is taken to be at infinity */
    qv_aiq_scene scene_mask;           /**< the scenes to look for */
} qv_aiq_dsd_settings;
QV_PIN_SIZE_32(qv_aiq_dsd_settings, 8);

/* ---- Parameter adaptor ---- */

/** The part of the sensor that the frame shows, in sensor pixels, and the scale at which it is read out. */
typedef struct qv_aiq_sensor_crop {
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
    uint8_t horizontal_scale_numerator;
    uint8_t horizontal_scale_denominator;
    uint8_t vertical_scale_numerator;
    uint8_t vertical_scale_denominator;
} qv_aiq_sensor_crop;
QV_PIN_SIZE(qv_aiq_sensor_crop, 12);

typedef struct qv_aiq_pa_settings {
    qv_aiq_frame_kind frame_kind;
    const qv_aiq_sensor_crop* crop;
    const qv_aiq_awb_output* awb_output;
    const qv_aiq_exposure* exposure; /**< optional */
} qv_aiq_pa_settings;
QV_PIN_SIZE_32(qv_aiq_pa_settings, 16);

typedef struct qv_aiq_shading_head {
    uint8_t reserved[10];
    uint16_t table_count; /**< 1 once the tables are filled */
    uint16_t width;
    uint16_t height;
} qv_aiq_shading_head;
QV_PIN_SIZE(qv_aiq_shading_head, 16);

typedef struct qv_aiq_shading {
    qv_aiq_shading_head* head;
    uint8_t* reserved; /**< eight zero bytes */
    uint16_t* tables;  /**< four planes of width x height gains in the sensor's Bayer order; 4096 is 1.0 */
} qv_aiq_shading;
QV_PIN_SIZE_32(qv_aiq_shading, 12);

typedef struct qv_aiq_pa_output {
    qv_aiq_shading* shading; /**< null: keep the tables in use */
    float* color_matrix;     /**< 3 x 3, row by row */
    uint16_t* black_levels;  /**< four channels, in 1/256 of a sensor code */
    float brightness_factor;
    float mean_level; /**< of the colour-corrected frame, 0..1 */
} qv_aiq_pa_output;
QV_PIN_SIZE_32(qv_aiq_pa_output, 20);

/* ---- Statistics ---- */

/** The means of the four Bayer channels over one cell of the frame. */
typedef struct qv_aiq_color_cell {
    uint8_t gr;
    uint8_t r;
    uint8_t b;
    uint8_t gb;
    uint8_t saturation; /**< how much of the cell is clipped */
} qv_aiq_color_cell;
QV_PIN_SIZE(qv_aiq_color_cell, 5);

typedef struct qv_aiq_color_grid {
    qv_aiq_color_cell* cells; /**< row by row */
    uint16_t width;
    uint16_t height;
} qv_aiq_color_grid;
QV_PIN_SIZE_32(qv_aiq_color_grid, 8);

/** The responses of two sharpness filters, one value a cell, row by row. */
typedef struct qv_aiq_focus_grid {
    uint16_t width;
    uint16_t height;
    uint16_t block_width; /**< pixels of one cell */
    uint16_t block_height;
    int32_t* response_a;
    int32_t* response_b;
} qv_aiq_focus_grid;
QV_PIN_SIZE_32(qv_aiq_focus_grid, 16);

enum { QV_AIQ_HISTOGRAM_MAX_BINS = 256 };

/** Histograms made outside the library. The first four arrays are red, green, blue and luma; any may be null. */
typedef struct qv_aiq_histogram_set {
    uint32_t reserved[2];
    uint32_t width; /**< of the grid that was counted */
    uint32_t height;
    uint32_t bin_count;
    uint32_t* bins[6];
    uint32_t totals[6];
} qv_aiq_histogram_set;
typedef qv_aiq_histogram_set qv_aiq_histogram;
QV_PIN_SIZE_32(qv_aiq_histogram_set, 68);

/** One frame's statistics, with the results in effect when it was exposed. Any pointer may be null; none is kept. */
typedef struct qv_aiq_frame_statistics {
    uint64_t time_us;
    const qv_aiq_ae_output* ae_output;
    const qv_aiq_af_output* af_output; /**< while it asks for the assist light, AE holds its exposure */
    const qv_aiq_color_grid* color_grid;
    const qv_aiq_focus_grid* focus_grid;
    const qv_aiq_histogram_set* histograms;
    const qv_aiq_awb_output* awb_output;
    const qv_face_list* faces; /**< in the 0..8192 space; the first ten count */
    uint32_t orientation;      /**< QV_AIQ_ORIENTATION_* */
} qv_aiq_frame_statistics;
QV_PIN_SIZE_32(qv_aiq_frame_statistics, 40);
QV_PIN_OFFSET_32(qv_aiq_frame_statistics, orientation, 36);

/** Which edge of the frame the ground lies at. */
enum {
    QV_AIQ_ORIENTATION_UNKNOWN = 0,
    QV_AIQ_ORIENTATION_UPRIGHT = 1,
    QV_AIQ_ORIENTATION_GROUND_LEFT = 2,
    QV_AIQ_ORIENTATION_UPSIDE_DOWN = 3,
    QV_AIQ_ORIENTATION_GROUND_RIGHT = 4
};

/* ---- Functions ---- */

QV_BEGIN_DECLS

/**
 * Creates a handle for statistics grids of up to max_grid_width x max_grid_height cells; null without memory.
 * `nvm` (the module's calibration image), `aiqd` (from qv_aiq_get_aiqd_data), `cmc` and `makernote` may be null. Only
 * the makernote store must outlive the call, and the handle. An algorithm that the tuning cannot support is left out,
 * and its run function says so.
 */
qv_aiq_context* qv_aiq_init(const qv_aiq_tuning_binary* tuning, const qv_data_ref* nvm, const qv_data_ref* aiqd,
                            uint32_t max_grid_width, uint32_t max_grid_height, const struct qv_cmc_sections* cmc,
                            struct qv_mkn_buffer* makernote);

/** Destroys a handle and every result that it handed out. Accepts null. */
void qv_aiq_deinit(qv_aiq_context* aiq);

/** Copies one frame's statistics for the runs that follow. A grid with more cells than the maximum is ignored. */
qv_status qv_aiq_statistics_set(qv_aiq_context* aiq, const qv_aiq_frame_statistics* statistics);

/**
 * Decides the exposure of a coming frame. Run it once before the first statistics, for the first exposure.
 * QV_ERR_ARGUMENT for an EV or a manual gain that is not finite.
 */
qv_status qv_aiq_ae_run(qv_aiq_context* aiq, const qv_aiq_ae_settings* settings, qv_aiq_ae_output** output);

/** Decides where the lens goes. QV_ERR_DATA before the first statistics; QV_ERR_ARGUMENT without a focus grid. */
qv_status qv_aiq_af_run(qv_aiq_context* aiq, const qv_aiq_af_settings* settings, qv_aiq_af_output** output);

/** Estimates the colour of the light. */
qv_status qv_aiq_awb_run(qv_aiq_context* aiq, const qv_aiq_awb_settings* settings, qv_aiq_awb_output** output);

/** Builds the tone curves. `settings` may be null. The result is null when the tuning has no curves. */
qv_status qv_aiq_gbce_run(qv_aiq_context* aiq, const qv_aiq_gbce_settings* settings, qv_aiq_gbce_output** output);

/** Classifies the scene. The answer changes once eight frames in a row agree. */
qv_status qv_aiq_dsd_run(qv_aiq_context* aiq, const qv_aiq_dsd_settings* settings, qv_aiq_scene* scene);

/** Derives the colour matrix, black levels and shading tables. QV_ERR_DATA when the tuning has no shading grids. */
qv_status qv_aiq_pa_run(qv_aiq_context* aiq, const qv_aiq_pa_settings* settings, qv_aiq_pa_output** output);

/** Lists the lens positions of a focus bracket. It does not move the lens. */
qv_status qv_aiq_af_bracket(qv_aiq_context* aiq, const qv_aiq_af_bracket_request* request, qv_aiq_af_bracket_set** set);

/** Plans three exposures and completes each in sensor units. */
qv_status qv_aiq_ae_bracket(qv_aiq_context* aiq, const qv_aiq_ae_bracket_request* request, qv_aiq_ae_bracket_set** set);

/** Gives what the library has learnt, for the next qv_aiq_init. Valid until the next call or qv_aiq_deinit. */
qv_status qv_aiq_get_aiqd_data(qv_aiq_context* aiq, qv_data_ref* aiqd);

/** Creates a bracket set for qv_aiq_ae_bracket_run; null without memory. */
qv_aiq_ae_bracket_set* qv_aiq_ae_bracket_init(void);

/** Plans the three exposures of a bracket, in physical units only. */
qv_status qv_aiq_ae_bracket_run(const qv_aiq_ae_bracket_request* request, qv_aiq_ae_bracket_set* set);

/** Destroys a set made by qv_aiq_ae_bracket_init. Accepts null. */
void qv_aiq_ae_bracket_deinit(qv_aiq_ae_bracket_set* set);

QV_END_DECLS

#endif
