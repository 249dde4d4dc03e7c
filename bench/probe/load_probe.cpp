// Opens, loads and walks every record of a bank, then releases it, ROUNDS times (default 1), as
// a host does that opens one bank: the load benchmark runs it as a new process per round, and
// with ROUNDS 0 (the library loaded, nothing opened) for the memory a process has anyway.
// Through the library's C interface only, linked with the shared library.
//
//   probe_load BANK.sf2 [ROUNDS]
#include <cstdio>
#include <cstdlib>

#include "../bank_walk.h"
#include "tarvo.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: probe_load BANK.sf2 [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  int records = 0;
  for (int i = 0; i < rounds; ++i) {
    SFBankHandle bank = nullptr;
    if (sfOpen(argv[1], &bank) != SF_OK) return 1;
    if (sfLoadFile(bank) != SF_OK) return 1;
    bench::WalkCounts counts;
    bench::walkAll(bank, &counts);
    records = counts.records;
    if (sfRelease(bank) != SF_OK) return 1;
  }
  std::printf("%d records\n", records);
  return 0;
}
