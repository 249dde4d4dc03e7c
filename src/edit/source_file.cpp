// sfChangeIntSrcFile: the path by which a bank reaches its source file.
#include "model/records.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tarvo/edit.h"

using namespace tarvo;

extern "C" SFErr sfChangeIntSrcFile(SFBankHandle bank, const char *path) {
  if (bank->srcFile != platform::kNoFile) return SF_ERR_FAILED;
  char *copy = heapStrDup(path);
  if (copy == nullptr) return SF_ERR_NOMEM;
  if (bank->srcPath != nullptr) memFree(bank->srcPath);
  bank->srcPath = copy;
  // The host names the bank's source: the file there now is taken as it stands (no file there:
  // nothing to compare a later save with).
  (void)platform::fileStampAt(path, &bank->srcStamp);
  return SF_OK;
}
