// The code and message of a failed conversion, for the exported calls of kit_formats.h.
#pragma once

#include "common/owned_text.h"
#include "formats/sfbk_layout.h"
#include "tarvo/kit.h"

namespace tarvo::kit {

// TK_ERR_FILE for a file that could not be opened, read or written, else TK_ERR_FORMAT; the
// error's text goes to *message.
inline TKErr conversionFailure(const FormatError &e, char **message) {
  const TKErr code =
      dynamic_cast<const FileError *>(&e) ? TKErr{TK_ERR_FILE} : TKErr{TK_ERR_FORMAT};
  return giveText(e.what(), message) == TK_OK ? code : TKErr{TK_ERR_NOMEM};
}

}  // namespace tarvo::kit
