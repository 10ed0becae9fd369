/* The camera-module characterisation (CMC): records 1 to 20 of an AIQB blob, which describe sensor and lens. */
#ifndef QV_CMC_H
#define QV_CMC_H

#include <qv/types.h>

QV_BEGIN_DECLS

/**
 * Views into checked copies of the records; all views of a record are null when it is absent or was refused.
 * A numbered view points at its record's 8-byte head, and those after it at the record's arrays, which may be
 * unaligned.
 */
typedef struct qv_cmc_sections {
    const void* cmc_identity; /**< record 1 */
    const void* identity_text;
    const void* sensor;       /**< record 2: size, bit depth and Bayer order */
    const void* black_levels; /**< record 3 */
    const void* black_level_entries;
    const void* cmc_record_5;
    const void* cmc_record_6;
    const void* record_6_values;
    const void* sensitivity; /**< record 7 */
    const void* cmc_record_8;
    const void* cmc_record_9;
    const void* cmc_shading_grids; /**< record 10: the shading that the ISP corrects */
    const void* shading_grid_list;
    const void* first_shading_grid;
    const void* cmc_shading_tables; /**< record 11: the factors that turn a module's NVM gains into record 10 */
    const void* shading_table_list;
    const void* first_shading_table;
    const void* cmc_geometric_distortion; /**< record 12 */
    const void* cmc_record_13;            /**< record 13: lens and focus actuator */
    const void* f_numbers;
    const void* cmc_record_14;
    const void* record_14_entries;
    const void* cmc_record_15; /**< record 15: the fall-back locus and the golden module's light sources */
    const void* locus_lights;
    const void* locus_ends;
    const void* locus_starts;
    const void* golden_lights;
    const void* cmc_record_16; /**< record 16: flash chromaticity */
    const void* flash_points;
    const void* nvm_info;      /**< record 17 */
    const void* light_sources; /**< record 18 */
    const void* light_source_entries;
    const void* analog_gain; /**< record 19 */
    const void* analog_gain_segments;
    const void* analog_gain_table;
    const void* digital_gain;            /**< record 20 */
    const void* digital_gain_table_head; /**< from version 102 */
    const void* digital_gain_table;      /**< from version 102, when the record holds all entries */
} qv_cmc_sections;
QV_PIN_SIZE(qv_cmc_sections, 38 * sizeof(void*));
QV_PIN_OFFSET(qv_cmc_sections, cmc_geometric_distortion, 17 * sizeof(void*));
QV_PIN_OFFSET(qv_cmc_sections, cmc_record_16, 27 * sizeof(void*));

/**
 * Copies the characterisation out of an AIQB blob. A later record of an id replaces an earlier one.
 * Returns null when the blob's tag, size or checksum is wrong, or memory runs out. Prints nothing.
 */
qv_cmc_sections* qv_cmc_parser_init(const qv_aiq_tuning_binary* aiqb);

/** Frees what qv_cmc_parser_init returned. Null is accepted. */
void qv_cmc_parser_deinit(qv_cmc_sections* sections);

QV_END_DECLS

#endif
