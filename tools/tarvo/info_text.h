// INFO text items as new and set-info set them: checked against the room the item has.
#pragma once

#include <string>

#include "bank.h"
#include "info_table.h"

namespace tarvo::cli {

// Refuses (UsageError) a text the engine would cut short, before anything is read or written.
void checkTextFits(const InfoItemSpec &item, const std::string &text);

// Sets the text item of `bank`; throws UsageError or EngineError.
void setTextItem(const Bank &bank, const InfoItemSpec &item, const std::string &text);

}  // namespace tarvo::cli
