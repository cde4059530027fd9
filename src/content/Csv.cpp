#include "content/Csv.h"

#include <cstdlib>

namespace {

enum {
    LABEL_LIMIT = 256,
    FIELD_SIZE = 128,
    REST_LIMIT = 126,
};

// The decimal integer at the start of a field: leading white space and a sign are allowed, the
// conversion stops at the first non-digit, no digits give 0; values beyond int32 saturate.
int32_t FieldValue(const char* field)
{
    long value = strtol(field, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

void SkipLine(FILE* file)
{
    int c;
    do {
        c = fgetc(file);
    } while (c != '\n' && c != EOF);
}

int ReadCsvRecord(FILE* file, int count, int32_t* values)
{
    int fields;
    return ReadCsvRecordCounted(file, count, values, &fields);
}

int ReadCsvRecordCounted(FILE* file, int count, int32_t* values, int* fields)
{
    *fields = 0;
    for (int n = 0; n < LABEL_LIMIT; ++n) {
        int c = fgetc(file);
        if (c == ',' || c == EOF)
            break;
    }

    for (int i = 0; i < count; ++i) {
        // An overlong field leaves its value untouched and the next value begins.
        char field[FIELD_SIZE];
        for (int length = 0; length < FIELD_SIZE; ++length) {
            int c = fgetc(file);
            if (c == EOF) {
                // A last line without its line feed still gives its last value.
                field[length] = '\0';
                if (length > 0) {
                    values[i] = FieldValue(field);
                    ++*fields;
                }
                return i;
            }
            if (c == ',' || c == '\n') {
                field[length] = '\0';
                values[i] = FieldValue(field);
                ++*fields;
                if (c == '\n')
                    return i;
                break;
            }
            field[length] = static_cast<char>(c);
        }
    }

    bool more = false;
    for (int n = 0; n < REST_LIMIT; ++n) {
        int c = fgetc(file);
        if (c == '\n' || c == EOF)
            break;
        if (c == ',')
            ++*fields;
        else if (c != '\r' && c != ' ' && c != '\t')
            more = true;
    }
    if (more)
        ++*fields;
    return count;
}

int32_t ReadCsvInt(FILE* file)
{
    int32_t value = 0;
    ReadCsvRecord(file, 1, &value);
    return value;
}

uint32_t ReadCsvColor(FILE* file)
{
    int32_t rgb[3] = {0, 0, 0};
    ReadCsvRecord(file, 3, rgb);
    return 0xFF000000u | (static_cast<uint32_t>(rgb[0]) & 0xFF) << 16 | (static_cast<uint32_t>(rgb[1]) & 0xFF) << 8 |
           (static_cast<uint32_t>(rgb[2]) & 0xFF);
}
