// The store object itself: its state, DeCache, RemoveEntry and accessors.
// Query, Set and the set-up live in store_read.cc, store_write.cc and
// store_setup.cc.
#include "databank/store.h"

#include "common/text.h"
#include "databank/io_log.h"
#include "databank/store_state.h"

namespace zel {

DatabankStore::DatabankStore(Platform& platform) : state_(std::make_unique<State>(platform)) {}

// Defaulted here, where State is complete, because the unique_ptr must delete a full type.
DatabankStore::~DatabankStore() = default;

void DatabankStore::RemoveEntry(const std::string& name, const std::string& key) {
  // Trimmed here as well as in Set. The empty value is what makes Set remove the key's entries.
  Set(Trim(name), Trim(key), std::string());
}

// `*text` is rewritten before the caches are told, so callers get the trimmed upper-case form
// back.
void DatabankStore::DeCache(std::string* text) {
  *text = AnsiUpper(Trim(*text));
  state_->read_cache.Forget(*text);
  state_->write_cache.Forget(*text);
  // Kept readings are dropped whole, whatever `text` matched.
  state_->kept.ForgetAll();
}

const std::string& DatabankStore::TempDir() const { return state_->temp_dir; }
const std::string& DatabankStore::RunPath() const { return state_->run_path; }

std::string DatabankStore::SwapFolder() {
  ResolveDatabankPath(kFileLocationDatabank);  // the set-up, when it has not run
  return zel::SwapFolder(*state_);
}

SwapNames DatabankStore::SwapNamesFor(const std::string& name) {
  const std::string trimmed = Trim(name);
  const std::string path = ResolveDatabankPath(trimmed);
  // A folder path or a device name resolves to "" and yields empty SwapNames.
  if (path.empty()) return {};
  return SwapNamesOf(zel::SwapFolder(*state_), trimmed, StoredDatabankPath(state_->platform, path));
}

void DatabankStore::WriteIOLog(const std::string& message) {
  zel::WriteIOLog(state_->platform, message);
}

// The entry is dropped from both caches first, so a stale read answer never outlives the write.
// Query then finds the new value in the write cache under the new stamp.
void RecordWrite(DatabankStore::State& state, const std::string& path, const std::string& key,
                 const std::string& value, const std::string& stamp) {
  state.read_cache.ForgetEntry(path, key);
  state.write_cache.ForgetEntry(path, key);
  state.write_cache.Store(path, stamp, key, value);
}

}  // namespace zel
