// text255.h: Text255, a text of at most 255 single-byte characters.
#ifndef TALLYMOOR_TEXTFILE_TEXT255_H_
#define TALLYMOOR_TEXTFILE_TEXT255_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tallymoor {

/// A bounded text copied on assignment. Any byte, NUL included, may occur.
/// Storing or appending beyond 255 characters keeps the first 255.
class Text255 {
 public:
  static constexpr std::size_t kCapacity = 255;

  Text255() = default;
  explicit Text255(std::string_view text) { Append(text); }

  std::string_view View() const { return {chars_.data(), size_}; }
  std::size_t Size() const { return size_; }
  bool Full() const { return size_ == kCapacity; }

  void Append(char c) {
    if (!Full()) chars_[size_++] = c;
  }
  void Append(std::string_view text) {
    // One copy of what fits: stored a byte at a time, each byte could alias
    // size_, so the compiler would reload and store it for every byte.
    std::size_t take = std::min(text.size(), kCapacity - size_);
    if (take == 0) return;  // an empty view may hold no pointer at all
    std::memcpy(chars_.data() + size_, text.data(), take);
    size_ = static_cast<std::uint8_t>(size_ + take);
  }

  friend bool operator==(const Text255& a, const Text255& b) {
    return a.View() == b.View();
  }

 private:
  std::array<char, kCapacity> chars_;
  std::uint8_t size_ = 0;
};

/// A copy in which a to z become A to Z; every other byte stays.
Text255 UpperCased(const Text255& text);

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_TEXT255_H_
