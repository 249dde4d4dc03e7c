/* Creates a bank through TARVO32, reports what it holds and releases it. Written in C to show
 * that the public header serves C hosts. */
#include <stdio.h>

#include "tarvo.h"

int main(void) {
  SFBankHandle bank = NULL;
  SFErr err = sfNew(&bank);
  if (err != SF_OK) {
    fprintf(stderr, "sfNew failed with code %u\n", (unsigned)err);
    return 1;
  }
  printf("created bank %p\n", (void *)bank);
  double seconds = 0.0;
  sfCnvTimeCentToSec(-1200.0, &seconds);
  printf("-1200 timecents are %.3f seconds\n", seconds);
  err = sfRelease(bank);
  printf("released bank: code %u\n", (unsigned)err);
  return err == SF_OK ? 0 : 1;
}
