// Helpers of the writer tests: a small RIFF parser over written bytes (independent of the
// engine's reader), record decoding of the hydra chunks, and banks whose samples have data in
// sample data files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/file_records.h"
#include "model/records.h"
#include "model_fixture.h"
#include "platform/byte_order.h"
#include "platform/memory.h"
#include "test_support.h"

namespace tarvo::test {

using Bytes = std::vector<unsigned char>;

struct RiffChunk {
  std::string id;
  std::string type;  // form type of RIFF and LIST chunks
  std::uint32_t size = 0;
  std::size_t data = 0;  // offset of the data (after the header; a list's type included)
  std::vector<RiffChunk> kids;

  // The first sub-chunk with this id, or for lists this type; null when absent.
  const RiffChunk *find(const std::string &key) const {
    for (const RiffChunk &k : kids) {
      if (k.id == key || (k.id == "LIST" && k.type == key)) return &k;
    }
    return nullptr;
  }
  // Path of keys: "pdta/shdr".
  const RiffChunk *at(const std::string &path) const {
    const RiffChunk *c = this;
    std::size_t from = 0;
    while (c != nullptr && from <= path.size()) {
      const std::size_t slash = path.find('/', from);
      c = c->find(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
    return c;
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const RiffChunk &k : kids) out.push_back(k.id == "LIST" ? k.type : k.id);
    return out;
  }
};

// Parses a chunk sequence; odd chunks are followed by a pad byte. Fails the test on a chunk
// that does not fit.
inline void parseChunks(const Bytes &b, std::size_t at, std::size_t end, RiffChunk *parent) {
  while (at < end) {
    ASSERT_LE(at + 8, end) << "truncated chunk header at " << at;
    RiffChunk c;
    c.id.assign(reinterpret_cast<const char *>(&b[at]), 4);
    c.size = getU32LE(&b[at + 4]);
    c.data = at + 8;
    ASSERT_LE(c.data + c.size, end) << c.id << " does not fit its parent";
    if (c.id == "LIST") {
      c.type.assign(reinterpret_cast<const char *>(&b[c.data]), 4);
      parseChunks(b, c.data + 4, c.data + c.size, &c);
    }
    parent->kids.push_back(c);
    at = c.data + c.size + (c.size & 1u);
  }
}

inline RiffChunk parseRiff(const Bytes &b) {
  RiffChunk riff;
  EXPECT_GE(b.size(), 12u);
  if (b.size() < 12) return riff;
  riff.id.assign(reinterpret_cast<const char *>(&b[0]), 4);
  riff.size = getU32LE(&b[4]);
  riff.type.assign(reinterpret_cast<const char *>(&b[8]), 4);
  riff.data = 8;
  EXPECT_EQ(std::size_t{riff.size} + 8, b.size()) << "RIFF size";
  parseChunks(b, 12, b.size(), &riff);
  return riff;
}

inline Bytes chunkData(const Bytes &b, const RiffChunk *c) {
  if (c == nullptr) return {};
  return Bytes(b.begin() + static_cast<long>(c->data),
               b.begin() + static_cast<long>(c->data + c->size));
}

// The records of a hydra chunk, decoded.
template <class Rec, void (*Decode)(const unsigned char *, Rec *), std::uint32_t Size>
std::vector<Rec> records(const Bytes &b, const RiffChunk *c) {
  std::vector<Rec> out;
  if (c == nullptr) return out;
  EXPECT_EQ(c->size % Size, 0u) << c->id;
  for (std::size_t i = 0; i + Size <= c->size; i += Size) {
    Rec r{};
    Decode(&b[c->data + i], &r);
    out.push_back(r);
  }
  return out;
}
inline std::vector<PhdrRecord> phdrs(const Bytes &b, const RiffChunk &r) {
  return records<PhdrRecord, decodePhdr, kPhdrSize>(b, r.at("pdta/phdr"));
}
inline std::vector<InstRecord> insts(const Bytes &b, const RiffChunk &r) {
  return records<InstRecord, decodeInst, kInstSize>(b, r.at("pdta/inst"));
}
inline std::vector<ShdrRecord> shdrs(const Bytes &b, const RiffChunk &r) {
  return records<ShdrRecord, decodeShdr, kShdrSize>(b, r.at("pdta/shdr"));
}
inline std::vector<BagRecord> bags(const Bytes &b, const RiffChunk &r, const char *id) {
  return records<BagRecord, decodeBag, kBagSize>(b, r.at(std::string("pdta/") + id));
}
inline std::vector<SFGenRec> gens(const Bytes &b, const RiffChunk &r, const char *id) {
  return records<SFGenRec, decodeGen, kGenSize>(b, r.at(std::string("pdta/") + id));
}
inline std::vector<SFModRec> mods(const Bytes &b, const RiffChunk &r, const char *id) {
  return records<SFModRec, decodeMod, kModSize>(b, r.at(std::string("pdta/") + id));
}

inline void putLE(Bytes &out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A sample data file of 16-bit or 24-bit points (values as the file holds them).
inline void writeDataFile(const std::string &path, const std::vector<std::int32_t> &points,
                          std::uint32_t bits) {
  Bytes bytes;
  putLE(bytes, 0, 4);
  putLE(bytes, static_cast<std::uint32_t>(points.size()), 4);
  putLE(bytes, 44100, 4);
  putLE(bytes, bits, 4);
  putLE(bytes, 60, 4);
  putLE(bytes, 0, 4);
  putLE(bytes, 0, 4);
  for (std::int32_t p : points) putLE(bytes, static_cast<std::uint32_t>(p), bits / 8);
  writeFile(path, bytes);
}

// A test signal of n points.
inline std::vector<std::int32_t> signal(std::uint32_t n, std::int32_t seed, std::uint32_t bits) {
  std::vector<std::int32_t> points(n);
  const std::int32_t mask = bits == 16 ? 0xFFFF : 0xFFFFFF;
  for (std::uint32_t i = 0; i < n; ++i) {
    points[i] = static_cast<std::int32_t>((seed * 7919 + i * 104729u + (i >> 3) * 31u) & mask);
  }
  return points;
}

// Gives a sample its points in a new sample data file, as an import does: the path in
// dataFile (malloc'ed) and, when `listed`, in the bank's tempFiles.
inline void giveData(SFBank *bank, SFSmpl *s, const std::string &path,
                     const std::vector<std::int32_t> &points, std::uint32_t bits,
                     bool listed = true) {
  writeDataFile(path, points, bits);
  std::free(s->dataFile);
  s->dataFile = static_cast<char *>(std::malloc(path.size() + 1));
  std::memcpy(s->dataFile, path.c_str(), path.size() + 1);
  s->dataOffset = 28;
  s->bitSize = bits;
  s->shdr.start = 0;
  s->shdr.end = static_cast<std::uint32_t>(points.size());
  s->shdr.loopStart = points.size() > 4 ? 2 : 0;
  s->shdr.loopEnd = points.size() > 4 ? static_cast<std::uint32_t>(points.size()) - 2 : 0;
  if (listed) {
    auto *t = newRecord<SFTempFile>();
    t->path = heapStrDup(path.c_str());
    t->next = bank->tempFiles;
    bank->tempFiles = t;
  }
}

// The smpl words of points (upper 16 bits of 24-bit points), and the sm24 low bytes.
inline Bytes upperWords(const std::vector<std::int32_t> &points, std::uint32_t bits) {
  Bytes out;
  for (std::int32_t p : points) putLE(out, bits == 16 ? p : (p >> 8), 2);
  return out;
}
inline Bytes lowBytes(const std::vector<std::int32_t> &points, std::uint32_t bits) {
  Bytes out;
  for (std::int32_t p : points) out.push_back(bits == 16 ? 0 : static_cast<unsigned char>(p));
  return out;
}

}  // namespace tarvo::test
