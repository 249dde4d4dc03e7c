// sfSetINFO: changing the INFO items of a bank.
#include "model/info_items.h"
#include "tarvo/edit.h"

extern "C" SFErr sfSetINFO(SFBankHandle bank, uint32_t item, const void *value) {
  return tarvo::infoSetItem(bank, item, value);
}
