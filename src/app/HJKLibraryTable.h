#pragma once

// Functions of shared libraries opened at run time (dlopen) instead of linked, so that a library only
// some runs need (movies, MIDI) costs nothing at start-up. A user lists its functions in an X-macro
// X(library, name), library indexing its list of file names, and declares its table with
// HJK_LIBRARY_TABLE: one member a function, typed from the library's own header.

#include <cstddef>
#include <string>

// One function to resolve: the index of its library in the list of file names, and its name.
struct HJKLibraryFunction {
    int library;
    const char* name;
};

// Opens the libraries (every symbol bound at once, none made global) and resolves the functions into
// addresses, in their order. All or nothing: on failure the libraries this call opened are closed
// again, every address is null and `error` names what is missing. Loaded libraries stay loaded.
bool HJKOpenLibraryFunctions(const char* const* libraries, int libraryCount, const HJKLibraryFunction* functions,
                             std::size_t functionCount, void** addresses, std::string* error);

#define HJK_LIBRARY_MEMBER(library, name) decltype(&::name) name = nullptr;
#define HJK_LIBRARY_FUNCTION(library, name) {library, #name},
#define HJK_LIBRARY_TAKE(library, name) name = reinterpret_cast<decltype(name)>(*address++);

// The members of a table of the functions FUNCTIONS lists from `libraries` files.
#define HJK_LIBRARY_TABLE(FUNCTIONS, libraries)                                                                        \
    FUNCTIONS(HJK_LIBRARY_MEMBER)                                                                                      \
    static constexpr int kLibraryCount = libraries;                                                                    \
    static constexpr HJKLibraryFunction kFunctions[] = {FUNCTIONS(HJK_LIBRARY_FUNCTION)};                              \
    void Take(void* const* address)                                                                                    \
    {                                                                                                                  \
        FUNCTIONS(HJK_LIBRARY_TAKE)                                                                                    \
    }

// Whether every function's library index is within the list: checked when a table is compiled.
template <class Table>
constexpr bool HJKLibraryIndicesFit()
{
    for (const HJKLibraryFunction& function : Table::kFunctions)
        if (function.library < 0 || function.library >= Table::kLibraryCount)
            return false;
    return true;
}

// Fills the table from the named libraries (Table::kLibraryCount of them). On failure the table is
// left empty and `error` says what is missing.
template <class Table>
bool HJKLoadLibraryTable(const char* const* libraries, Table* table, std::string* error)
{
    static_assert(HJKLibraryIndicesFit<Table>(), "a function names a library outside the list");
    constexpr std::size_t count = sizeof(Table::kFunctions) / sizeof(Table::kFunctions[0]);
    void* addresses[count];
    *table = Table();
    if (!HJKOpenLibraryFunctions(libraries, Table::kLibraryCount, Table::kFunctions, count, addresses, error))
        return false;
    table->Take(addresses);
    return true;
}

// The table from the build's own libraries, loaded by the first call (thread-safe) and kept for the
// process; later calls give the same outcome without trying again. nullptr when the libraries could
// not be loaded, with the reason in `error`.
template <class Table>
const Table* HJKLibraryTableOnce(const char* const* libraries, std::string* error)
{
    struct Outcome {
        Table table;
        std::string error;
        bool loaded;
        explicit Outcome(const char* const* libraries) { loaded = HJKLoadLibraryTable(libraries, &table, &error); }
    };
    static const Outcome outcome(libraries);
    if (!outcome.loaded)
        *error = outcome.error;
    return outcome.loaded ? &outcome.table : nullptr;
}
