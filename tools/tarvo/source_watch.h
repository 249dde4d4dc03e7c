// The bank files the tool has loaded, as they were when loaded: the engine refuses to read the
// sample data of a bank whose file changed since (code 3, which also means a file that cannot be
// opened), and the tool's message then says which file changed and what to do.
#pragma once

#include <string>

namespace tarvo::cli {

// Notes the size and modification time of a bank file the tool has just loaded.
void noteLoadedBankFile(const std::string &path);

// For each noted bank file that is no longer as it was loaded, one sentence saying so and what
// to do; empty when none changed.
std::string changedBankFilesNote();

}  // namespace tarvo::cli
