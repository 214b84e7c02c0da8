/* Number formatting without locale, allocation or locks, for use inside a signal handler. */
#ifndef BUGPOST_SAFE_FORMAT_H
#define BUGPOST_SAFE_FORMAT_H

#include <stddef.h>
#include <stdint.h>

/* Write `value` as decimal, or as 0x-prefixed lower-case hex, NUL-terminated. Return the length,
 * or 0 (and an empty string) when `size` is too small. */
size_t bp_format_decimal(char* out, size_t size, int64_t value);
size_t bp_format_hex(char* out, size_t size, uint64_t value);

#endif
