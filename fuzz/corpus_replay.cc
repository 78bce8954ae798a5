// Replays fuzz inputs through the databank fuzz target without libFuzzer, so
// that every test run checks the store against the model on the whole seed
// corpus, built by the normal compiler (the fuzzing itself needs clang).
//
//   databank_corpus_replay FILE_OR_FOLDER...
//
// A folder stands for the files in it, in name order. The target aborts on
// the first wrong answer, wrong file or lock left behind (with the step on
// stderr); the input that did it is named on stderr as well. Exit status 0
// when every input passed, 2 when an input cannot be read or none is found.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The input being replayed, for the message when the target aborts.
std::string g_current;

void SayWhichInput(int signal_number) {
  static const char kText[] = "databank_corpus_replay: the input was ";
  ssize_t ignored = write(STDERR_FILENO, kText, sizeof kText - 1);
  ignored = write(STDERR_FILENO, g_current.data(), g_current.size());
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

bool AddInputs(const std::filesystem::path& path, std::vector<std::filesystem::path>* inputs) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) {
    inputs->push_back(path);
    return true;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (error) {
    fprintf(stderr, "databank_corpus_replay: cannot list %s: %s\n", path.c_str(),
            error.message().c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  inputs->insert(inputs->end(), files.begin(), files.end());
  return true;
}

bool ReadInput(const std::filesystem::path& path, std::string* bytes) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return false;
  std::ifstream file(path, std::ios::binary);
  bytes->assign(size, '\0');
  return file.read(bytes->data(), static_cast<std::streamsize>(size)) &&
         file.gcount() == static_cast<std::streamsize>(size);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!AddInputs(argv[i], &inputs)) return 2;
  }
  if (inputs.empty()) {
    fprintf(stderr, "usage: databank_corpus_replay FILE_OR_FOLDER...  (no input found)\n");
    return 2;
  }
  signal(SIGABRT, SayWhichInput);
  for (const std::filesystem::path& input : inputs) {
    std::string bytes;
    if (!ReadInput(input, &bytes)) {
      fprintf(stderr, "databank_corpus_replay: cannot read %s\n", input.c_str());
      return 2;
    }
    g_current = input.string();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  printf("%zu inputs replayed, every answer and file as the model says\n", inputs.size());
  return 0;
}
