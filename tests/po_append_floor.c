/* The floor of the relay benchmark: the least a relay run must do, with
 * nothing but the C library. It opens the PO input for appending, writes the
 * three lines of one entry (the time-stamped header, the source line and the
 * command) and ends.
 *
 * Usage: po_append_floor FILE
 */
#include <stdio.h>
#include <sys/time.h>
#include <time.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  struct timeval now;
  gettimeofday(&now, NULL);
  struct tm civil;
  localtime_r(&now.tv_sec, &civil);
  char entry[160];
  int length = snprintf(entry, sizeof entry,
                        "--- Entry by VEZ Default on %02d-%02d-%04d %02d:%02d:%02d.%ld\r\n"
                        "SET SOURCE = 10.0.0.7\r\n"
                        "DO open x\r\n",
                        civil.tm_mon + 1, civil.tm_mday, civil.tm_year + 1900, civil.tm_hour,
                        civil.tm_min, civil.tm_sec, (long)now.tv_usec);
  FILE* po = fopen(argv[1], "ab");
  if (po == NULL) return 1;
  int written = fwrite(entry, 1, (size_t)length, po) == (size_t)length;
  return fclose(po) == 0 && written ? 0 : 1;
}
