// A throw-away cluster for tests: a temporary drive C (TempPrefix: a
// Wine-style prefix, given to the programs a test starts as WINEPREFIX) holding
// the cluster's files, with helpers to write them and to read back databanks
// and VEZ entries the way the cluster's programs would.
//
// The fixtures of the tests form one chain, each adding one thing:
//   TempPrefix      a drive C of its own (test_prefix.h)
//   ClusterSandbox  the cluster's files on it (this file)
//   BankSandbox     a TestPlatform on it: what the code under test runs on
//   TestCluster     this process's databank store and status registry
// Another process of ours beside them is an OurProcess (our_process.h); a
// real program, a child started through processes.h.
#ifndef ZEL_TESTING_CLUSTER_SANDBOX_H_
#define ZEL_TESTING_CLUSTER_SANDBOX_H_

#include <string>
#include <utility>
#include <vector>

#include "testing/test_prefix.h"

namespace zel {

using DatabankEntries = std::vector<std::pair<std::string, std::string>>;

// The usual layout of the test cluster, as Windows paths.
constexpr char kFileLoc[] = "C:\\FileLoc";
constexpr char kClusterFolder[] = "C:\\Cluster";
constexpr char kStatusDatabank[] = "C:\\Cluster\\STATUS";
constexpr char kPoInput[] = "C:\\Cluster\\PO.in";
constexpr char kTempFolder[] = "C:\\Temp";
constexpr char kLocalId[] = "10.0.0.7";

// One entry of an interface file: the header line and the lines after it.
struct VezEntry {
  std::string header;
  std::vector<std::string> lines;
};

// Splits interface-file text into entries. Lines before the first header, a
// header that is not "--- Entry by VEZ Default on " + MM-DD-YYYY hh:mm:ss
// [fraction of at most seven significant digits], a line end other than CR LF and a missing last
// line end are described in `problems`.
std::vector<VezEntry> ParseVezEntries(const std::string& text, std::string* problems);

class ClusterSandbox : public TempPrefix {
 public:
  // Makes the prefix and, unless `bare`, the usual cluster: "C:\FileLoc" with
  // "Temporary path", "STATUS" and "ZELC PO Input", and a STATUS databank that
  // holds only "Local ID".
  explicit ClusterSandbox(bool bare = false);

  // Copies a host file into the prefix, executable.
  void InstallProgram(const std::string& host_source, const std::string& windows_target) const;

  // Writes a databank file holding `entries` as the store writes them.
  void WriteDatabank(const std::string& windows_path, const DatabankEntries& entries) const;
  // Leaves the swap file `swap` holding `contents` as a rewrite of ours of
  // the databank `databank` (its stored path) leaves it: with the mark that
  // says whose contents they are. A swap file written with WriteFile is one
  // of another program, which leaves no mark.
  void WriteSwapOf(const std::string& databank, const std::string& swap,
                   const std::string& contents) const;
  // The value of the first entry of `key` (letter case ignored), trimmed; ""
  // when there is none.
  std::string Value(const std::string& databank, const std::string& key) const;
  // The value of `key` in the STATUS databank.
  std::string Status(const std::string& key) const { return Value(kStatusDatabank, key); }
  // The entries of the PO input; a malformed one fails the running test.
  std::vector<VezEntry> PoEntries() const;
};

// Databank text for `entries`: "key=value" lines ended by CR LF.
std::string DatabankText(const DatabankEntries& entries);

// Reads databank text. Every line must end with CR LF and be an entry
// ("key=value" with a key); anything else is described in `problems`.
DatabankEntries ParseDatabank(const std::string& text, std::string* problems);

}  // namespace zel

#endif  // ZEL_TESTING_CLUSTER_SANDBOX_H_
