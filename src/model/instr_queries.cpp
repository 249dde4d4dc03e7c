// Counting, finding, walking and naming the instruments of a bank.
#include "model/display_name.h"
#include "model/lookup.h"
#include "model/records.h"
#include "tarvo/queries.h"

using namespace tarvo;

namespace tarvo {

SFInstr *instrFindByDisplayName(const SFBank *bank, const char name[kNameSize]) {
  for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
    char shown[kNameSize];
    // A copy number that cannot be shown leaves the stored name in `shown`, which is then
    // what is compared.
    (void)formDisplayName(i->inst.name, i->copyNum, shown);
    if (namesEqual(shown, name)) return i;
  }
  return nullptr;
}

}  // namespace tarvo

extern "C" SFErr sfInstrCount(SFBankHandle bank, uint16_t *outCount) {
  *outCount = listCount16(bank->instrs);
  return SF_OK;
}

extern "C" SFErr sfInstrGet(SFBankHandle bank, const char name[20], SFInstrHandle *outInstr) {
  *outInstr = instrFindByDisplayName(bank, name);
  return *outInstr != nullptr ? SF_OK : SF_ERR_INSTR_NOT_FOUND;
}

extern "C" SFErr sfInstrGetFirst(SFBankHandle bank, SFInstrHandle *outInstr) {
  *outInstr = bank->instrs;
  return *outInstr != nullptr ? SF_OK : SF_ERR_INSTR_NOT_FOUND;
}

extern "C" SFErr sfInstrGetNext(SFInstrHandle instr, SFInstrHandle *outInstr) {
  *outInstr = instr->next;
  return *outInstr != nullptr ? SF_OK : SF_ERR_INSTR_END;
}

extern "C" SFErr sfInstrSplitCount(SFInstrHandle instr, uint16_t *outCount) {
  *outCount = listCount16(instr->splits);
  return SF_OK;
}

extern "C" SFErr sfInstrGetName(SFInstrHandle instr, char name[20]) {
  return formDisplayName(instr->inst.name, instr->copyNum, name) ? SF_OK : SF_ERR_FAILED;
}
