// Reading back the layout of a written file and binding the bank to it.
#include "writer/rebind.h"

#include <cstdlib>

#include "fileio/chunk_walk.h"
#include "model/file_records.h"
#include "model/hydra_chunks.h"
#include "model/info_items.h"
#include "platform/byte_order.h"
#include "platform/memory.h"
#include "writer/hydra_writer.h"

namespace tarvo {
namespace {

enum ForeignList { kInInfo, kInSdta, kInPdta, kInRiff };

bool isKnown(ForeignList list, std::uint32_t id) {
  switch (list) {
    case kInInfo:
      return id == fourcc("ifil") || id == fourcc("iver") || infoSlotOfId(id) >= 0;
    case kInSdta:
      return id == fourcc("smpl") || id == fourcc("sm24");
    case kInPdta:
      return hydraChunkOf(id) != nullptr;
    case kInRiff:
      return id == fourcc("LIST");
  }
  return false;
}

const SFChunkRef *foreignList(const SFBank *bank, ForeignList list) {
  switch (list) {
    case kInInfo:
      return bank->infoExtra;
    case kInSdta:
      return bank->sdtaExtra;
    case kInPdta:
      return bank->pdtaExtra;
    case kInRiff:
      return bank->riffExtra;
  }
  return nullptr;
}

class LayoutReader {
 public:
  LayoutReader(const SFBank *bank, platform::FileHandle file, WrittenLayout *layout)
      : bank_(bank), file_(file), layout_(layout) {}

  [[nodiscard]] bool read() {
    platform::ChunkHeader riff{};
    std::uint32_t form = 0;
    if (platform::fileSeek(file_, 0) != 0 || platform::fileReadChunkHeader(file_, &riff) != 0 ||
        platform::fileReadId(file_, &form) != 0) {
      return false;
    }
    if (riff.id != fourcc("RIFF") || form != fourcc("sfbk") || riff.size < 4) return false;
    layout_->riffSize = riff.size;
    // The file was just written: its RIFF size is taken as it stands, and a file shorter than
    // that fails on the first read past its end.
    return walk(kInRiff, riffWalk(file_, riff.size, UINT64_MAX)) && sawSdta_;
  }

 private:
  // Walks a sequence of chunks with the reader's chunk walk, which steps over the pad byte the
  // writer put after each chunk of odd size.
  bool walk(ForeignList list, ChunkWalk chunks) {
    const SFChunkRef *expected = foreignList(bank_, list);
    bool first = true;
    while (chunks.remaining != 0) {
      ChunkInfo chunk{};
      bool done = false;
      if (chunkWalkSeekNext(chunks) != SF_OK || chunkWalkNext(&chunks, &chunk, &done) != SF_OK) {
        return false;
      }
      if (done) break;
      if (!isKnown(list, chunk.id)) {
        // The foreign chunks of a list were written together, in list order.
        if (expected == nullptr || expected->id != chunk.id || expected->size != chunk.size) {
          return false;
        }
        if (first) layout_->foreignStart[list] = static_cast<std::uint32_t>(chunk.dataOffset - 8);
        first = false;
        expected = expected->next;
      } else if (!known(list, chunk)) {
        return false;
      }
    }
    return expected == nullptr;
  }

  bool known(ForeignList list, const ChunkInfo &chunk) {
    const auto data = static_cast<std::uint32_t>(chunk.dataOffset);
    if (list == kInRiff) {
      std::uint32_t type = 0;
      ChunkWalk inner{};
      if (platform::fileReadId(file_, &type) != 0 || listWalk(file_, chunk, &inner) != SF_OK) {
        return false;
      }
      if (type == fourcc("INFO")) return walk(kInInfo, inner);
      if (type == fourcc("sdta")) {
        sawSdta_ = true;
        return walk(kInSdta, inner);
      }
      if (type == fourcc("pdta")) return walk(kInPdta, inner);
      return false;
    }
    if (list == kInSdta && chunk.id == fourcc("smpl")) {
      layout_->smplOffset = data;
      layout_->smplSize = chunk.size;
    } else if (list == kInSdta && chunk.id == fourcc("sm24")) {
      layout_->sm24Offset = data;
      layout_->sm24Size = chunk.size;
    } else if (list == kInPdta && chunk.id == kSampleHeaderChunk) {
      return sampleHeaders(data, chunk.size);
    }
    return true;
  }

  // Every sample's record must hold the positions written for it, and the terminal follow.
  // Records are read in blocks of kBlockRecords.
  bool sampleHeaders(std::uint32_t data, std::uint32_t size) {
    constexpr std::uint32_t kBlockRecords = 64;
    if (platform::fileSeek(file_, data) != 0) return false;
    std::uint32_t records = size / kShdrSize;
    unsigned char block[kBlockRecords * kShdrSize];
    std::uint32_t inBlock = 0;
    std::uint32_t next = 0;
    for (const SFSmpl *s = bank_->smpls; s != nullptr; s = s->next) {
      if (next == inBlock) {
        if (records == 0) return false;
        inBlock = records < kBlockRecords ? records : kBlockRecords;
        if (platform::fileRead(file_, block, inBlock * kShdrSize) != 0) return false;
        records -= inBlock;
        next = 0;
      }
      ShdrRecord rec{};
      decodeShdr(block + std::size_t{next++} * kShdrSize, &rec);
      const ShdrRecord want = writtenPositions(s);
      if (rec.start != want.start || rec.end != want.end || rec.loopStart != want.loopStart ||
          rec.loopEnd != want.loopEnd) {
        return false;
      }
    }
    // The terminal record follows the last sample's.
    return next < inBlock || records >= 1;
  }

  const SFBank *bank_;
  platform::FileHandle file_;
  WrittenLayout *layout_;
  bool sawSdta_ = false;
};

// Points each reference at its copy (consecutive from `at`), then reverses the list.
void rebaseForeign(SFChunkRef **head, std::uint32_t at) {
  SFChunkRef *reversed = nullptr;
  for (SFChunkRef *ref = *head; ref != nullptr;) {
    SFChunkRef *next = ref->next;
    ref->offset = at + 8;
    at += static_cast<std::uint32_t>(foreignChunkSpan(ref->size));
    ref->next = reversed;
    reversed = ref;
    ref = next;
  }
  *head = reversed;
}

void deleteTempFiles(SFBank *bank) {
  SFTempFile **link = &bank->tempFiles;
  while (*link != nullptr) {
    SFTempFile *t = *link;
    // A file that cannot be removed now stays listed, so releasing the bank tries again.
    if (platform::fileRemove(t->path) != 0 && platform::fileExists(t->path)) {
      link = &t->next;
      continue;
    }
    *link = t->next;
    memFree(t->path);
    memFree(t);
  }
}

}  // namespace

SFErr readWrittenLayout(const SFBank *bank, const char *path, platform::FileHandle *file,
                        WrittenLayout *layout) {
  *layout = WrittenLayout{};
  if (platform::fileOpenRead(path, file) != 0) return SF_ERR_OPEN;
  if (!LayoutReader(bank, *file, layout).read()) {
    (void)platform::fileClose(file);
    *file = platform::kNoFile;
    return SF_ERR_SAVE_FINISH;
  }
  return SF_OK;
}

void bindToWritten(SFBank *bank, char *path, platform::FileHandle file,
                   const WrittenLayout &layout) {
  if (bank->srcPath != nullptr) memFree(bank->srcPath);
  bank->srcPath = path;
  bank->srcFile = file;
  // The bank's source is the file just written, as it is now.
  if (file != platform::kNoFile) {
    (void)platform::fileStampOf(file, &bank->srcStamp);
  } else {
    (void)platform::fileStampAt(path, &bank->srcStamp);
  }
  bank->riffSize = layout.riffSize;
  bank->smplOffset = layout.smplOffset;
  bank->smplSize = layout.smplSize;
  bank->sm24Offset = layout.sm24Offset;
  bank->sm24Size = layout.sm24Size;
  const std::uint32_t bits = layout.sm24Offset != 0 ? 24 : 16;
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & kSampleRom) != 0) continue;
    const ShdrRecord written = writtenPositions(s);
    s->shdr.start = written.start;
    s->shdr.end = written.end;
    s->shdr.loopStart = written.loopStart;
    s->shdr.loopEnd = written.loopEnd;
    std::free(s->dataFile);  // made by the temporary-name service with malloc
    s->dataFile = nullptr;
    s->dataOffset = 0;
    s->bitSize = bits;
  }
  rebaseForeign(&bank->infoExtra, layout.foreignStart[kInInfo]);
  rebaseForeign(&bank->sdtaExtra, layout.foreignStart[kInSdta]);
  rebaseForeign(&bank->pdtaExtra, layout.foreignStart[kInPdta]);
  rebaseForeign(&bank->riffExtra, layout.foreignStart[kInRiff]);
  deleteTempFiles(bank);
}

}  // namespace tarvo
