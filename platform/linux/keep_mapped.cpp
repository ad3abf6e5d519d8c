/*
 * Reopens every named loaded object with RTLD_NODELETE and drops that reference at once, so no
 * later dlclose unmaps it.
 */
#include "platform/linux/keep_mapped.h"

#include <dlfcn.h>
#include <link.h>

static int KeepMapped(dl_phdr_info* library, size_t, void*) {
    if (library->dlpi_name == nullptr || library->dlpi_name[0] == '\0') return 0;
    void* handle = dlopen(library->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle != nullptr) dlclose(handle);
    return 0;
}

void KeepLibrariesMapped() {
    dl_iterate_phdr(KeepMapped, nullptr);
}
