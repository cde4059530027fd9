// Opens shared libraries by file name and resolves a list of functions from them, all or nothing.

#include "app/HJKLibraryTable.h"

#include <dlfcn.h>

#include <vector>

// The flag complete carries the first failure through both passes: it stops further opening, turns
// the remaining lookups into nulls and triggers the cleanup at the end.
bool HJKOpenLibraryFunctions(const char* const* libraries, int libraryCount, const HJKLibraryFunction* functions,
                             std::size_t functionCount, void** addresses, std::string* error)
{
    std::vector<void*> handles(libraryCount, nullptr);
    bool complete = true;
    for (int i = 0; i < libraryCount && complete; ++i) {
        handles[i] = dlopen(libraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* reason = dlerror();
            *error = reason ? reason : libraries[i];
            complete = false;
        }
    }
    for (std::size_t i = 0; i < functionCount; ++i) {
        const HJKLibraryFunction& function = functions[i];
        // Once something has failed, dlsym is not called: a library's handle may be null, which
        // glibc takes as RTLD_DEFAULT and answers with a search of the whole process.
        addresses[i] = complete ? dlsym(handles[function.library], function.name) : nullptr;
        if (complete && !addresses[i]) {
            *error = std::string(libraries[function.library]) + " has no " + function.name;
            complete = false;
        }
    }
    if (!complete) {
        for (std::size_t i = 0; i < functionCount; ++i)
            addresses[i] = nullptr;
        for (void* handle : handles)
            if (handle)
                dlclose(handle);
    }
    // On success the handles are dropped without dlclose, because closing them could unmap the
    // code the addresses point to.
    return complete;
}
