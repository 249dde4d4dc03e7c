// What tarvo unpack and tarvo pack share beyond JSON: the file names of a tree, the foreign
// chunks of a bank file, and the empty bank file that carries foreign chunks into a pack.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tarvo::cli {

// File names of one folder of a tree. A record's name becomes a file name that every common
// file system takes, Windows among them: its bytes as UTF-8 (another byte stands for its
// Latin-1 character), with control characters and / \ : * ? " < > | as '_', without trailing
// spaces and dots, "_" appended to a device name of Windows (CON, NUL, COM1, ...), "_" for a
// name that is left empty. Names are given out in list order; a name that equals one given out
// before, compared without letter case, gets " (2)", " (3)", ...: the first free one.
class TreeNames {
 public:
  std::string take(const std::string &recordName);

 private:
  std::set<std::string> taken_;  // folded to lower case
};

// The safe form of one name, before collisions are resolved.
std::string safeTreeName(const std::string &recordName);

// A chunk of a bank file that the engine keeps without reading it, with the list it stands in:
// "INFO", "sdta", "pdta", or "RIFF" for the form itself.
struct ForeignChunk {
  std::string list;
  std::string id;  // the four bytes of its id
  std::string data;
};

// The foreign chunks of the bank file at `path`, in file order, as the engine's reader finds
// them (the sub-chunks of INFO other than the version and text items, of sdta other than smpl
// and sm24, of pdta other than the nine hydra chunks, and the chunks of the form other than
// lists). Throws ToolError when the file cannot be read.
std::vector<ForeignChunk> readForeignChunks(const std::string &path);

// Writes a SoundFont 2 file with no records and no sample data holding `chunks` in their lists:
// the bank a pack starts from, so that the engine keeps them and writes them back.
void writeCarrierBank(const std::string &path, const std::vector<ForeignChunk> &chunks);

// Why the file `relative` (a path inside the tree, '/' between its parts) cannot be read as a
// file of the tree `root`: "missing" when there is none, or the reason when it, or a folder on
// its way, is a symbolic link that leads out of the tree (a tree from elsewhere must not make
// pack read other files), or when it is not a regular file (a FIFO would hang the read). Empty
// when the file can be read.
std::string treeFileFault(const std::string &root, const std::string &relative);

// A chunk id as a file name part: the id itself when it is letters, digits and spaces (spaces
// as '_'), else its bytes in hexadecimal.
std::string chunkIdFileName(const std::string &id);

}  // namespace tarvo::cli
