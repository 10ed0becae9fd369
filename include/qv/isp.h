/*
 * The ISP calculation: it converts the driver's statistics for the 3A library, and turns the 3A results of a frame
 * into the ISP's parameter blocks. A context takes no lock; its owner serialises the calls.
 */
#ifndef QV_ISP_H
#define QV_ISP_H

#include <qv/aiq.h>
#include <qv/types.h>

QV_BEGIN_DECLS

struct qv_cmc_sections;
struct qv_mkn_buffer;

typedef struct qv_isp_2_2_context qv_isp_2_2_context;

/* ---- Statistics ---- */

/** One cell as the ISP writes it. */
typedef struct qv_isp_2_2_raw_cell {
    uint32_t reserved;
    uint32_t count;   /**< samples that were not clipped */
    uint32_t sums[4]; /**< green, red, blue, green */
    uint32_t focus_a;
    uint32_t focus_b;
} qv_isp_2_2_raw_cell;
QV_PIN_SIZE(qv_isp_2_2_raw_cell, 32);

typedef struct qv_isp_2_2_raw_statistics {
    uint32_t driver_words[3]; /**< not read */
    uint32_t width;           /**< cells; the low 16 bits count */
    uint32_t height;
    uint32_t max_width; /**< not read */
    uint32_t max_height;
    uint32_t block_size;    /**< handed on to the focus grid */
    uint32_t block_shift;   /**< log2 of a cell's side, in samples; the low byte counts */
    uint32_t sum_depth;     /**< bits of each sample in the sums */
    const void* cells;      /**< width x height qv_isp_2_2_raw_cell, row by row; they need no alignment */
    const void* extra_data; /**< what follows the cells; not read */
} qv_isp_2_2_raw_statistics;
QV_PIN_SIZE_32(qv_isp_2_2_raw_statistics, 48);
QV_PIN_OFFSET(qv_isp_2_2_raw_statistics, cells, 40);

/* ---- The input of a frame ---- */

/** A mask of the values below. */
typedef uint32_t qv_isp_2_2_effect;
enum {
    QV_ISP_EFFECT_NONE = 0,
    QV_ISP_EFFECT_SKY_BLUE = 0x01,
    QV_ISP_EFFECT_GRASS_GREEN = 0x02,
    QV_ISP_EFFECT_SKIN_WHITEN_LOW = 0x04,
    QV_ISP_EFFECT_SKIN_WHITEN_MEDIUM = 0x08,
    QV_ISP_EFFECT_SKIN_WHITEN_HIGH = 0x10,
    QV_ISP_EFFECT_SEPIA = 0x20,
    QV_ISP_EFFECT_BLACK_AND_WHITE = 0x40, /**< two levels, parted at the frame's mean level */
    QV_ISP_EFFECT_NEGATIVE = 0x80,
    QV_ISP_EFFECT_VIVID = 0x100,         /**< saturation x 1.5 */
    QV_ISP_EFFECT_INVERT_CURVES = 0x200, /**< the curves of a negative, without its YUV conversion */
    QV_ISP_EFFECT_MONO = 0x400
};

/** How much of a group of filters runs. Any other value counts as QV_ISP_FILTER_FULL. */
enum { QV_ISP_FILTER_OFF = 0, QV_ISP_FILTER_REDUCED = 1, QV_ISP_FILTER_FULL = 2 };

/** Every pointer may be null. A level goes from -128 to 127, and 0 is neutral. */
typedef struct qv_isp_2_2_frame_input {
    qv_aiq_frame_kind frame_kind;
    const qv_aiq_sensor_crop* crop;
    const qv_aiq_exposure* exposure;
    const qv_aiq_awb_output* awb_output;
    const qv_aiq_gbce_output* gbce_output;
    const qv_aiq_pa_output* pa_output;
    uint32_t short_curves; /**< 0: a gamma curve of 256 entries and tone curves of 1024; else 257 each */
    uint32_t denoise_mode; /**< QV_ISP_FILTER_... */
    int32_t denoise_level; /**< in the low byte */
    uint32_t sharpen_mode; /**< off, or not */
    int32_t sharpen_level; /**< in the low byte */
    int8_t brightness;
    int8_t contrast;
    int8_t hue;        /**< the ends turn the colours by half a circle */
    int8_t saturation; /**< -128 leaves no colour, 127 five times as much */
    qv_isp_2_2_effect effects;
} qv_isp_2_2_frame_input;
QV_PIN_SIZE_32(qv_isp_2_2_frame_input, 52);
QV_PIN_OFFSET_32(qv_isp_2_2_frame_input, brightness, 44);

/* ---- Parameter blocks. Each has the size in which it goes to the driver, and its reserved bytes are 0. ---- */

typedef struct qv_isp_2_2_wb_gains {
    uint32_t shift;    /**< a gain is its value x 2^shift / 65536 */
    uint32_t gains[4]; /**< green, red, blue, green */
} qv_isp_2_2_wb_gains;
QV_PIN_SIZE(qv_isp_2_2_wb_gains, 20);

/** The colour matrices take the ISP's (a, b, c), where R = a - b + c, G = a + b and B = a - b - c. */
typedef struct qv_isp_2_2_matrix {
    int32_t fraction_bits;
    int32_t entries[9]; /**< row by row */
} qv_isp_2_2_matrix;
QV_PIN_SIZE(qv_isp_2_2_matrix, 40);

/** A 2 x 2 matrix on (Cb, Cr) for each of 16 sectors of hue; 8192 >> hue_sector_shift is 1. */
typedef struct qv_isp_2_2_hue_sectors {
    int16_t matrices[16][4];
} qv_isp_2_2_hue_sectors;
QV_PIN_SIZE(qv_isp_2_2_hue_sectors, 128);

/** The strength of the colours. */
typedef struct qv_isp_2_2_strength {
    uint16_t gains[6]; /**< a gain is its value x 2^exponent / 8192 */
    uint16_t exponent;
    uint16_t knees[4]; /**< between the gains; the ISP needs them distinct, and inside its range */
} qv_isp_2_2_strength;
QV_PIN_SIZE(qv_isp_2_2_strength, 22);
QV_PIN_OFFSET(qv_isp_2_2_strength, knees, 14);

typedef struct qv_isp_2_2_black_level {
    uint32_t enabled;
    uint32_t levels[4]; /**< in the sensor's Bayer order, in 1/64 of a sensor code */
    uint32_t reserved;
} qv_isp_2_2_black_level;
QV_PIN_SIZE(qv_isp_2_2_black_level, 24);

typedef struct qv_isp_2_2_lens_shading {
    uint32_t enabled; /**< 0: all the rest is 0 too */
    uint32_t frame_width;
    uint32_t frame_height;
    uint32_t grid_width;
    uint32_t grid_height;
    uint32_t fraction_bits;
    const uint16_t* tables[4]; /**< grid_width x grid_height gains each, row by row */
} qv_isp_2_2_lens_shading;
QV_PIN_SIZE_32(qv_isp_2_2_lens_shading, 40);
QV_PIN_OFFSET(qv_isp_2_2_lens_shading, tables, 24);

typedef struct qv_isp_2_2_gamma_curve {
    uint32_t flag;         /**< always 1 */
    uint16_t entries[258]; /**< 0..4095; at most 257 are used */
} qv_isp_2_2_gamma_curve;
QV_PIN_SIZE(qv_isp_2_2_gamma_curve, 520);

typedef struct qv_isp_2_2_tone_curve {
    uint32_t flag; /**< always 1 */
    uint16_t entries[1024];
} qv_isp_2_2_tone_curve;
QV_PIN_SIZE(qv_isp_2_2_tone_curve, 2052);

/* The filters' blocks. The tuning gives their values by sensor gain; only the ISP knows what each of them does. */

typedef struct qv_isp_2_2_gain_triple {
    uint32_t values[3];
} qv_isp_2_2_gain_triple;
QV_PIN_SIZE(qv_isp_2_2_gain_triple, 12);

typedef struct qv_isp_2_2_tuning_triple {
    uint16_t values[3];
} qv_isp_2_2_tuning_triple;
QV_PIN_SIZE(qv_isp_2_2_tuning_triple, 6);

typedef struct qv_isp_2_2_gain_quad {
    uint16_t values[4]; /**< follow the sharpen level */
} qv_isp_2_2_gain_quad;
QV_PIN_SIZE(qv_isp_2_2_gain_quad, 8);

typedef struct qv_isp_2_2_gain_quint {
    uint32_t strengths[2]; /**< follow the denoise level */
    uint32_t values[3];
} qv_isp_2_2_gain_quint;
QV_PIN_SIZE(qv_isp_2_2_gain_quint, 20);

typedef struct qv_isp_2_2_gain_octet_u16 {
    uint16_t values[2];
    uint16_t sensitivities[6]; /**< fall as the denoise level rises */
} qv_isp_2_2_gain_octet_u16;
QV_PIN_SIZE(qv_isp_2_2_gain_octet_u16, 16);

/** The values are 13 bits wide and share an exponent. */
typedef struct qv_isp_2_2_gain_octet {
    uint8_t exponent;
    uint8_t reserved;
    uint16_t thresholds[4];
    uint16_t strengths[4]; /**< follow the sharpen level */
    uint16_t upper_limits[2];
    int16_t lower_limits[2]; /**< never above 0 */
} qv_isp_2_2_gain_octet;
QV_PIN_SIZE(qv_isp_2_2_gain_octet, 26);

typedef struct qv_isp_2_2_gain_pair_wb {
    uint32_t values[2];
    uint32_t wb_gains[4]; /**< always 16384 */
} qv_isp_2_2_gain_pair_wb;
QV_PIN_SIZE(qv_isp_2_2_gain_pair_wb, 24);

typedef struct qv_isp_2_2_sharpening {
    int32_t settings[3];
    int32_t limits[3]; /**< from the tuning; the first and the last are equal */
    int32_t kernel[7];
    int32_t second_kernel[6];
    int32_t reserved;
} qv_isp_2_2_sharpening;
QV_PIN_SIZE(qv_isp_2_2_sharpening, 80);

enum { QV_ISP_PARAM_TABLE_WORDS = 56 };

/** One pointer for each block of the ISP. The reserved ones, for blocks that this library leaves alone, are null. */
typedef struct qv_isp_2_2_param_table {
    const qv_isp_2_2_wb_gains* wb_gain_block;
    const qv_isp_2_2_matrix* yuv_conversion_block; /**< colour correction and YCbCr in one */
    const qv_isp_2_2_gain_triple* gain_triple_a;
    const qv_isp_2_2_tuning_triple* tuning_triple;
    const qv_isp_2_2_gain_quad* gain_quad;
    const qv_isp_2_2_gain_octet* gain_octet_block;
    const qv_isp_2_2_gain_octet_u16* gain_octet_u16;
    const uint8_t* hue_sector_shift;
    const qv_isp_2_2_strength* strength_block;
    const uint16_t* tuning_pair_high;
    const uint16_t* tuning_pair_low;
    const uint8_t* byte_pair_constant; /**< two */
    const void* reserved_a;
    const qv_isp_2_2_black_level* black_level_block;
    const qv_isp_2_2_gain_pair_wb* gain_pair_wb_block;
    const qv_isp_2_2_gain_quint* gain_quint_block;
    const qv_isp_2_2_gain_triple* gain_triple_b;
    const uint32_t* constant_triple; /**< three */
    const uint16_t* constant_pair;   /**< two */
    const void* reserved_b;
    const qv_isp_2_2_sharpening* sharpening_block;
    const uint16_t* gain_single;
    const void* reserved_c;
    const qv_isp_2_2_matrix* ccm_block;
    const qv_isp_2_2_matrix* ycbcr_matrix_block; /**< takes R, G and B */
    const qv_isp_2_2_hue_sectors* hue_sector_block;
    const qv_isp_2_2_tone_curve* tone_curve_a; /**< the GBCE's tone curve */
    const qv_isp_2_2_tone_curve* tone_curve_b; /**< the GBCE's gain curve */
    const void* reserved_d;
    const qv_isp_2_2_gamma_curve* gamma_curve[3]; /**< one block for red, green and blue */
    const void* reserved_e;
    const qv_isp_2_2_lens_shading* lens_shading_block; /**< null: keep the tables in use */
    const void* reserved_f[22];
} qv_isp_2_2_param_table;
QV_PIN_SIZE(qv_isp_2_2_param_table, QV_ISP_PARAM_TABLE_WORDS * sizeof(void*));
QV_PIN_OFFSET(qv_isp_2_2_param_table, strength_block, 8 * sizeof(void*));
QV_PIN_OFFSET(qv_isp_2_2_param_table, black_level_block, 13 * sizeof(void*));
QV_PIN_OFFSET(qv_isp_2_2_param_table, ccm_block, 23 * sizeof(void*));
QV_PIN_OFFSET(qv_isp_2_2_param_table, gamma_curve, 29 * sizeof(void*));
QV_PIN_OFFSET(qv_isp_2_2_param_table, lens_shading_block, 33 * sizeof(void*));

/* ---- Functions ---- */

/**
 * Makes a context from records 0x140 to 0x1FF of the tuning, with room for statistics grids of up to `max_grid_width` x
 * `max_grid_height` cells. It keeps neither `tuning` nor `cmc`, which may be null. `makernote` may be null, or must
 * outlive the context. Returns null when the tuning is missing or damaged, or memory runs out.
 */
qv_isp_2_2_context* qv_isp_2_2_init(const qv_aiq_tuning_binary* tuning, uint32_t max_grid_width,
                                    uint32_t max_grid_height, const struct qv_cmc_sections* cmc,
                                    struct qv_mkn_buffer* makernote);

/** Frees a context. Null is accepted. */
void qv_isp_2_2_deinit(qv_isp_2_2_context* context);

/**
 * Makes the 3A library's two grids. They belong to the context and are valid until its next conversion.
 * Returns QV_ERR_DATA, and writes nothing, for a null argument, null cells, more cells than the context has room for,
 * or a depth and block shift that 32-bit sums cannot have.
 */
qv_status qv_isp_2_2_statistics_convert(qv_isp_2_2_context* context, const qv_isp_2_2_raw_statistics* statistics,
                                        qv_aiq_color_grid** color_grid, qv_aiq_focus_grid** focus_grid);

/**
 * Computes the blocks of a frame, and sets `table` to a qv_isp_2_2_param_table that is valid until the next run.
 * Without `input`, or without any record from 0x141 to 0x152 in the tuning, every block has its default.
 * Returns QV_ERR_ARGUMENT when `context` or `table` is null.
 */
qv_status qv_isp_2_2_run(qv_isp_2_2_context* context, const qv_isp_2_2_frame_input* input, qv_data_ref* table);

QV_END_DECLS

#endif
