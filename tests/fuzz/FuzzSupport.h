#pragma once

// Shared by the fuzz targets: readers that take a file name get the input written to a file of
// the fuzzing process's own scratch folder (entered once, at start-up).

#include <cstddef>
#include <cstdint>

// Enters a fresh folder under the system's temporary folder and sets the headless drivers.
void FuzzEnterScratch();
// Writes the bytes to path (folders in it must exist); false when they could not be written.
bool FuzzWriteFile(const char* path, const uint8_t* data, size_t size);
