/* A host built outside the project against an installed Tarvo: opens a bank, lists its presets,
 * saves a copy and counts the presets of the copy.
 *   host BANK COPY  ->  "version V", one "BBB:PPP name" line per preset, "copy: N presets" */
#include <stdio.h>
#include <tarvo.h>

static int fail(const char *what, SFErr code) {
  fprintf(stderr, "host: %s failed with %u\n", what, (unsigned)code);
  return 1;
}

static SFErr openBank(const char *path, SFBankHandle *bank) {
  SFErr err = sfOpen(path, bank);
  if (err == SF_OK) {
    err = sfLoadFile(*bank);
    if (err != SF_OK) {
      (void)sfRelease(*bank);
      *bank = NULL;
    }
  }
  return err;
}

int main(int argc, char **argv) {
  SFBankHandle bank = NULL;
  SFBankHandle copy = NULL;
  SFPresetHandle preset = NULL;
  uint16_t count = 0;
  SFErr err;
  if (argc != 3) {
    fprintf(stderr, "usage: host BANK COPY\n");
    return 2;
  }
  printf("version %s\n", TARVO_VERSION);
  err = openBank(argv[1], &bank);
  if (err != SF_OK) return fail("open", err);
  for (err = sfPresetGetFirst(bank, &preset); err == SF_OK;
       err = sfPresetGetNext(preset, &preset)) {
    char name[21] = {0};
    uint16_t bankNum = 0, presetNum = 0;
    if (sfPresetGetName(preset, name) != SF_OK || sfPresetGetBankID(preset, &bankNum) != SF_OK ||
        sfPresetGetPresetID(preset, &presetNum) != SF_OK)
      return fail("preset query", SF_ERR_FAILED);
    printf("%03u:%03u %s\n", (unsigned)bankNum, (unsigned)presetNum, name);
  }
  if (err != SF_ERR_PRESET_END) return fail("preset walk", err);
  err = sfSaveAsToOrg(bank, argv[2], 0, SF_SAVE_VERSION_201);
  if (err != SF_OK) return fail("save", err);
  (void)sfRelease(bank);
  err = openBank(argv[2], &copy);
  if (err != SF_OK) return fail("open copy", err);
  err = sfPresetCount(copy, &count);
  if (err != SF_OK) return fail("count", err);
  printf("copy: %u presets\n", (unsigned)count);
  (void)sfRelease(copy);
  return 0;
}
