// Running an editing command: open the bank, make the edit in memory, write the bank back.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "progress.h"

namespace tarvo::cli {

int runEdit(const Command &command, const ParsedArgs &args) {
  if (args.operands().empty()) {
    throw UsageError(std::string("too few arguments; see 'tarvo ") + command.name + " --help'");
  }
  const std::string &path = args.operands()[0];
  checkWriteBackTarget(args, path);
  Progress progress;
  const Bank bank = openForWriteBack(path, args, progress);
  command.edit(bank, args);
  writeBankBack(bank, args, progress);
  return kExitOk;
}

}  // namespace tarvo::cli
