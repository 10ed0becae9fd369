/*
 * Builds lists of buffer containers from descriptors and manages the memory behind each one. A
 * container reaches its data through a cell, a separately allocated pointer, while its header
 * hangs off the container itself. Creating a list makes only the items and their cells; the init
 * functions then add headers and data, and a device buffer needs its header first because its
 * handle and addresses are recorded there. Destroying a list frees cells, items and list but no
 * header or data, so owned ones must go earlier, through dealloc_data and deinit.
 */
#include "ipf/owners.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using qv::ipf::ListPtr;

constexpr const char* kListInitNotice = "List init not implemented yet\n";
constexpr const char* kListFreeNotice = "List container free not implemented yet\n";

template <typename T>
T* allocateZeroed(std::size_t count = 1)
{
    return static_cast<T*>(std::calloc(count, sizeof(T)));
}

/// A size of 0 gives null, which is not a failure.
qv_status allocateBlock(void*& block, std::uint32_t size)
{
    // Overwrites `block` without freeing it, so it must not hold the last pointer to owned memory.
    block = size > 0 ? std::calloc(size, 1) : nullptr;
    return block || size == 0 ? QV_OK : QV_ERR_NO_MEMORY;
}

/// Prints `notice` for a container that is a list.
bool refusesList(const qv_ipf_buffer_container& container, const char* notice)
{
    if (container.is_list)
        std::fputs(notice, stdout);
    return container.is_list;
}

// Relies on the device kinds being numbered in one run from QV_IPF_KIND_DEVICE to
// QV_IPF_KIND_DEVICE_WRITE.
bool livesOnDevice(const qv_ipf_buffer_container& container)
{
    return container.kind >= QV_IPF_KIND_DEVICE && container.kind <= QV_IPF_KIND_DEVICE_WRITE;
}

qv_status allocateOnDevice(qv_ipf_buffer_container& container, const qv_ipf_devmem_ops& devmem)
{
    if (!container.header || container.header_size < sizeof(qv_ipf_device_frame))
        return QV_ERR_ARGUMENT;
    auto& buffer = *static_cast<qv_ipf_device_frame*>(container.header);
    // Keeps the frame description and clears the rest, so that no handle or address from an
    // earlier allocation survives a failure.
    buffer = {.frame = buffer.frame};
    if (container.data_size == 0)
        return QV_OK;
    *container.cell = buffer.handle = devmem.allocate(devmem.context, container.data_size);
    if (!buffer.handle)
        return QV_ERR_GENERAL;
    buffer.user_address = devmem.user_address(devmem.context, buffer.handle);
    buffer.device_address = devmem.device_address(devmem.context, buffer.handle);
    buffer.size = container.data_size;
    // If an address is missing, the handle still stands in the cell, where dealloc_data finds it
    // for release.
    return buffer.user_address && buffer.device_address ? QV_OK : QV_ERR_GENERAL;
}

// Gives a zeroed copy when there is no header, which is how the getters at the end come to return
// null or 0.
qv_ipf_device_frame deviceHeader(const qv_ipf_buffer_container* container)
{
    if (!container || !container->header)
        return {};
    return *static_cast<const qv_ipf_device_frame*>(container->header);
}

} // namespace

qv_ipf_buffer_list* qv_ipf_buffer_list_create(const qv_ipf_descr_list* descriptors)
{
    if (!descriptors || descriptors->count < 0 || (descriptors->count > 0 && !descriptors->items))
        return nullptr;
    ListPtr list(allocateZeroed<qv_ipf_buffer_list>());
    if (!list || descriptors->count == 0)
        return list.release();
    list->items = allocateZeroed<qv_ipf_buffer_container>(descriptors->count);
    if (!list->items)
        return nullptr;
    for (const qv_ipf_container_descr& declared : std::span(descriptors->items, descriptors->count)) {
        // The count rises with each item taken up, so it already covers the current one if its
        // cell cannot be allocated.
        qv_ipf_buffer_container& container = list->items[list->count++];
        container.is_list = declared.is_list;
        if (refusesList(container, "allocating list not implemented yet \n"))
            continue;
        container.kind = declared.kind;
        container.count = declared.count;
        container.data_size = declared.data_size;
        container.header_size = declared.header_size;
        container.cell = allocateZeroed<void*>();
        if (!container.cell)
            return nullptr;
    }
    return list.release();
}

qv_status qv_ipf_buffer_list_create_from_descr(const qv_ipf_descr_list* descriptors, qv_ipf_buffer_list** list)
{
    if (!list)
        return QV_ERR_ARGUMENT;
    *list = qv_ipf_buffer_list_create(descriptors);
    // Null descriptors give a null list and QV_OK; any other null from the creation comes back as
    // QV_ERR_NO_MEMORY.
    return *list || !descriptors ? QV_OK : QV_ERR_NO_MEMORY;
}

// Borrows the frame: it becomes the header of the only container, and its pixels are not copied.
// It must outlive the use of the list, and neither dealloc_data nor deinit may run on that
// container, since they free what they find.
qv_ipf_buffer_list* qv_ipf_buffer_list_create_from_frame(const qv_frame_descr* frame)
{
    if (!frame)
        return nullptr;
    qv_ipf_container_descr declared = {
        .kind = QV_IPF_KIND_FRAME, .data_size = frame->size, .header_size = sizeof *frame};
    const qv_ipf_descr_list descriptors = {&declared, 1};
    qv_ipf_buffer_list* const list = qv_ipf_buffer_list_create(&descriptors);
    if (list)
        qv_ipf_bufffer_container_from_frame(list->items, const_cast<qv_frame_descr*>(frame));
    return list;
}

void qv_ipf_buffer_list_destroy(qv_ipf_buffer_list* list)
{
    if (!list)
        return;
    for (const qv_ipf_buffer_container& container : qv::ipf::containersOf(list)) {
        if (!refusesList(container, "List free not implemented yet\n"))
            std::free(container.cell);
    }
    std::free(list->items);
    std::free(list);
}

// Takes the data from the heap whatever the kind; init_data is the one that can allocate on the
// device.
qv_status qv_ipf_buffer_container_init(qv_ipf_buffer_container* container)
{
    const qv_status status = qv_ipf_buffer_container_init_header(container);
    if (status != QV_OK || container->is_list)
        return status;
    return container->cell ? allocateBlock(*container->cell, container->data_size) : QV_ERR_ARGUMENT;
}

qv_status qv_ipf_buffer_container_init_header(qv_ipf_buffer_container* container)
{
    if (!container)
        return QV_ERR_ARGUMENT;
    return refusesList(*container, kListInitNotice) ? QV_OK : allocateBlock(container->header, container->header_size);
}

qv_status qv_ipf_buffer_container_init_data(qv_ipf_buffer_container* container, const qv_ipf_devmem_ops* devmem)
{
    if (container && refusesList(*container, kListInitNotice))
        return QV_OK;
    if (!container || !container->cell)
        return QV_ERR_ARGUMENT;
    // Without device operations nothing is allocated and the cell stays as it was.
    if (livesOnDevice(*container))
        return devmem ? allocateOnDevice(*container, *devmem) : QV_OK;
    return allocateBlock(*container->cell, container->data_size);
}

void qv_ipf_buffer_container_dealloc_data(qv_ipf_buffer_container* container, const qv_ipf_devmem_ops* devmem)
{
    if (!container || refusesList(*container, kListFreeNotice) || !container->cell || !*container->cell)
        return;
    if (!livesOnDevice(*container)) {
        qv_ipf_debug_print("freeing %d - size=%d", container->kind, container->data_size);
        std::free(*container->cell);
        *container->cell = nullptr;
    } else if (devmem) {
        devmem->release(devmem->context, *container->cell);
        *container->cell = nullptr;
    }
}

void qv_ipf_buffer_container_deinit(qv_ipf_buffer_container* container)
{
    if (!container || refusesList(*container, kListFreeNotice))
        return;
    // A device buffer's header names its handle, which is not the heap's to free.
    const bool holdsHandle = livesOnDevice(*container) && container->header_size >= sizeof(qv_ipf_device_frame) &&
                             deviceHeader(container).handle;
    // holdsHandle has to be worked out before this, because it reads the header.
    std::free(container->header);
    container->header = nullptr;
    // A device handle stays in the cell, so dealloc_data can still release it after the header is
    // gone.
    if (container->cell && !holdsHandle) {
        std::free(*container->cell);
        *container->cell = nullptr;
    }
}

// Swaps in the caller's pointers without freeing the ones they replace. The result is `data`, so
// null means either a refused container or null data.
void* qv_ipf_buffer_container_populate(qv_ipf_buffer_container* container, void* header, void* data)
{
    if (!container || container->is_list || !container->cell)
        return nullptr;
    container->header = header;
    return *container->cell = data;
}

// After init_data the new block is known only to the cell, so the descriptor's pointer is brought
// into line with it here.
qv_frame_descr* qv_ipf_buffer_container_to_frame(qv_ipf_buffer_container* container)
{
    if (!container || container->is_list || !container->header || !container->cell)
        return nullptr;
    auto* const frame = static_cast<qv_frame_descr*>(container->header);
    // A borrowed descriptor already agrees with its cell, and may be read-only.
    if (frame->data != *container->cell)
        frame->data = *container->cell;
    return frame;
}

void qv_ipf_bufffer_container_from_frame(qv_ipf_buffer_container* container, qv_frame_descr* frame)
{
    if (frame)
        qv_ipf_buffer_container_populate(container, frame, frame->data);
}

void** qv_ipf_buffer_container_from_hdr_state(qv_ipf_buffer_container* container, void* state)
{
    if (state) {
        std::uint32_t firstWord;
        // The state's first four bytes are taken as the address of its data; copying them makes no
        // demand on alignment.
        std::memcpy(&firstWord, state, sizeof firstWord);
        qv_ipf_buffer_container_populate(container, state, reinterpret_cast<void*>(std::uintptr_t{firstWord}));
    }
    return container ? container->cell : nullptr;
}

void* qv_ipf_buffer_container_get_usr_data_from_container(const qv_ipf_buffer_container* container)
{
    return deviceHeader(container).user_address;
}

uint32_t qv_ipf_buffer_container_get_isp_data_from_container(const qv_ipf_buffer_container* container)
{
    return deviceHeader(container).device_address;
}

uint32_t qv_ipf_buffer_container_get_isp_data_size_from_container(const qv_ipf_buffer_container* container)
{
    return deviceHeader(container).size;
}
