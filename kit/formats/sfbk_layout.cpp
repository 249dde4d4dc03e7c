// Reading the chunk layout of a SoundFont file.
#include "formats/sfbk_layout.h"

#include <cstring>

namespace tarvo::kit {

// Finds where the parts of a RIFF sfbk file lie without loading the sample data. openSfbk opens
// the file and measures it, and readSfbkLayout walks the top-level chunks with one ChunkWalk and
// the inside of the INFO, sdta and pdta lists with further ones. A walk is confined to its window
// and checks chunk sizes against it, so the recorded offsets stay inside the file. The
// little-endian helpers and readAt also serve the converters, which fetch the bodies later through
// the same stream.
std::uint16_t getU16(const std::uint8_t *p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t getU32(const std::uint8_t *p) {
  // The bytes are widened to 32 bits before shifting; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void putU16(std::uint8_t *p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putU32(std::uint8_t *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void readAt(std::istream &in, std::uint64_t offset, void *buffer, std::size_t size) {
  // A failed or short read leaves error flags on the stream that would make the seek and read
  // below fail too, so they are cleared first.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char *>(buffer), static_cast<std::streamsize>(size));
  if (!in || static_cast<std::size_t>(in.gcount()) != size)
    throw FileError("the file could not be read");
}

std::vector<std::uint8_t> readWindow(std::istream &in, const ChunkWindow &window) {
  std::vector<std::uint8_t> bytes(window.size);
  if (!bytes.empty()) readAt(in, window.offset, bytes.data(), bytes.size());
  return bytes;
}

// Gives the first chunk with that id, or null when there is none. The pointer leads into `pdta`
// and is valid only while that vector is neither changed nor destroyed.
const SubChunk *SfbkLayout::pdtaChunk(const char *id) const {
  for (const SubChunk &c : pdta)
    if (c.id == id) return &c;
  return nullptr;
}

namespace {

struct ChunkHeader {
  std::string id;
  std::uint64_t bodyOffset = 0, size = 0;
};

bool plausibleId(const std::uint8_t *id) {
  // Accepts printable ASCII including the space, which RIFF ids use as padding.
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7e) return false;
  return true;
}

// The chunks of the window [begin, end), each checked to lie inside it.
class ChunkWalk {
 public:
  // `where` is kept as a pointer for the error messages, so the text must outlive the walk; the
  // callers pass string literals.
  ChunkWalk(std::istream &in, std::uint64_t begin, std::uint64_t end, const char *where)
      : in_(in), pos_(begin), end_(end), where_(where) {}

  bool next(ChunkHeader *out) {
    if (pos_ >= end_) return false;
    if (oddPending_) {
      // The pad byte after an odd chunk is taken when a whole chunk header starts after it;
      // otherwise the next chunk starts right away, as some writers put it.
      oddPending_ = false;
      // The walk stays put only when a header fits here and none fits one byte on. If an odd body
      // ends at 25, a header is tried at 26 first, then at 25. When neither fits, as with a lone
      // pad byte at the end of the window, the byte is skipped and the walk ends without an error.
      if (headerFits(pos_ + 1) || !headerFits(pos_)) ++pos_;
      if (pos_ >= end_) return false;
    }
    if (end_ - pos_ < 8)
      throw FormatError(std::string("a chunk header in ") + where_ + " is cut short");
    std::uint8_t h[8];
    readAt(in_, pos_, h, 8);
    std::uint64_t size = getU32(h + 4);
    // Compares with the room left instead of adding to the position. The check for eight header
    // bytes above keeps this subtraction from going below zero.
    if (size > end_ - pos_ - 8)
      throw FormatError(std::string("chunk ") + std::string(reinterpret_cast<char *>(h), 4) +
                        " in " + where_ + " claims more bytes than it holds");
    out->id.assign(reinterpret_cast<char *>(h), 4);
    out->bodyOffset = pos_ + 8;
    out->size = size;
    pos_ += 8 + size;
    // The pad byte is not taken here, because whether it exists is decided from the bytes that
    // follow, on the next call.
    oddPending_ = (size & 1) != 0;
    return true;
  }

 private:
  bool headerFits(std::uint64_t at) {
    // The first test guards the subtraction in the second, which is unsigned.
    if (at > end_ || end_ - at < 8) return false;
    std::uint8_t h[8];
    readAt(in_, at, h, 8);
    return plausibleId(h) && getU32(h + 4) <= end_ - at - 8;
  }

  std::istream &in_;
  std::uint64_t pos_, end_;
  const char *where_;
  bool oddPending_ = false;
};

std::string listType(std::istream &in, const ChunkHeader &list) {
  // The type is the first four bytes of the list's body and counts in its size; the chunks inside
  // begin after it.
  if (list.size < 4) throw FormatError("a LIST chunk has no type");
  char type[4];
  readAt(in, list.bodyOffset, type, 4);
  return std::string(type, 4);
}

}  // namespace

SfbkLayout readSfbkLayout(std::istream &in, std::uint64_t fileSize) {
  SfbkLayout layout;
  layout.fileSize = fileSize;
  if (fileSize < 12) throw FormatError("the file is too short to be a SoundFont bank");
  std::uint8_t head[12];
  readAt(in, 0, head, 12);
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
    throw FormatError("the file is not a SoundFont bank (no RIFF sfbk form)");
  // A RIFF size past the end of the file is read as far as the file goes.
  std::uint64_t end = std::min<std::uint64_t>(fileSize, 8ULL + getU32(head + 4));
  // Starts after the 12-byte head (RIFF, size, sfbk). A stated size of 1000 ends the walk at byte
  // 1008, or at 900 if the file has just 900 bytes.
  ChunkWalk top(in, 12, end, "the sfbk form");
  // The first list of each kind is used and later ones of the same kind are passed over, so the
  // windows of two lists never mix.
  bool haveInfo = false, haveSdta = false, havePdta = false;
  ChunkHeader chunk;
  while (top.next(&chunk)) {
    if (chunk.id != "LIST") continue;
    std::string type = listType(in, chunk);
    std::uint64_t body = chunk.bodyOffset + 4, bodyEnd = chunk.bodyOffset + chunk.size;
    if (type == "INFO" && !haveInfo) {
      haveInfo = true;
      ChunkWalk items(in, body, bodyEnd, "the INFO list");
      ChunkHeader item;
      while (items.next(&item)) {
        layout.info.push_back({item.id, {item.bodyOffset, item.size, true}});
        if (item.id == "ifil") {
          if (item.size != 4) throw FormatError("the ifil version item is not 4 bytes");
          std::uint8_t v[4];
          readAt(in, item.bodyOffset, v, 4);
          layout.major = getU16(v);
          layout.minor = getU16(v + 2);
        }
      }
    } else if (type == "sdta" && !haveSdta) {
      haveSdta = true;
      ChunkWalk data(in, body, bodyEnd, "the sdta list");
      ChunkHeader item;
      while (data.next(&item)) {
        // The first smpl and the first sm24 count. A bank without sdta is not refused here; both
        // windows then keep `present` false.
        if (item.id == "smpl" && !layout.smpl.present)
          layout.smpl = {item.bodyOffset, item.size, true};
        else if (item.id == "sm24" && !layout.sm24.present)
          layout.sm24 = {item.bodyOffset, item.size, true};
      }
    } else if (type == "pdta" && !havePdta) {
      havePdta = true;
      ChunkWalk records(in, body, bodyEnd, "the pdta list");
      ChunkHeader item;
      while (records.next(&item))
        layout.pdta.push_back({item.id, {item.bodyOffset, item.size, true}});
    }
  }
  if (!haveInfo) throw FormatError("the bank has no INFO list");
  // Version 0.0 is what the layout starts with, so it stands for a missing ifil item.
  if (layout.major == 0 && layout.minor == 0)
    throw FormatError("the INFO list has no ifil version");
  if (!havePdta) throw FormatError("the bank has no pdta list");
  // These nine must be there, in whatever order; their sizes and records are left to whoever reads
  // them.
  for (const char *id : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"})
    if (!layout.pdtaChunk(id))
      throw FormatError(std::string("the pdta list has no ") + id + " chunk");
  return layout;
}

// The stream stays open after the return, ready for the caller to read the bodies the layout
// points at.
SfbkLayout openSfbk(const std::string &path, std::ifstream *in) {
  in->open(path, std::ios::binary);
  if (!*in) throw FileError("cannot open " + path);
  in->seekg(0, std::ios::end);
  auto size = static_cast<std::uint64_t>(in->tellg());
  return readSfbkLayout(*in, size);
}

}  // namespace tarvo::kit
