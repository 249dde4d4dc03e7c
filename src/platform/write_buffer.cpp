// The output buffers of created files: a few fixed slots, each holding one handle's pending bytes.
#include "platform/write_buffer.h"

#include <cstdlib>
#include <cstring>

#include "platform/files_os.h"

namespace tarvo::platform {
namespace {

constexpr std::uint32_t kWriteBufferSize = 1u << 20;
constexpr std::uint32_t kDirectWrite = kWriteBufferSize / 8;
constexpr int kWriteBuffers = 8;

// The buffers come from the system heap, not the private one: the heap's fault hook must not
// change how a file is written.
struct WriteBuffer {
  unsigned char *data = nullptr;
  FileHandle fd = kNoFile;
  std::uint32_t used = 0;
  // For a file that will be synced: the bytes written to the system since its write-back was
  // last started.
  bool earlyWriteBack = false;
  std::uint32_t sinceWriteBack = 0;
};
// A file that will be synced starts on its way to storage after every this many bytes.
constexpr std::uint32_t kWriteBackBytes = 8u << 20;
WriteBuffer g_buffers[kWriteBuffers];

WriteBuffer *bufferOf(FileHandle h) {
  if (h == kNoFile) return nullptr;
  for (WriteBuffer &b : g_buffers) {
    if (b.fd == h) return &b;
  }
  return nullptr;
}

// Counts bytes that reached the system and starts the write-back of a file that will be synced
// once enough have: the disk then takes the data while the rest is still being written, and the
// final sync waits only for what is left.
void sent(WriteBuffer *b, std::uint32_t count) {
  if (!b->earlyWriteBack) return;
  b->sinceWriteBack += count;
  if (b->sinceWriteBack < kWriteBackBytes) return;
  b->sinceWriteBack = 0;
  os::startWriteBack(b->fd);
}

bool writeOut(WriteBuffer *b, const void *bytes, std::uint32_t count) {
  const bool ok = writeAll(b->fd, bytes, count);
  sent(b, count);
  return ok;
}

bool flush(WriteBuffer *b) {
  if (b == nullptr || b->used == 0) return true;
  const bool ok = writeOut(b, b->data, b->used);
  b->used = 0;
  return ok;
}

}  // namespace

void writeBufferAttach(FileHandle h) {
  for (WriteBuffer &b : g_buffers) {
    if (b.fd != kNoFile) continue;
    // A slot keeps its block once it has one: a run of small files (a WAV export of every
    // sample of a bank) would otherwise map and fault in a fresh megabyte for each file.
    if (b.data == nullptr) b.data = static_cast<unsigned char *>(std::malloc(kWriteBufferSize));
    if (b.data == nullptr) return;
    b.fd = h;
    b.used = 0;
    b.earlyWriteBack = false;
    b.sinceWriteBack = 0;
    return;
  }
}

bool writeBufferRelease(FileHandle h) {
  WriteBuffer *b = bufferOf(h);
  if (b == nullptr) return true;
  const bool flushed = flush(b);
  b->fd = kNoFile;
  b->used = 0;
  return flushed;
}

bool writeBufferFlush(FileHandle h) { return flush(bufferOf(h)); }

void writeBufferWriteBackEarly(FileHandle h) {
  if (WriteBuffer *b = bufferOf(h); b != nullptr) b->earlyWriteBack = true;
}

CopyInResult writeBufferCopyIn(FileHandle to, FileHandle from, std::uint32_t count) {
  WriteBuffer *b = bufferOf(to);
  if (b == nullptr) return CopyInResult::NoBuffer;
  while (count > 0) {
    if (b->used == kWriteBufferSize && !flush(b)) return CopyInResult::WriteFailed;
    const std::uint32_t space = kWriteBufferSize - b->used;
    const std::uint32_t n = count < space ? count : space;
    if (!os::readAll(from, b->data + b->used, n)) return CopyInResult::ReadFailed;
    b->used += n;
    count -= n;
  }
  return CopyInResult::Done;
}

void writeBufferSent(FileHandle h, std::uint32_t count) {
  if (WriteBuffer *b = bufferOf(h); b != nullptr) sent(b, count);
}

std::uint32_t writeBufferHeld(FileHandle h) {
  const WriteBuffer *b = bufferOf(h);
  return b != nullptr ? b->used : 0;
}

bool writeBuffered(FileHandle h, const void *buffer, std::uint32_t count) {
  WriteBuffer *b = bufferOf(h);
  if (b == nullptr) return writeAll(h, buffer, count);
  if (count > kWriteBufferSize - b->used && !flush(b)) return false;
  // A large block gains nothing from a copy into the buffer: it goes out directly, after what
  // the buffer holds.
  if (count >= kDirectWrite) return flush(b) && writeOut(b, buffer, count);
  std::memcpy(b->data + b->used, buffer, count);
  b->used += count;
  return true;
}

}  // namespace tarvo::platform
