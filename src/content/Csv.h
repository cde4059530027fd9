#pragma once

#include <cstdint>
#include <cstdio>

// The data files' CSV form: a heading line, then lines that start with a label column followed by
// comma-separated integers. Read character by character.

// Reads up to and including the next line feed, or to the end of the file.
void SkipLine(FILE* file);

// Skips the label, then reads up to `count` integers into `values`. A field of 128 characters
// without comma or line feed leaves its value untouched. A line feed (or the end of the file) ends
// the record early: the values after it keep what the caller's variables held, and the result is
// the index of the last value read. Otherwise the rest of the line is skipped and the result is
// `count`.
int ReadCsvRecord(FILE* file, int count, int32_t* values);

// ReadCsvRecord that also counts the fields the line holds, those beyond `count` included.
int ReadCsvRecordCounted(FILE* file, int count, int32_t* values, int* fields);

// One value; a value the line does not supply is 0.
int32_t ReadCsvInt(FILE* file);

// Three values r, g, b as an opaque ARGB colour; a value the line does not supply is 0.
uint32_t ReadCsvColor(FILE* file);
