/*
 * The makernote store: it collects small typed records from the libraries and hands them out as one "MKNT" blob.
 * A store takes no lock; its owner serialises the calls.
 */
#ifndef QV_MKN_H
#define QV_MKN_H

#include <qv/types.h>

#include <stdbool.h>

QV_BEGIN_DECLS

/** The data format of a record, which fixes its element size. Any other value counts as QV_MKN_FMT_S8. */
typedef uint8_t qv_mkn_dfid;
enum {
    QV_MKN_FMT_S8 = 1,
    QV_MKN_FMT_U8 = 2, /**< also raw blocks */
    QV_MKN_FMT_S16 = 3,
    QV_MKN_FMT_U16 = 4,
    QV_MKN_FMT_S32 = 5,
    QV_MKN_FMT_U32 = 6,
    QV_MKN_FMT_S64 = 7,
    QV_MKN_FMT_U64 = 8,
    QV_MKN_FMT_TEXT = 9,
    QV_MKN_FMT_F32 = 14,
    QV_MKN_FMT_F64 = 15,
    QV_MKN_FMT_Q16 = 16, /**< signed 32 bits, 16 of them fraction */
    QV_MKN_FMT_Q16_ALT = 17,
    QV_MKN_FMT_Q8 = 18, /**< signed 16 bits, 8 of them fraction */
    QV_MKN_FMT_Q8_ALT = 19
};

/** The name of a record, in the low 16 bits: 1 to 0x97 the 3A library, 0x100 the plug-in, 0x200 to 0x220 the ISP. */
typedef uint32_t qv_mkn_dnid;

enum {
    QV_MKN_SECOND_SECTION = 0x10000, /**< in a name: the record goes to section 2; as a mode: both sections */
    QV_MKN_KEY_SIZE = 16             /**< bytes of a key */
};

/** Opens a blob; the records follow. */
typedef struct qv_mkn_blob_head {
    uint32_t tag;  /**< "MKNT" */
    uint32_t size; /**< bytes of the blob, this head included */
    uint32_t format[2];
    uint32_t creator;
    uint32_t checksum; /**< sum of the bytes of the records */
} qv_mkn_blob_head;
QV_PIN_SIZE(qv_mkn_blob_head, 24);

/** Opens a record; its data follows. Records are not aligned. */
typedef struct qv_mkn_item_head {
    uint32_t size; /**< bytes of the record, this head included */
    qv_mkn_dfid format;
    uint8_t key_tag; /**< 0: the data is in the clear; else the tag of the key that scrambled it */
    uint16_t name;
} qv_mkn_item_head;
QV_PIN_SIZE(qv_mkn_item_head, 8);

typedef struct qv_mkn_buffer qv_mkn_buffer;

/**
 * Makes an empty, enabled store; null when memory runs out. Section 1 holds `size1` bytes. Section 2 starts there and
 * ends at offset `size2` of the record area, so it holds `size2` - `size1` bytes.
 */
qv_mkn_buffer* qv_mkn_init(uint32_t creator, uint32_t size1, uint32_t size2);

/** Frees a store. Null is accepted. */
void qv_mkn_uninit(qv_mkn_buffer* store);

/** While a store is not enabled, adding to it succeeds and stores nothing. */
qv_status qv_mkn_enable(qv_mkn_buffer* store, uint8_t enabled);

/** Empties both sections. */
qv_status qv_mkn_reset(qv_mkn_buffer* store);

/**
 * Stores `count` elements, over an earlier record of the same format, name and size if there is one.
 * With a `key` (QV_MKN_KEY_SIZE bytes, or null) the data is scrambled, which obscures it but does not protect it.
 * Returns QV_ERR_NO_MEMORY, and changes nothing, when the section is full.
 */
qv_status qv_mkn_add_record(qv_mkn_buffer* store, qv_mkn_dfid format, qv_mkn_dnid name, const void* data,
                            uint32_t count, const char* key);

/**
 * Finishes a blob of section 1, or of both sections when `mode` is QV_MKN_SECOND_SECTION. A filler record (format 0,
 * name 0) then pads section 1; where fewer than 8 bytes are left for one, section 2 follows at once.
 * The blob lies in the store and is valid until the store changes. A null store gives {NULL, 0}.
 */
qv_data_ref qv_mkn_prepare(qv_mkn_buffer* store, int32_t mode);

/** Whether a blob has a printable tag, a size that fits and a right checksum (or the older sum of words). */
bool qv_mkn_is_valid(const qv_data_ref* blob);

/**
 * Finds the first record of the request's format and name that holds at least `request->size` data bytes, and copies
 * that many to `out`, unscrambled if a `key` is given. A size of 0 asks for the record's data size instead.
 * Returns QV_ERR_DATA for an invalid blob and QV_ERR_ARGUMENT when there is no such record.
 */
qv_status qv_mkn_get_record(const qv_data_ref* blob, const char* key, qv_mkn_item_head* request, void* out);

/** Adds every record of `source` to `destination`, as stored. Returns QV_ERR_NO_MEMORY when some did not fit. */
qv_status qv_mkn_merge(qv_mkn_buffer* destination, const qv_mkn_buffer* source);

/** Makes a full store from a copy of a blob, whose checksum is not checked. Null when it is shorter than a head. */
qv_mkn_buffer* qv_mknt_to_mkn(const qv_data_ref* blob);

/**
 * Turns a blob into the other byte order, in place. Returns QV_ERR_DATA, and changes nothing, when the tag is "MKNT" in
 * neither order or a size points outside the blob.
 */
qv_status qv_mkn_change_endianness(const qv_data_ref* blob);

/**
 * Prints records to the standard output: those named `name`, or all when it is 0. Scrambled records are printed only
 * with their `key`. `raw` writes the data bytes as they are. Names come from the enumeration in `header_text` that is
 * typedef'd as qv_mkn_dnid or as `enum_name`; both may be null. Returns QV_ERR_DATA for an invalid blob.
 */
qv_status qv_mkn_print_record(const qv_data_ref* blob, const char* header_text, const char* enum_name, qv_mkn_dnid name,
                              uint8_t raw, const char* key);

QV_END_DECLS

#endif
