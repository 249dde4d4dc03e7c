// Walking a sequence of RIFF chunks inside an enclosing chunk. Every reader of the RIFF form,
// its INFO, sdta and pdta lists goes through this one routine, so the rules for what fits where
// are written once.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "tarvo/sferr.h"

namespace tarvo {

// Offset of the first chunk inside the RIFF form: after the RIFF header and the form type.
inline constexpr std::uint32_t kFirstChunkOffset = 12;

// Position of a walk: the bytes that remain in the enclosing chunk and the absolute offset of the
// next chunk header. Both are 64-bit so that no sum of file sizes can wrap. `fileLength` is the
// real length of the file: a chunk whose data would pass it is a file cut short.
struct ChunkWalk {
  platform::FileHandle file;
  std::uint64_t remaining;
  std::uint64_t next;
  std::uint64_t fileLength;
  bool afterOdd;  // the chunk stepped over last had an odd size
  // When the walk reads its list from memory (listWalkHeld): the list's bytes after its form
  // type, which start at file offset windowStart. Null when the walk reads the file.
  const unsigned char *window = nullptr;
  std::uint64_t windowStart = 0;
  // Id of the chunk walked through (RIFF, or the list's form type once the reader sets it), for
  // the fault note of what does not fit it.
  std::uint32_t container = 0;
};

// One chunk found by a walk.
struct ChunkInfo {
  std::uint32_t id;
  std::uint32_t size;        // as in its header
  std::uint64_t dataOffset;  // absolute offset of its first data byte
  std::uint64_t fileLength;  // of the file it lies in
};

// The walk over the chunks of the RIFF form. riffSize is the RIFF header's size field and
// fileLength the real length of the file. The form is walked as its size says (never beyond what
// a 32-bit file offset reaches): a form that claims more than the file holds ends in a failed
// read (2), not in a shorter bank.
[[nodiscard]] ChunkWalk riffWalk(platform::FileHandle file, std::uint32_t riffSize,
                                 std::uint64_t fileLength);

// The walk over the sub-chunks of a LIST chunk, whose form type has been read: they start after
// the form type. A list too small to hold its form type is malformed (4096).
[[nodiscard]] SFErr listWalk(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out);

// The same walk, with the list's bytes after its form type read into one heap block first (the
// file position must be there) when they are no more than listHoldLimit(): the walk and the
// readers of its chunks (chunkDataRead, chunkData) then make no file calls of their own, and the
// position of the file is left past the list. *held is that block, which the caller frees with
// memFree once it has read the chunks; null when the walk reads the file. 4096 as listWalk, 2
// when the list cannot be read, 11 when memory runs out.
[[nodiscard]] SFErr listWalkHeld(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out,
                                 unsigned char **held);
// The same into the caller's `buffer` of `capacity` bytes, when the list's bytes fit it (no
// allocation); otherwise the walk reads the file. 4096 as listWalk, 2 when the list cannot be
// read.
[[nodiscard]] SFErr listWalkInto(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out,
                                 unsigned char *buffer, std::uint32_t capacity);
// The largest list read into memory (16 MiB: far more than the records of any real bank, so
// that only a list that holds large foreign chunks is walked in the file). Test hook:
// listHoldLimitSet changes it (0: every list is walked in the file), listHoldLimitReset restores
// it.
std::uint32_t listHoldLimit();
void listHoldLimitSet(std::uint32_t bytes);
void listHoldLimitReset();

// Reads `count` bytes of the data of a chunk found by `walk`, from its start on in order: from
// memory when the walk holds its list, else from the file at its current position. 2 when the
// read fails.
[[nodiscard]] SFErr chunkDataRead(const ChunkWalk &walk, const ChunkInfo &chunk, std::uint32_t at,
                                  void *out, std::uint32_t count);
// The chunk's data when the walk holds its list; null when it reads the file.
const unsigned char *chunkData(const ChunkWalk &walk, const ChunkInfo &chunk);

// Reads the header of the next chunk at the file's current position (which the caller has left
// at walk->next) and steps the walk past the chunk. *done is set when no bytes remain: the
// sequence is complete. Fewer than 8 bytes left, or a chunk larger than what remains: 4096.
// The header cannot be read, or the chunk's data passes the end of the file: 2. Nothing is read
// or allocated because a size claims it.
//
// Pad bytes: RIFF follows a chunk of odd size with a zero byte that the chunk's size does not
// count but its container's does; SoundFont 2 files are found both with and without it (an odd
// INFO text or foreign chunk unpadded, an odd sm24 padded). After an odd chunk the walk decides
// from what the file holds: a single byte left in the container is the pad; otherwise the next
// byte is the pad when it cannot begin a chunk id (ids are printable characters), and the first
// byte of the next header when it can.
[[nodiscard]] SFErr chunkWalkNext(ChunkWalk *walk, ChunkInfo *chunk, bool *done);

// Moves the file position to the walk's next chunk header (nothing to do when the walk holds its
// list); 2 when the seek fails.
[[nodiscard]] SFErr chunkWalkSeekNext(const ChunkWalk &walk);

// Moves the file position to an absolute offset known to lie inside the walked form.
[[nodiscard]] SFErr seekTo(platform::FileHandle file, std::uint64_t offset);

}  // namespace tarvo
