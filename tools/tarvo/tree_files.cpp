// Tree file names, reading the foreign chunks of a bank file and writing the carrier bank.
#include "tree_files.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "errors.h"
#include "tree_json.h"

namespace tarvo::cli {
namespace {

std::string lower(std::string s) {
  for (char &c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool windowsDeviceName(const std::string &name) {
  const std::string base = lower(name.substr(0, name.find('.')));
  static const char *const kNames[] = {"con", "prn", "aux", "nul"};
  for (const char *n : kNames) {
    if (base == n) return true;
  }
  return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

std::uint32_t u32le(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool idByte(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

struct Span {
  std::size_t begin, end;
};

// The chunks within [span): id, data span. The pad byte after an odd chunk is taken as the
// engine's reader takes it: a single byte left is the pad; otherwise the next byte is the pad
// when it cannot begin a chunk id.
struct RawChunk {
  std::string id;
  Span data;
};

std::vector<RawChunk> chunksIn(const std::string &file, Span span) {
  std::vector<RawChunk> out;
  std::size_t at = span.begin;
  const auto *p = reinterpret_cast<const unsigned char *>(file.data());
  while (span.end - at >= 8) {
    const std::uint32_t size = u32le(p + at + 4);
    if (size > span.end - at - 8) break;
    out.push_back({file.substr(at, 4), {at + 8, at + 8 + size}});
    at += 8 + size;
    if ((size & 1) != 0 && at < span.end && (span.end - at == 1 || !idByte(p[at]))) ++at;
  }
  return out;
}

bool oneOf(const std::string &id, const std::vector<const char *> &ids) {
  for (const char *i : ids) {
    if (id == i) return true;
  }
  return false;
}

void putU32(std::string &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putChunk(std::string &out, const std::string &id, const std::string &data) {
  out += id;
  putU32(out, static_cast<std::uint32_t>(data.size()));
  out += data;
  if ((data.size() & 1) != 0) out += '\0';
}

std::string listOf(const std::string &type, const std::string &body) {
  std::string out = "LIST";
  putU32(out, static_cast<std::uint32_t>(body.size() + 4));
  return out + type + body;
}

}  // namespace

std::string safeTreeName(const std::string &recordName) {
  std::string out;
  for (unsigned char c : textForJson(recordName)) {
    const bool bad = c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
    out += bad ? '_' : static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) out = "_";
  if (windowsDeviceName(out)) out += "_";
  return out;
}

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
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string file = buffer.str();
  std::vector<ForeignChunk> out;
  if (file.size() < 12) return out;
  const auto *p = reinterpret_cast<const unsigned char *>(file.data());
  const std::size_t end = std::min<std::size_t>(file.size(), std::size_t{8} + u32le(p + 4));
  for (const RawChunk &c : chunksIn(file, {12, end})) {
    if (c.id != "LIST") {
      out.push_back({"RIFF", c.id, file.substr(c.data.begin, c.data.end - c.data.begin)});
      continue;
    }
    if (c.data.end - c.data.begin < 4) continue;
    const std::string type = file.substr(c.data.begin, 4);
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
    for (const RawChunk &s : chunksIn(file, {c.data.begin + 4, c.data.end})) {
      if (!oneOf(s.id, known))
        out.push_back({type, s.id, file.substr(s.data.begin, s.data.end - s.data.begin)});
    }
  }
  return out;
}

void writeCarrierBank(const std::string &path, const std::vector<ForeignChunk> &chunks) {
  auto foreign = [&](const char *list) {
    std::string body;
    for (const ForeignChunk &c : chunks) {
      if (c.list == list) putChunk(body, c.id, c.data);
    }
    return body;
  };
  std::string ifil;
  putU32(ifil, 0x00010002);  // 2.01
  std::string info;
  putChunk(info, "ifil", ifil);
  info += foreign("INFO");
  std::string sdta;
  putChunk(sdta, "smpl", "");
  sdta += foreign("sdta");
  // The hydra of a bank without records: each chunk holds its terminal record alone.
  std::string pdta;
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
  pdta += foreign("pdta");
  std::string body = "sfbk" + listOf("INFO", info) + listOf("sdta", sdta) + listOf("pdta", pdta);
  body += foreign("RIFF");
  std::string file = "RIFF";
  putU32(file, static_cast<std::uint32_t>(body.size()));
  file += body;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  if (!out.flush()) throw ToolError("cannot write " + path);
}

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

}  // namespace tarvo::cli
