// Loads a bank and saves it as a new file, as 2.01 or 2.04: the save benchmark runs it as a new
// process for the peak memory of a save (against probe_load, which only loads).
//
//   probe_save BANK.sf2 OUT.sf2 201|204
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tarvo.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: probe_save BANK.sf2 OUT.sf2 201|204\n");
    return 2;
  }
  const std::uint32_t version =
      std::strcmp(argv[3], "204") == 0 ? SF_SAVE_VERSION_204 : SF_SAVE_VERSION_201;
  SFBankHandle bank = nullptr;
  if (sfOpen(argv[1], &bank) != SF_OK || sfLoadFile(bank) != SF_OK) return 1;
  const SFErr err = sfSaveAsToOrg(bank, argv[2], 1, version);
  (void)sfRelease(bank);
  return err == SF_OK ? 0 : 1;
}
