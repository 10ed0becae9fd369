/* Image pipes: HDR capture, automatic red-eye correction, and the framework that both are built on.
 *
 * A pipe is a fixed chain of engines that pass buffer containers to each other. It runs once, on its caller's thread,
 * and takes no lock. Pipes share no state. */
#ifndef QV_IPF_H
#define QV_IPF_H

#include <qv/frame.h>
#include <qv/types.h>

QV_BEGIN_DECLS

/* ---- What the caller provides: device memory and the ISP's acceleration channel ---- */

/** Memory that both the host and the ISP can address. */
typedef struct qv_ipf_devmem_ops {
    void* context; /**< the first argument of every operation */
    /** A buffer handle; null on failure and for a size of 0. */
    void* (*allocate)(void* context, uint32_t size);
    /** Ends the handle, whatever the result. */
    int32_t (*release)(void* context, void* buffer);
    /** Where the host reads and writes the buffer. */
    void* (*user_address)(void* context, void* buffer);
    /** Where the ISP sees the buffer. */
    uint32_t (*device_address)(void* context, void* buffer);
    /** The pipes never call it. */
    int32_t (*set_value)(void* context);
} qv_ipf_devmem_ops;
QV_PIN_SIZE_32(qv_ipf_devmem_ops, 24);

/** The direction of a bound buffer, as the ISP program sees it. */
enum { QV_IPF_BIND_READ = 1, QV_IPF_BIND_WRITE = 2 };

/** The ISP programs, by resource index. */
enum {
    QV_IPF_PROGRAM_DEGHOST = 1,
    QV_IPF_PROGRAM_FUSION = 2,
    QV_IPF_PROGRAM_MULTIRES = 3,
    QV_IPF_PROGRAM_WARP = 4,
    QV_IPF_PROGRAM_POSTPROC = 5
};

/** Runs one ISP program: create, query, load, send, bind, start, release. A result other than 0 is a failure. */
typedef struct qv_ipf_acc_ops {
    void* reserved; /**< null */
    /** An acceleration handle; null on failure. */
    void* (*create)(void);
    /** 0 when the channel is ready. */
    int32_t (*query)(void* acc);
    /** A program block from malloc(), which the pipe frees; null on failure. */
    void* (*load_program_file)(void* acc, const char* path, uint32_t* block_size);
    /** The same for one of QV_IPF_PROGRAM_*. */
    void* (*load_program_resource)(void* acc, uint32_t index, uint32_t* block_size);
    int32_t (*send_program)(void* acc, void* block, uint32_t block_size);
    /** `direction` is one of QV_IPF_BIND_*. */
    int32_t (*bind_buffer)(void* acc, uint32_t device_address, uint32_t direction, uint32_t size);
    /** Returns when the program has run. The pipes pass the value 1. */
    int32_t (*start)(void* acc, uint32_t value);
    /** Ends the handle, whatever the result. */
    int32_t (*release)(void* acc);
} qv_ipf_acc_ops;
QV_PIN_SIZE_32(qv_ipf_acc_ops, 36);

/** A device buffer, and the image in it if it holds one. */
typedef struct qv_ipf_device_frame {
    void* user_address;
    uint32_t device_address;
    uint32_t size; /**< bytes of the buffer */
    void* handle;  /**< from qv_ipf_devmem_ops */
    qv_frame_descr frame;
} qv_ipf_device_frame;
QV_PIN_SIZE_32(qv_ipf_device_frame, 44);
QV_PIN_OFFSET_32(qv_ipf_device_frame, frame, 16);

/* ---- HDR capture: create, configure, execute once, destroy ---- */

typedef struct qv_ipf_hdr_pipe qv_ipf_hdr_pipe;

/** Builds the pipe for three exposures of one scene; the middle one is the reference. Records and tables are copied.
 *
 * The frames are 4:2:0 and share one size, even and at most 16384 a side. Their rows are packed (the stride is the
 * width) and their buffers hold them whole. Anything else gives QV_ERR_ARGUMENT. On failure `*pipe` is null, which
 * the other three functions accept. */
qv_status qv_ipf_pipes_hdr_create(qv_ipf_hdr_pipe** pipe, const qv_ipf_device_frame* const inputs[3],
                                  const qv_ipf_device_frame* output, const qv_ipf_acc_ops* acc, const void* unused,
                                  const qv_ipf_devmem_ops* devmem);

/** Sizes the intermediate results. After a failure, execute fails too. */
qv_status qv_ipf_pipes_hdr_configure(qv_ipf_hdr_pipe* pipe);

/** Merges the frames into the output buffer and writes 0 to `*result`, which may be null.
 *
 * QV_OK means that the output holds a picture: the merged one, or a copy of the reference when neither outer frame
 * could be aligned. The outer frames' buffers are overwritten; the reference's never is. */
qv_status qv_ipf_pipes_hdr_execute(qv_ipf_hdr_pipe* pipe, uint32_t* result);

/** Frees the pipe and every device buffer that it allocated. */
qv_status qv_ipf_pipes_hdr_destroy(qv_ipf_hdr_pipe* pipe);

/* ---- Automatic red-eye correction: create, configure, execute once, destroy ---- */

typedef struct qv_ipf_pipe qv_ipf_pipe;

/** Builds the pipe for one still. The descriptor and its image must outlive the pipe.
 *
 * The still is NV12 or I420 with even sides, or PACKED32. Its rows may be padded (a stride of 0 means that they are
 * not), and its size covers them. Anything else gives QV_ERR_ARGUMENT. On failure `*pipe` is null, which the other
 * three functions accept. */
qv_status qv_ipf_pipes_auto_redeye_create(qv_ipf_pipe** pipe, const qv_frame_descr* frame);

/** Sizes the intermediate results. After a failure, execute fails too. */
qv_status qv_ipf_pipes_auto_redeye_configure(qv_ipf_pipe* pipe);

/** Finds the eyes and hands back a corrected copy of the still, or null on failure. The caller frees the copy's data
 * and its descriptor with free(). */
qv_status qv_ipf_pipes_auto_redeye_execute(qv_ipf_pipe* pipe, qv_frame_descr** corrected);

/** Frees the pipe, but not the copy that it handed back. */
qv_status qv_ipf_pipes_auto_redeye_destroy(qv_ipf_pipe* pipe);

/* ---- Buffer containers and lists ---- */

/** What a container holds. The three device kinds have a qv_ipf_device_frame as their header. */
typedef int32_t qv_ipf_container_kind;
enum {
    QV_IPF_KIND_FRAME = 4096, /**< header: qv_frame_descr */
    QV_IPF_KIND_EXPOSURE_TABLE = 4098,
    QV_IPF_KIND_DEVICE = 4100,       /**< never bound: a program finds it through its parameter block */
    QV_IPF_KIND_DEVICE_READ = 4101,  /**< bound with QV_IPF_BIND_READ */
    QV_IPF_KIND_DEVICE_WRITE = 4102, /**< bound with QV_IPF_BIND_WRITE */
    QV_IPF_KIND_HDR_STATE = 8192,
    QV_IPF_KIND_TRANSFORM = 8193,
    QV_IPF_KIND_VALUE = 8194,
    QV_IPF_KIND_FACE_LIST = 12288 /**< header: qv_face_list */
};

/** What an engine declares of one input, output or device buffer. */
typedef struct qv_ipf_container_descr {
    int32_t is_list; /**< 0: no operation supports a container that is a list */
    qv_ipf_container_kind kind;
    int32_t count;
    uint32_t data_size; /**< bytes */
    void* header;
    uint32_t header_size; /**< bytes */
} qv_ipf_container_descr;
QV_PIN_SIZE_32(qv_ipf_container_descr, 24);

typedef struct qv_ipf_descr_list {
    qv_ipf_container_descr* items;
    int32_t count;
} qv_ipf_descr_list;
QV_PIN_SIZE_32(qv_ipf_descr_list, 8);

/** One value on its way through a pipe. Consumers share their producer's header and data. */
typedef struct qv_ipf_buffer_container {
    int32_t is_list;
    qv_ipf_container_kind kind;
    int32_t count;
    uint32_t data_size;
    void* header;
    uint32_t header_size;
    void** cell; /**< holds the data pointer or, for a device kind, the buffer handle */
} qv_ipf_buffer_container;
QV_PIN_SIZE_32(qv_ipf_buffer_container, 28);

/** The list, its array and its containers' cells are blocks from malloc(). */
typedef struct qv_ipf_buffer_list {
    qv_ipf_buffer_container* items;
    int32_t count;
} qv_ipf_buffer_list;
QV_PIN_SIZE_32(qv_ipf_buffer_list, 8);

/** One container for each descriptor, with no header and an empty cell. Null on failure. */
qv_ipf_buffer_list* qv_ipf_buffer_list_create(const qv_ipf_descr_list* descriptors);

/** The same, handed back through `list`. No descriptor list gives no list, which is not a failure. */
qv_status qv_ipf_buffer_list_create_from_descr(const qv_ipf_descr_list* descriptors, qv_ipf_buffer_list** list);

/** A list of one container that borrows the frame's descriptor and data. Null on failure. */
qv_ipf_buffer_list* qv_ipf_buffer_list_create_from_frame(const qv_frame_descr* frame);

/** Frees the list and its cells, but neither headers nor data. */
void qv_ipf_buffer_list_destroy(qv_ipf_buffer_list* list);

/** Allocates a zeroed header and zeroed data on the heap. */
qv_status qv_ipf_buffer_container_init(qv_ipf_buffer_container* container);

/** Allocates the header alone. */
qv_status qv_ipf_buffer_container_init_header(qv_ipf_buffer_container* container);

/** Allocates the data: on the heap or, for a device kind, through `devmem`, filling in the header. A device kind gets
 * nothing without a table or with a size of 0. */
qv_status qv_ipf_buffer_container_init_data(qv_ipf_buffer_container* container, const qv_ipf_devmem_ops* devmem);

/** Releases the data and empties the cell. A device kind needs `devmem`. */
void qv_ipf_buffer_container_dealloc_data(qv_ipf_buffer_container* container, const qv_ipf_devmem_ops* devmem);

/** Frees the header and heap data. A device buffer is not released. */
void qv_ipf_buffer_container_deinit(qv_ipf_buffer_container* container);

/** Points the container at a header and data, and returns the data. */
void* qv_ipf_buffer_container_populate(qv_ipf_buffer_container* container, void* header, void* data);

/** The header as a frame whose data is the container's; null when there is no header. */
qv_frame_descr* qv_ipf_buffer_container_to_frame(qv_ipf_buffer_container* container);

/** Points the container at the frame and its data. Callers link against this spelling. */
void qv_ipf_bufffer_container_from_frame(qv_ipf_buffer_container* container, qv_frame_descr* frame);

/** Makes `state` the header, puts its first 32-bit word in the cell, and returns the cell. */
void** qv_ipf_buffer_container_from_hdr_state(qv_ipf_buffer_container* container, void* state);

/** The host's address of a device container's buffer; null without a header. */
void* qv_ipf_buffer_container_get_usr_data_from_container(const qv_ipf_buffer_container* container);

/** The ISP's address of a device container's buffer; 0 without a header. */
uint32_t qv_ipf_buffer_container_get_isp_data_from_container(const qv_ipf_buffer_container* container);

/** The bytes of a device container's buffer; 0 without a header. */
uint32_t qv_ipf_buffer_container_get_isp_data_size_from_container(const qv_ipf_buffer_container* container);

/* ---- Engines ---- */

typedef struct qv_ipf_engine_descr qv_ipf_engine_descr;

/** One step of an engine. A list that the engine did not declare is null. */
typedef qv_status (*qv_ipf_engine_step)(qv_ipf_engine_descr* engine, qv_ipf_buffer_list* inputs,
                                        qv_ipf_buffer_list* outputs, qv_ipf_buffer_list* devices);

/** An engine; its private state follows. One that hands back device descriptors runs on the ISP. */
struct qv_ipf_engine_descr {
    const char* program_file; /**< null: load `program_index` */
    int32_t program_index;    /**< one of QV_IPF_PROGRAM_* */
    uint8_t skip_start;       /**< the program is loaded and bound, but not started */
    /** Hands back the lists below, sized from the inputs' headers, or null for none. Its status is not looked at. */
    qv_status (*prepare)(qv_ipf_engine_descr* engine, qv_ipf_buffer_list* inputs, qv_ipf_descr_list** outputs,
                         qv_ipf_descr_list** devices);
    qv_ipf_engine_step pre_run;  /**< ISP engines: fills the program's buffers */
    qv_ipf_engine_step post_run; /**< ISP engines: its status is not looked at */
    qv_ipf_engine_step run;      /**< host engines */
    void (*deinit)(qv_ipf_engine_descr* engine);
    qv_ipf_descr_list inputs; /**< the engine needs at least this many links */
    qv_ipf_descr_list outputs;
    qv_ipf_descr_list devices; /**< buffers that exist only while the program runs */
};
QV_PIN_SIZE_32(qv_ipf_engine_descr, 56);
QV_PIN_OFFSET_32(qv_ipf_engine_descr, prepare, 12);

/** A descriptor for a pipe's input or output node: deinit is its only operation. Null on failure. */
qv_ipf_engine_descr* qv_ipf_node_descr_create(void);

/* ---- Pipes: create, set the input, add each engine and then the output node, init, execute once, destroy ---- */

enum { QV_IPF_MAX_OUTPUTS = 20 };

typedef struct qv_ipf_input_link {
    qv_ipf_engine_descr* source;
    int32_t output_index;
    int32_t filled; /**< 1 once the link is set */
} qv_ipf_input_link;
QV_PIN_SIZE_32(qv_ipf_input_link, 12);

/** Link k feeds input k of an engine. One block from malloc(): free() a set that no pipe has taken. */
typedef struct qv_ipf_input_link_set {
    qv_ipf_input_link* links;
    int32_t count;
} qv_ipf_input_link_set;
QV_PIN_SIZE_32(qv_ipf_input_link_set, 8);

/** A pipe with room for `capacity` engines. The tables are copied; a pipe of host engines needs none. */
qv_status qv_ipf_pipe_create(const char* name, int32_t capacity, qv_ipf_pipe** pipe, const qv_ipf_acc_ops* acc,
                             const void* unused, const qv_ipf_devmem_ops* devmem);

/** On success the pipe owns the node and the list. The containers' headers and data stay the caller's. */
qv_status qv_ipf_pipe_set_input(qv_ipf_pipe* pipe, qv_ipf_engine_descr* node, qv_ipf_buffer_list* inputs);

/** A set of `count` links, of which link `position` (0 when negative) is filled. Pass -1 for the unused arguments. */
qv_status qv_ipf_pipe_engine_input_container_create(qv_ipf_input_link_set** links, qv_ipf_engine_descr* source,
                                                    int32_t output_index, int32_t unused1, int32_t position,
                                                    int32_t unused2, int32_t count);

/** Fills one more link. */
qv_status qv_ipf_pipe_engine_input_container_add(qv_ipf_input_link_set* links, qv_ipf_engine_descr* source,
                                                 int32_t output_index, int32_t unused, int32_t position);

/** Appends an engine, or last the output node. On success the pipe owns the engine and the links; QV_ERR_GENERAL
 * when it is full. */
qv_status qv_ipf_pipe_add_engine(qv_ipf_pipe* pipe, qv_ipf_engine_descr* engine, qv_ipf_input_link_set* links);

/** Prepares the engines. QV_ERR_ARGUMENT unless the pipe is full and every link names an earlier engine's output. */
qv_status qv_ipf_pipe_init_engines(qv_ipf_pipe* pipe);

/** Runs the engines up to the first that fails, and returns its status. On success `*results` is the output node's
 * input list, which lives as long as the pipe; the headers and data that engines made for it become the caller's. */
qv_status qv_ipf_pipe_execute_engines(qv_ipf_pipe* pipe, qv_ipf_buffer_list** results);

/** Frees the pipe, its engines and whatever they produced that was not handed to the caller. Accepts null. */
qv_status qv_ipf_pipe_destroy(qv_ipf_pipe* pipe);

/** Prints at most 511 characters to the debugger's output, where the system has one. */
void qv_ipf_debug_print(const char* format, ...);

QV_END_DECLS

#endif
