// c_routines.cc: the few C library routines the program calls, for a DOS
// program that links no library.
#include <cstdarg>
#include <cstddef>

#include "platform/dos/exit.h"

extern "C" {

// Static objects are never destroyed: nothing is left to do before DOS
// ends the program.
void exit(int status) { tallymoor::dos::Exit(status); }

void* memcpy(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  while (count-- > 0) *out++ = *in++;
  return to;
}

void* memmove(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (out < in) return memcpy(to, from, count);
  while (count-- > 0) out[count] = in[count];
  return to;
}

void* memset(void* to, int value, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  while (count-- > 0) *out++ = static_cast<unsigned char>(value);
  return to;
}

int memcmp(const void* a, const void* b, std::size_t count) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; count > 0; --count, ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* from, int value, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(from);
  for (; count > 0; --count, ++in) {
    if (*in == static_cast<unsigned char>(value)) {
      return const_cast<unsigned char*>(in);
    }
  }
  return nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// Enough of vsnprintf for the program's messages: %d, %u, %x, %X, %s, %c
// and %%, with a zero flag and a width.
int vsnprintf(char* out, std::size_t room, const char* format, va_list args) {
  std::size_t length = 0;
  auto put = [&](char c) {
    if (length + 1 < room) out[length] = c;
    ++length;
  };
  for (const char* f = format; *f != '\0'; ++f) {
    if (*f != '%') {
      put(*f);
      continue;
    }
    ++f;
    char pad = ' ';
    if (*f == '0') {
      pad = '0';
      ++f;
    }
    unsigned width = 0;
    for (; *f >= '0' && *f <= '9'; ++f) width = width * 10 + (*f - '0');
    char digits[12];
    unsigned count = 0;
    bool negative = false;
    switch (*f) {
      case 'd':
      case 'u':
      case 'x':
      case 'X': {
        unsigned base = (*f == 'x' || *f == 'X') ? 16 : 10;
        const char* glyphs =
            *f == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        unsigned value;
        if (*f == 'd') {
          int signed_value = va_arg(args, int);
          negative = signed_value < 0;
          value = negative ? 0u - static_cast<unsigned>(signed_value)
                           : static_cast<unsigned>(signed_value);
        } else {
          value = va_arg(args, unsigned);
        }
        do {
          digits[count++] = glyphs[value % base];
          value /= base;
        } while (value != 0);
        if (negative) --width;
        if (negative && pad == '0') put('-');
        for (unsigned i = count; i < width; ++i) put(pad);
        if (negative && pad != '0') put('-');
        while (count > 0) put(digits[--count]);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        unsigned size = static_cast<unsigned>(strlen(text));
        for (unsigned i = size; i < width; ++i) put(' ');
        for (const char* c = text; *c != '\0'; ++c) put(*c);
        break;
      }
      case 'c':
        put(static_cast<char>(va_arg(args, int)));
        break;
      case '%':
        put('%');
        break;
      default:
        return -1;
    }
  }
  if (room > 0) out[length < room ? length : room - 1] = '\0';
  return static_cast<int>(length);
}

int snprintf(char* out, std::size_t room, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = vsnprintf(out, room, format, args);
  va_end(args);
  return length;
}

}  // extern "C"
