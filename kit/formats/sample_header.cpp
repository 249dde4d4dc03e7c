// Sample header records and the RIFF writer of the format conversions.
#include "formats/sample_header.h"

#include <cstdio>
#include <cstring>

namespace tarvo::kit {

// Reads the fields one by one at their record offsets, because the struct may contain padding that
// the 46-byte record does not have.
SampleHeader SampleHeader::parse(const std::uint8_t *r) {
  SampleHeader h;
  std::memcpy(h.name, r, 20);
  h.start = getU32(r + 20);
  h.end = getU32(r + 24);
  h.loopStart = getU32(r + 28);
  h.loopEnd = getU32(r + 32);
  h.rate = getU32(r + 36);
  h.pitch = r[40];
  h.correction = static_cast<std::int8_t>(r[41]);
  h.link = getU16(r + 42);
  h.type = getU16(r + 44);
  return h;
}

void SampleHeader::store(std::uint8_t *r) const {
  std::memcpy(r, name, 20);
  putU32(r + 20, start);
  putU32(r + 24, end);
  putU32(r + 28, loopStart);
  putU32(r + 32, loopEnd);
  putU32(r + 36, rate);
  r[40] = pitch;
  r[41] = static_cast<std::uint8_t>(correction);
  putU16(r + 42, link);
  putU16(r + 44, type);
}

std::string SampleHeader::displayName() const {
  std::size_t n = 0;
  while (n < 20 && name[n] != 0) ++n;
  return std::string(reinterpret_cast<const char *>(name), n);
}

bool SampleHeader::nameEmpty() const { return name[0] == 0; }

std::vector<SampleHeader> parseSampleHeaders(const std::vector<std::uint8_t> &shdr) {
  // An empty chunk is refused too, so there is at least the terminal record and
  // SampleConversion::samples() cannot wrap below zero.
  if (shdr.size() % kShdrSize != 0 || shdr.empty())
    throw FormatError("the shdr chunk is not a whole number of 46-byte sample headers");
  std::vector<SampleHeader> headers;
  headers.reserve(shdr.size() / kShdrSize);
  for (std::size_t at = 0; at < shdr.size(); at += kShdrSize)
    headers.push_back(SampleHeader::parse(&shdr[at]));
  return headers;
}

void nameTerminalRecord(std::vector<std::uint8_t> *chunk, std::size_t recordSize,
                        const char *name) {
  if (chunk->size() < recordSize || chunk->size() % recordSize != 0) return;
  std::uint8_t *last = chunk->data() + chunk->size() - recordSize;
  if (last[0] != 0) return;
  // The rest of the name field may hold stray bytes after its leading zero, so all 20 are cleared
  // first.
  std::memset(last, 0, 20);
  std::memcpy(last, name, std::strlen(name));
}

RiffWriter::RiffWriter(const std::string &path)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw FileError("cannot create " + path);
}

RiffWriter::~RiffWriter() {
  if (finished_) return;
  // Reached also when finish() threw, as finished_ is set last. The stream is closed first because
  // Windows does not normally delete an open file.
  out_.close();
  std::remove(path_.c_str());
}

// Stream errors are not checked here; they stay set in out_ until finish() looks.
void RiffWriter::write(const void *data, std::size_t size) {
  out_.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
  pos_ += size;
}

void RiffWriter::open(const char *id, const char *type) {
  write(id, 4);
  // The size field starts here, after the id; a type written below counts towards the size.
  open_.push_back(pos_);
  std::uint8_t zero[4] = {0, 0, 0, 0};
  write(zero, 4);
  if (type) write(type, 4);
}

void RiffWriter::close() {
  std::uint64_t sizeAt = open_.back();
  open_.pop_back();
  // The 4 bytes of the size field are not counted. With the field at 16 and 5 body bytes, pos_ is
  // 25 and size 5; the pad byte moves pos_ to 26, so it counts only in the enclosing chunks.
  std::uint64_t size = pos_ - sizeAt - 4;
  if (size > 0xffffffffULL)
    throw FormatError("the bank would be larger than a RIFF file can hold (4 GiB)");
  if (size & 1) {
    std::uint8_t pad = 0;
    write(&pad, 1);
  }
  std::uint8_t field[4];
  putU32(field, static_cast<std::uint32_t>(size));
  // The size goes directly to the stream, because write() would advance pos_, which must remain
  // the end of the file.
  out_.seekp(static_cast<std::streamoff>(sizeAt));
  out_.write(reinterpret_cast<char *>(field), 4);
  out_.seekp(static_cast<std::streamoff>(pos_));
}

void RiffWriter::chunk(const char *id, const std::vector<std::uint8_t> &body) {
  open(id);
  if (!body.empty()) write(body.data(), body.size());
  close();
}

void RiffWriter::finish() {
  while (!open_.empty()) close();
  out_.flush();
  out_.close();
  // Tested after close(), so an error in writing out the last buffered bytes counts too.
  if (out_.fail()) throw FileError("the bank could not be written (disk full?)");
  finished_ = true;
}

void writeInfoList(std::istream &in, const SfbkLayout &layout, std::uint16_t major,
                   std::uint16_t minor, RiffWriter *out) {
  out->open("LIST", "INFO");
  for (const SubChunk &item : layout.info) {
    std::vector<std::uint8_t> body;
    if (item.id == "ifil") {
      body.resize(4);
      putU16(body.data(), major);
      putU16(body.data() + 2, minor);
    } else {
      body = readWindow(in, item.body);
    }
    out->chunk(item.id.c_str(), body);
  }
  out->close();
}

}  // namespace tarvo::kit
