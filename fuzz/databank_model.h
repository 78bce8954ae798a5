// A reference model of one databank file, for the fuzz target: what the
// file's bytes must be after each Set and Query, and what each Query must
// answer, worked out from the databank rules alone, without the store's
// code.
//
// The rules: a file is lines ended by CR LF, LF or CR (a last line may have
// none). A line is an entry when it holds "=" and the text before the first
// "=", trimmed of spaces, is not empty: that is its key (matched without
// regard to Windows-1252 letter case); the trimmed text after it is its
// value. The first entry of a key counts. Set:
// - refuses an empty key, a key with "=" or a line break, a value with a line
//   break (nothing happens);
// - does nothing when the key's first entry already holds the value (letter
//   case aside);
// - appends "key=value" CR LF to a file without the key (CR LF first when the
//   file ends without a line end), creating a missing file;
// - writes a value that fits the entry's room (the characters after its
//   first "=") over the old one in place, padded with spaces;
// - else rewrites the file: every line but blank ones, ones whose trimmed
//   text begins with "=", entries with an empty value and the key's entries,
//   each with CR LF, then the new entry (none for an empty value). A missing
//   file stays missing when the value is empty.
// Query answers the first entry's value, and removes an entry found with an
// empty value (as Set with an empty value does).
#ifndef ZEL_FUZZ_DATABANK_MODEL_H_
#define ZEL_FUZZ_DATABANK_MODEL_H_

#include <optional>
#include <string>

namespace zel {

// The rules' trimming (spaces only), and trimming with Windows-1252 upper
// case: the form in which keys, and values for "already recorded", compare.
std::string ModelTrim(const std::string& text);
std::string ModelFold(const std::string& text);

class DatabankModel {
 public:
  // `contents`: the file's bytes, or nothing for a missing file.
  explicit DatabankModel(std::optional<std::string> contents) : file_(std::move(contents)) {}

  void Set(const std::string& key, const std::string& value);
  std::string Query(const std::string& key);

  const std::optional<std::string>& file() const { return file_; }
  // Another program changed the file.
  void Replace(std::optional<std::string> contents) { file_ = std::move(contents); }

 private:
  std::optional<std::string> file_;
};

}  // namespace zel

#endif  // ZEL_FUZZ_DATABANK_MODEL_H_
