// Tree file names, reading the foreign chunks of a bank file and writing the carrier bank.
#include "tree_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "errors.h"
#include "tarvo/le_bytes.h"
#include "tree_json.h"

namespace tarvo::cli {
namespace {

// Folds ASCII letters alone; the bytes of a longer UTF-8 sequence are 0x80 or above and pass
// unchanged.
std::string lower(std::string s) {
  for (char &c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Looks only at the part before the first dot, in any letter case, so "Nul.txt" matches as "nul"
// does. "com1" to "com9" match; "com10" has five characters and does not.
bool windowsDeviceName(const std::string &name) {
  const std::string base = lower(name.substr(0, name.find('.')));
  static const char *const kNames[] = {"con", "prn", "aux", "nul"};
  for (const char *n : kNames) {
    if (base == n) return true;
  }
  return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool idByte(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// The chunks within [begin, end) of the file: id and where the data lies. The pad byte after
// an odd chunk is taken as the engine's reader takes it: a single byte left is the pad;
// otherwise the next byte is the pad when it cannot begin a chunk id. Only the headers are
// read, so memory does not grow with the file.
struct RawChunk {
  std::string id;
  // Offsets count from the start of the file, not of the enclosing list, so bytesAt can use them
  // directly.
  std::uint64_t data, size;
};

std::vector<RawChunk> chunksIn(std::ifstream &in, std::uint64_t begin, std::uint64_t end) {
  std::vector<RawChunk> out;
  std::uint64_t at = begin;
  while (end - at >= 8) {
    unsigned char header[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char *>(header), 8)) break;
    const std::uint32_t size = tarvoGetU32LE(header + 4);
    // A size reaching past `end` stops the walk, and the chunks found before it are still
    // returned. With at = 12 and end = 40, 20 bytes remain after the header: a size of 20 is
    // taken, 21 is not.
    if (size > end - at - 8) break;
    out.push_back({std::string(reinterpret_cast<char *>(header), 4), at + 8, size});
    at += 8 + std::uint64_t{size};
    // For example, 5 data bytes at 20 end at 25. A zero byte there is skipped and the next header
    // is read at 26; an 'L' there is taken as the start of the next id, so the walk goes on at 25.
    if ((size & 1) != 0 && at < end) {
      char next = 0;
      in.seekg(static_cast<std::streamoff>(at));
      in.read(&next, 1);
      if (end - at == 1 || !idByte(static_cast<unsigned char>(next))) ++at;
    }
  }
  // A short read leaves the stream in a failed state, in which later seeks and reads on it would
  // fail too.
  in.clear();
  return out;
}

// The result has `size` bytes whatever happens: those a short read does not deliver stay zero.
std::string bytesAt(std::ifstream &in, std::uint64_t at, std::uint64_t size) {
  std::string data(size, '\0');
  in.seekg(static_cast<std::streamoff>(at));
  in.read(data.data(), static_cast<std::streamsize>(size));
  in.clear();
  return data;
}

bool oneOf(const std::string &id, const std::vector<const char *> &ids) {
  for (const char *i : ids) {
    if (id == i) return true;
  }
  return false;
}

// Low byte first, as RIFF stores numbers, whatever the byte order of the machine.
void putU32(std::string &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The size field leaves out the pad byte: 3 data bytes give a size of 3 but take 12 bytes in all,
// header and pad included. `id` is written as it is, so it must have four bytes.
void putChunk(std::string &out, const std::string &id, const std::string &data) {
  out += id;
  putU32(out, static_cast<std::uint32_t>(data.size()));
  out += data;
  if ((data.size() & 1) != 0) out += '\0';
}

// The 4 added to the size is the list type, which counts as list data: a body of 12 bytes gives
// 16. No pad is needed here, because a body made by putChunk has an even length.
std::string listOf(const std::string &type, const std::string &body) {
  std::string out = "LIST";
  putU32(out, static_cast<std::uint32_t>(body.size() + 4));
  return out + type + body;
}

}  // namespace

std::string safeTreeName(const std::string &recordName) {
  std::string out;
  for (unsigned char c : textForJson(recordName)) {
    // The bytes of a multi-byte character match none of these, so it stays whole. The first test
    // also catches a zero byte, for which strchr would find the end of its string.
    const bool bad = c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
    out += bad ? '_' : static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  // Tested after the trim, since a name of dots and spaces alone, such as "..", is empty only by
  // now.
  if (out.empty()) out = "_";
  if (windowsDeviceName(out)) out += "_";
  return out;
}

// After "Piano", the name "piano" becomes "piano (2)" and "PIANO" then becomes "PIANO (3)". The
// numbered names are recorded as well, so a later record really called "Piano (2)" gets "Piano (2)
// (2)".
std::string TreeNames::take(const std::string &recordName) {
  const std::string base = safeTreeName(recordName);
  std::string name = base;
  for (int n = 2; taken_.count(lower(name)) != 0; ++n) name = base + " (" + std::to_string(n) + ")";
  taken_.insert(lower(name));
  return name;
}

std::vector<ForeignChunk> readForeignChunks(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read " + path);
  in.seekg(0, std::ios::end);
  const auto length = static_cast<std::uint64_t>(in.tellg());
  std::vector<ForeignChunk> out;
  unsigned char riff[8];
  in.seekg(0);
  // A file too short for the RIFF header and form type gives an empty list, not an exception.
  if (length < 12 || !in.read(reinterpret_cast<char *>(riff), 8)) return out;
  // The RIFF size counts from byte 8: a size of 92 ends the form at 100. The sum is made in 64
  // bits so that it cannot wrap, and the file's length caps it when the file is cut short.
  const std::uint64_t end =
      std::min<std::uint64_t>(length, 8 + std::uint64_t{tarvoGetU32LE(riff + 4)});
  for (const RawChunk &c : chunksIn(in, 12, end)) {
    if (c.id != "LIST") {
      out.push_back({"RIFF", c.id, bytesAt(in, c.data, c.size)});
      continue;
    }
    if (c.size < 4) continue;
    const std::string type = bytesAt(in, c.data, 4);
    std::vector<const char *> known;
    if (type == "INFO") {
      known = {"ifil", "iver", "irom", "isng", "INAM", "IPRD",
               "IENG", "ISFT", "ICRD", "ICMT", "ICOP"};
    } else if (type == "sdta") {
      known = {"smpl", "sm24"};
    } else if (type == "pdta") {
      known = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
    } else {
      continue;  // a list of another kind is not kept
    }
    // Starts after the four bytes of the list type and stops at the list's own end, so a sub-chunk
    // with too large a size cannot reach into the next list.
    for (const RawChunk &sub : chunksIn(in, c.data + 4, c.data + c.size)) {
      if (!oneOf(sub.id, known)) out.push_back({type, sub.id, bytesAt(in, sub.data, sub.size)});
    }
  }
  return out;
}

// Builds the whole file in memory from the inside out, because each chunk and list states its size
// ahead of its data.
void writeCarrierBank(const std::string &path, const std::vector<ForeignChunk> &chunks) {
  // The chunks of one list as a run of bytes, in the order they have in `chunks`.
  auto foreign = [&](const char *list) {
    std::string body;
    for (const ForeignChunk &c : chunks) {
      if (c.list == list) putChunk(body, c.id, c.data);
    }
    return body;
  };
  std::string ifil;
  // Two 16-bit numbers, major before minor: the bytes come out as 02 00 01 00.
  putU32(ifil, 0x00010002);  // 2.01
  std::string info;
  putChunk(info, "ifil", ifil);
  info += foreign("INFO");
  std::string sdta;
  putChunk(sdta, "smpl", "");
  sdta += foreign("sdta");
  // The hydra of a bank without records: each chunk holds its terminal record alone.
  std::string pdta;
  // The strings below have the fixed size of one record of their chunk. Their zero indices point
  // at the first record of the chunk they refer to, which is again the terminal one, so the hydra
  // agrees with itself.
  std::string phdr(38, '\0');
  std::memcpy(phdr.data(), "EOP", 3);
  putChunk(pdta, "phdr", phdr);
  putChunk(pdta, "pbag", std::string(4, '\0'));
  putChunk(pdta, "pmod", std::string(10, '\0'));
  putChunk(pdta, "pgen", std::string(4, '\0'));
  std::string inst(22, '\0');
  std::memcpy(inst.data(), "EOI", 3);
  putChunk(pdta, "inst", inst);
  putChunk(pdta, "ibag", std::string(4, '\0'));
  putChunk(pdta, "imod", std::string(10, '\0'));
  putChunk(pdta, "igen", std::string(4, '\0'));
  std::string shdr(46, '\0');
  std::memcpy(shdr.data(), "EOS", 3);
  putChunk(pdta, "shdr", shdr);
  // Added after the nine hydra chunks, whose fixed order must not be broken.
  pdta += foreign("pdta");
  std::string body = "sfbk" + listOf("INFO", info) + listOf("sdta", sdta) + listOf("pdta", pdta);
  body += foreign("RIFF");
  std::string file = "RIFF";
  // The form's size covers "sfbk" and all that follows, but not the eight bytes of this header.
  putU32(file, static_cast<std::uint32_t>(body.size()));
  file += body;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  // Flushing brings out errors of buffered writes here; a file that could not be opened fails the
  // same test.
  if (!out.flush()) throw ToolError("cannot write " + path);
}

// A single other character turns the whole id into hexadecimal. "smp " gives "smp_", while "smp_"
// gives "736d705f", so the two never share a file name.
std::string chunkIdFileName(const std::string &id) {
  std::string out;
  for (char c : id) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c == ' ') {
      out += '_';
    } else if (plain) {
      out += c;
    } else {
      return hexOf(id);
    }
  }
  return out;
}

std::string treeFileFault(const std::string &root, const std::string &relative) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Resolved once, so that a root reached through links compares correctly with the resolved link
  // targets below.
  const fs::path top = fs::canonical(root, ec);
  if (ec) return "missing";
  // Each part in turn, so that the link that leads out is the one named.
  fs::path at = root;
  std::string shown;
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', from);
    const std::string part = relative.substr(from, slash - from);
    at /= part;
    shown += (shown.empty() ? "" : "/") + part;
    // Does not follow the link, so a dangling one gets past this test and is reported as missing
    // when canonical fails on it.
    const fs::file_status link = fs::symlink_status(at, ec);
    if (ec || !fs::exists(link)) return "missing";
    if (fs::is_symlink(link)) {
      const fs::path to = fs::canonical(at, ec);
      if (ec) return "missing";
      // Compares whole path parts, not characters: for the tree /a/tree, a target in /a/tree2
      // differs at the second name and lies outside. The target is inside only when every part of
      // `top` was matched.
      const auto [end, unused] = std::mismatch(top.begin(), top.end(), to.begin(), to.end());
      (void)unused;
      if (end != top.end()) {
        return shown + " is a symbolic link to " + to.string() + ", outside the tree";
      }
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  // Follows links this time, so a link to a regular file within the tree is accepted.
  const fs::file_status st = fs::status(at, ec);
  if (ec) return "missing";
  if (!fs::is_regular_file(st)) return shown + " is not a regular file";
  return "";
}

}  // namespace tarvo::cli
