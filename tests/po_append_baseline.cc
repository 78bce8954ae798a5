// The yardstick of the relay benchmark: a program that does nothing but append
// the three lines of one PO input entry to a file, with the same runtime as
// kesta. Usage: po_append_baseline FILE
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ofstream po(argv[1], std::ios::binary | std::ios::app);
  po << "--- Entry by VEZ Default on 12-07-2026 14:54:55.5\r\n"
        "SET SOURCE = 10.0.0.7\r\n"
        "DO open x\r\n";
  return po ? 0 : 1;
}
