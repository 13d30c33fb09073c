// dos_calls.h: the DOS and BIOS services the DOS program calls, as inline
// assembly around one register record.
#ifndef TALLYMOOR_PLATFORM_DOS_DOS_CALLS_H_
#define TALLYMOOR_PLATFORM_DOS_DOS_CALLS_H_

#include <cstdint>

namespace tallymoor::dos {

struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
};

/// int 21h. True when DOS set the carry flag (the call failed, its error
/// number in ax).
inline bool CallDos(Registers& r) {
  bool carry;
  asm volatile("int $0x21\n\tsetc %[carry]"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di), [carry] "=qm"(carry)
               :
               : "memory", "cc");
  return carry;
}

/// int 10h, the BIOS video services.
inline void CallVideo(Registers& r) {
  asm volatile("int $0x10"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di)
               :
               : "memory", "cc");
}

/// The program's own segment: code, data, heap and stack share it.
inline std::uint16_t OwnSegment() {
  std::uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

/// A byte of another segment.
inline std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t value;
  std::uint32_t at = offset;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(at)
               : "memory");
  return value;
}

/// A word of the program's own segment at a fixed offset, such as a field
/// of the program segment prefix at offset 0.
inline std::uint16_t OwnWord(std::uint16_t offset) {
  return static_cast<std::uint16_t>(PeekByte(OwnSegment(), offset) |
                                    PeekByte(OwnSegment(), offset + 1) << 8);
}

/// The 16-bit offset of an object of the program's own segment, as DOS
/// takes it in dx, si or di.
inline std::uint16_t Offset(const void* pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

/// Writes bytes to a handle, ignoring the result: for the last words of a
/// run that has nowhere else to report.
inline void WriteHandle(std::uint16_t handle, const char* bytes,
                        std::uint16_t count) {
  Registers r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = count;
  r.dx = Offset(bytes);
  CallDos(r);
}

/// Ends the program with `status` (int 21h, 4Ch).
[[noreturn]] inline void Terminate(std::uint8_t status) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4C00 | status);
  CallDos(r);
  __builtin_unreachable();
}

}  // namespace tallymoor::dos

#endif  // TALLYMOOR_PLATFORM_DOS_DOS_CALLS_H_
