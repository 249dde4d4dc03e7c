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
// next chunk header. Both are 64-bit so that no sum of file sizes can wrap.
struct ChunkWalk {
  platform::FileHandle file;
  std::uint64_t remaining;
  std::uint64_t next;
};

// One chunk found by a walk.
struct ChunkInfo {
  std::uint32_t id;
  std::uint32_t size;        // as in its header
  std::uint64_t dataOffset;  // absolute offset of its first data byte
};

// The walk over the chunks of the RIFF form. riffSize is the RIFF header's size field and
// fileLength the real length of the file: the form is taken to end at whichever comes first
// (and never beyond what a 32-bit file offset reaches), so a size field claiming more than the
// file holds cannot make a reader go past the file's end.
[[nodiscard]] ChunkWalk riffWalk(platform::FileHandle file, std::uint32_t riffSize,
                                 std::uint64_t fileLength);

// The walk over the sub-chunks of a LIST chunk, whose form type has been read: they start after
// the form type. A list too small to hold its form type is malformed (4096).
[[nodiscard]] SFErr listWalk(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out);

// Reads the header of the next chunk at the file's current position (which the caller has left
// at walk->next) and steps the walk past the chunk. *done is set when no bytes remain: the
// sequence is complete. Fewer than 8 bytes left, or a chunk larger than what remains: 4096.
// The header cannot be read: 2.
[[nodiscard]] SFErr chunkWalkNext(ChunkWalk *walk, ChunkInfo *chunk, bool *done);

// Steps over the pad byte after a chunk the reader does not interpret. RIFF follows a chunk of
// odd size with a zero byte that the chunk's size does not count but its container's does, as
// the engine's writer does for the foreign chunks it copies back. An odd chunk that leaves an
// odd count in its container has one; otherwise nothing is skipped, so files that pad nothing
// (SoundFont 2 keeps its own chunks at even sizes; an odd INFO text may stand unpadded) read as
// their sizes say.
void chunkWalkSkipPad(ChunkWalk *walk, const ChunkInfo &chunk);

// Moves the file position to the walk's next chunk header; 2 when the seek fails.
[[nodiscard]] SFErr chunkWalkSeekNext(const ChunkWalk &walk);

// Moves the file position to an absolute offset known to lie inside the walked form.
[[nodiscard]] SFErr seekTo(platform::FileHandle file, std::uint64_t offset);

}  // namespace tarvo
