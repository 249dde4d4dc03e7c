/* A host written in C: it includes the public header as C and drives the shared library through
 * a few calls, as a C bank editor would. Each failed check prints one line; the exit status is
 * the number of failed checks. */
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "tarvo.h"

/* A mismatch in any of these sizes or offsets stops the build, because C callers read and write
   the records directly. SFModRec is five 16-bit words, so its last word starts at byte 8. */
_Static_assert(sizeof(SFGenRec) == 4, "the gen record is 4 bytes");
_Static_assert(offsetof(SFGenRec, amount) == 2, "the gen amount follows the operator");
_Static_assert(sizeof(SFModRec) == 10, "the mod record is 10 bytes");
_Static_assert(offsetof(SFModRec, transOper) == 8, "the transform is the last word");
_Static_assert(sizeof(SFErr) == 4, "result codes are 32-bit");

/* The error table gives a C host each code's name. */
#define NAME_ENTRY(name, value, text) {value, #name},
/* The macro puts the value before the stringized name to match the field order here, and drops the
   message text. */
static const struct {
  SFErr code;
  const char *name;
} kCodeNames[] = {TARVO_ERROR_TABLE(NAME_ENTRY)};
#undef NAME_ENTRY

/* Searches linearly and falls back to "?", so expectCode can print any code, even one the table
   lacks. */
static const char *codeName(SFErr code) {
  for (size_t i = 0; i < sizeof kCodeNames / sizeof kCodeNames[0]; ++i) {
    if (kCodeNames[i].code == code) return kCodeNames[i].name;
  }
  return "?";
}

/* Both check helpers add to this count, and main returns it as the exit status. */
static int failures;

/* A mismatch is counted and the run goes on, so one run can report several failures. */
static void expectCode(const char *what, SFErr got, SFErr want) {
  if (got == want) return;
  printf("%s: %u %s, expected %u %s\n", what, (unsigned)got, codeName(got), (unsigned)want,
         codeName(want));
  ++failures;
}

static void expectTrue(const char *what, int ok) {
  if (ok) return;
  printf("%s\n", what);
  ++failures;
}

/* A 20-byte name field from a C string, zero-padded. */
static void nameField(char field[20], const char *text) {
  /* The fill comes first so that short text leaves zeros behind it: "Rom Sine" gives 8 letters and
     12 zeros. Text of 20 or more characters fills the field and leaves no terminator. */
  memset(field, 0, 20);
  memcpy(field, text, strlen(text) < 20 ? strlen(text) : 20);
}

int main(void) {
  SFBankHandle bank = NULL;
  expectCode("sfNew", sfNew(&bank), SF_OK);
  /* Every later call needs the bank. The extra 1 keeps the status nonzero even if sfNew reported
     SF_OK without giving a handle. */
  if (bank == NULL) return failures + 1;

  const char title[] = "C Host Bank";
  expectCode("sfSetINFO INAM", sfSetINFO(bank, 5, title), SF_OK);
  uint32_t size = 0;
  expectCode("sfGetINFOSize INAM", sfGetINFOSize(bank, 5, &size), SF_OK);
  /* The size counts the terminator: 11 characters and a zero make 12, which is also sizeof title. */
  expectTrue("INAM keeps its terminating zero", size == sizeof title);
  char text[64] = {0};
  expectCode("sfGetINFO INAM", sfGetINFO(bank, 5, sizeof text, text), SF_OK);
  expectTrue("INAM reads back as set", strcmp(text, title) == 0);
  expectCode("sfGetINFO unknown item", sfGetINFO(bank, 99, sizeof text, text), SF_ERR_INFO_ID);

  char name[20];
  SFSmplHandle sample = NULL;
  nameField(name, "Rom Sine");
  expectCode("sfSmplNewROM", sfSmplNewROM(bank, name, 0, 10, 90, 100, &sample), SF_OK);
  SFInstrHandle instr = NULL;
  nameField(name, "Sine");
  expectCode("sfInstrNew", sfInstrNew(bank, name, sample, &instr), SF_OK);
  SFPresetHandle preset = NULL;
  nameField(name, "Sine Lead");
  expectCode("sfPresetNew", sfPresetNew(bank, name, 0, 80, instr, &preset), SF_OK);
  /* Bank 0, preset 80 was taken by the call above. preset still holds that call's handle, so the
     NULL check below proves that the refused call clears it. */
  expectCode("sfPresetNew on taken numbers", sfPresetNew(bank, name, 0, 80, NULL, &preset),
             SF_ERR_PRESET_ID_USED);
  expectTrue("a refused sfPresetNew gives no preset", preset == NULL);

  SFPresetHandle first = NULL;
  expectCode("sfPresetGetFirst", sfPresetGetFirst(bank, &first), SF_OK);
  char got[20];
  expectCode("sfPresetGetName", sfPresetGetName(first, got), SF_OK);
  /* Ten bytes cover the nine letters and the zero after them, so a longer stored name would fail
     too. */
  expectTrue("the preset keeps its name", memcmp(got, "Sine Lead", 10) == 0);
  SFLayerHandle layer = NULL;
  expectCode("sfLayerGetFirst", sfLayerGetFirst(first, &layer), SF_OK);
  SFInstrHandle played = NULL;
  expectCode("sfLayerGetInstrument", sfLayerGetInstrument(layer, &played), SF_OK);
  expectTrue("the layer plays the instrument", played == instr);

  double hertz = 0.0;
  expectCode("sfCnvCentToHz", sfCnvCentToHz(1200.0, &hertz), SF_OK);
  /* 1200 cents is one octave, which doubles the 8.176 Hz of 0 cents. The tolerance allows for
     floating-point rounding. */
  expectTrue("1200 cents are 16.352 Hz", fabs(hertz - 16.352) < 1e-9);

  expectCode("sfRelease", sfRelease(bank), SF_OK);
  return failures;
}
