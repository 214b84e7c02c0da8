/*
 * Formats integers into caller buffers without library calls: digits are collected least
 * significant first, then emit_reversed copies them out in reading order with a NUL, or returns 0
 * when they do not fit.
 */
#include "handler/lib/safe_format.h"

static size_t emit_reversed(char* out, size_t size, const char* digits, size_t count) {
  if (size == 0) return 0;
  if (count + 1 > size) {
    out[0] = '\0';
    return 0;
  }
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  out[count] = '\0';
  return count;
}

size_t bp_format_decimal(char* out, size_t size, int64_t value) {
  char digits[24];
  size_t n = 0;
  /* Work in unsigned so that INT64_MIN negates without overflow. */
  uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
  do {
    digits[n++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  return emit_reversed(out, size, digits, n);
}

size_t bp_format_hex(char* out, size_t size, uint64_t value) {
  static const char hex[] = "0123456789abcdef";
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = hex[value & 0xf];
    value >>= 4;
  } while (value != 0);
  /* The prefix goes in backwards so that it reads 0x: 255 collects f, f, x, 0 and is emitted as
     0xff. */
  digits[n++] = 'x';
  digits[n++] = '0';
  return emit_reversed(out, size, digits, n);
}
