// The fuzz target's reader of its input bytes: numbers in a range, choices
// from an array and yes-or-no answers, each taken from the end of the input.
//
// It reads as libFuzzer's FuzzedDataProvider does (the same bytes give the
// same numbers), so the corpus that fuzzing grew means the same steps when
// the corpus is replayed by a build made with any compiler
// (fuzz/corpus_replay.cc), where libFuzzer's headers are not at hand.
#ifndef ZEL_FUZZ_FUZZ_INPUT_H_
#define ZEL_FUZZ_FUZZ_INPUT_H_

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace zel {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), remaining_(size) {}

  // A number from min to max: one byte from the end of the input for every
  // eight bits the range needs, taken modulo the range's size; min once the
  // input is used up.
  template <typename T>
  T ConsumeIntegralInRange(T min, T max) {
    static_assert(std::is_integral<T>::value && sizeof(T) <= sizeof(uint64_t),
                  "an integral type of at most 64 bits");
    if (min > max) abort();
    const uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
    uint64_t result = 0;
    size_t bits = 0;
    while (bits < sizeof(T) * CHAR_BIT && (range >> bits) > 0 && remaining_ > 0) {
      --remaining_;
      result = (result << CHAR_BIT) | data_[remaining_];
      bits += CHAR_BIT;
    }
    if (range != std::numeric_limits<uint64_t>::max()) result %= range + 1;
    return static_cast<T>(static_cast<uint64_t>(min) + result);
  }

  // The lowest bit of one byte.
  bool ConsumeBool() { return (ConsumeIntegralInRange<uint8_t>(0, 255) & 1) != 0; }

  template <typename T, size_t kSize>
  T PickValueInArray(const T (&values)[kSize]) {
    static_assert(kSize > 0, "a choice needs something to choose from");
    return values[ConsumeIntegralInRange<size_t>(0, kSize - 1)];
  }

  size_t remaining_bytes() const { return remaining_; }

 private:
  const uint8_t* data_;
  size_t remaining_;
};

}  // namespace zel

#endif  // ZEL_FUZZ_FUZZ_INPUT_H_
