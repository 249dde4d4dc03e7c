// INFO text items.
#include "info_text.h"

#include "errors.h"
#include "text.h"

namespace tarvo::cli {

void checkTextFits(const InfoItemSpec &item, const std::string &text) {
  // The added byte is the terminating zero: with maxBytes 256, a text of 255 bytes passes and one
  // of 256 is refused.
  if (text.size() + 1 > item.maxBytes) {
    throw UsageError(format("%s holds at most %u bytes of text; this text has %zu", item.id,
                            item.maxBytes - 1, text.size()));
  }
}

void setTextItem(const Bank &bank, const InfoItemSpec &item, const std::string &text) {
  // Runs first, so a text that is too long throws before the bank is touched.
  checkTextFits(item, text);
  check(sfSetINFO(bank.handle(), item.number, text.c_str()),
        std::string("cannot set ") + item.id + " of " +
            (bank.path().empty() ? std::string("the new bank") : bank.path()));
}

}  // namespace tarvo::cli
