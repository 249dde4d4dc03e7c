// Looking up INFO items by id or number.
#include "info_table.h"

#include <strings.h>

namespace tarvo::cli {

const InfoItemSpec *findInfoItem(const std::string &nameOrNumber) {
  for (const InfoItemSpec &item : kInfoItems) {
    if (strcasecmp(item.id, nameOrNumber.c_str()) == 0) return &item;
    if (std::to_string(item.number) == nameOrNumber) return &item;
  }
  return nullptr;
}

}  // namespace tarvo::cli
