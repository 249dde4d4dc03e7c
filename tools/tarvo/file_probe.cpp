// Reading a bank file's chunks directly, only to explain what is wrong with it.
#include "file_probe.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "text.h"

namespace tarvo::cli {
namespace {

using Bytes = std::vector<unsigned char>;

// A list above 64 MiB is passed over without a finding, which bounds the memory a wrong size field
// can make the probe ask for.
constexpr std::uint64_t kLargestList = std::uint64_t{64} << 20;  // INFO or pdta read whole

// Reads pieces of a file by position; only the INFO and pdta lists are read whole, the sample
// data is stepped over.
class FileReader {
 public:
  // ok_ turns true only once the file is open and its end position is known. A file that cannot be
  // opened leaves f_ null, so callers test ok() before read().
  explicit FileReader(const std::string &path) : f_(std::fopen(path.c_str(), "rb")) {
    if (f_ != nullptr && std::fseek(f_, 0, SEEK_END) == 0) {
      const long size = std::ftell(f_);
      ok_ = size >= 0;
      size_ = ok_ ? static_cast<std::uint64_t>(size) : 0;
    }
  }
  ~FileReader() {
    if (f_ != nullptr) std::fclose(f_);
  }
  FileReader(const FileReader &) = delete;
  FileReader &operator=(const FileReader &) = delete;

  bool ok() const { return ok_; }
  std::uint64_t size() const { return size_; }
  // `n` bytes from `at`; nullopt when the file does not hold them or cannot be read.
  std::optional<Bytes> read(std::uint64_t at, std::uint64_t n) const {
    // Comparing n with what remains after `at`, instead of adding the two, cannot overflow; the
    // first test keeps the subtraction from wrapping.
    if (at > size_ || n > size_ - at) return std::nullopt;
    Bytes data(static_cast<std::size_t>(n));
    if (std::fseek(f_, static_cast<long>(at), SEEK_SET) != 0) return std::nullopt;
    if (n != 0 && std::fread(data.data(), 1, data.size(), f_) != data.size()) return std::nullopt;
    return data;
  }

 private:
  std::FILE *f_;
  bool ok_ = false;
  std::uint64_t size_ = 0;
};

// Little-endian. The top byte is widened to unsigned before its shift, since 0x80 or more shifted
// by 24 would not fit an int. The caller makes sure four bytes exist from `at`.
std::uint32_t u32(const Bytes &b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const Bytes &b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::string fourcc(const Bytes &b, std::size_t at) {
  std::string id(reinterpret_cast<const char *>(&b[at]), 4);
  return forTerminal(id);
}

// The name field is 20 bytes and may fill them all with no terminating null, so the length is
// bounded before the string is built.
std::string nameAt(const Bytes &b, std::size_t at) {
  const char *p = reinterpret_cast<const char *>(&b[at]);
  return forTerminal(std::string(p, strnlen(p, 20)));
}

struct Chunk {
  std::size_t data = 0;  // offset of the chunk's data
  std::size_t size = 0;  // bytes of data present (cut to what the file holds)
  bool cut = false;      // the chunk claims more than the file holds
};

// The sub-chunks of a list whose data runs from `begin` to `end`.
std::vector<std::pair<std::string, Chunk>> chunksIn(const Bytes &b, std::size_t begin,
                                                    std::size_t end) {
  std::vector<std::pair<std::string, Chunk>> chunks;
  std::size_t at = begin;
  // Stops when fewer than 8 bytes remain, too few for an id and a size.
  while (at + 8 <= end) {
    const std::string id(reinterpret_cast<const char *>(&b[at]), 4);
    const std::uint64_t size = u32(b, at + 4);
    Chunk c;
    c.data = at + 8;
    // A chunk claiming 100 bytes where 42 remain is kept with size 42 and marked cut, so readers
    // of Chunk stay within the buffer.
    c.cut = c.data + size > end;
    c.size = c.cut ? end - c.data : static_cast<std::size_t>(size);
    chunks.emplace_back(id, c);
    // Chunks start on even offsets: 5 bytes of data at offset 8 put the next header at 14, not 13.
    at = c.data + c.size + (size & 1);
  }
  return chunks;
}

// Walks the file once to collect the version, the sample data length and the pdta records, then
// cross-checks the records. Findings keep the order in which they are met, and loadFailureReason
// reports the first, so moving a check changes what the user reads.
class Probe {
 public:
  explicit Probe(const FileReader &file) : file_(file) {}

  std::vector<FileFinding> run() {
    if (file_.size() == 0) {
      add("file", "the file is empty");
      return out_;
    }
    // A file shorter than 12 bytes is read as far as it goes, so it ends up reported as not RIFF
    // instead of as a failed read.
    const std::optional<Bytes> head = file_.read(0, std::min<std::uint64_t>(12, file_.size()));
    if (!head) return out_;
    const Bytes &h = *head;
    if (h.size() < 12 || std::memcmp(h.data(), "RIFF", 4) != 0) {
      add("file", "not a RIFF file, so not a SoundFont bank");
      return out_;
    }
    if (std::memcmp(&h[8], "sfbk", 4) != 0) {
      add("file",
          "a RIFF file of another kind (form type '" + fourcc(h, 8) + "'), not a SoundFont bank");
      return out_;
    }
    // The header's size leaves out its own first 8 bytes: a field of 100 means a file of 108.
    // Widening first keeps a field near the 32-bit limit from wrapping.
    const std::uint64_t riffEnd = std::uint64_t{u32(h, 4)} + 8;
    if (riffEnd > file_.size()) {
      add("file", format("cut short: its RIFF header counts %llu bytes, the file holds %llu",
                         static_cast<unsigned long long>(riffEnd),
                         static_cast<unsigned long long>(file_.size())));
    }
    // A truncated file is still walked as far as it goes, so later findings can follow the "cut
    // short" one.
    const std::uint64_t end = std::min(riffEnd, file_.size());
    for (std::uint64_t at = 12; at + 12 <= end;) {
      const std::optional<Bytes> chunk = file_.read(at, 12);
      if (!chunk) break;
      const std::uint64_t size = u32(*chunk, 4);
      const std::uint64_t dataEnd = std::min(at + 8 + size, end);
      // A size of at least 4 leaves room for the list type, and the loop condition keeps at + 12
      // within end. Together they make dataEnd no smaller than at + 12, so list() can subtract
      // begin from end.
      if (std::memcmp(chunk->data(), "LIST", 4) == 0 && size >= 4) {
        const std::string type(reinterpret_cast<const char *>(&(*chunk)[8]), 4);
        list(type, at + 12, dataEnd);
      }
      at = at + 8 + size + (size & 1);
    }
    // major_ is still 0 when no version was read, and the records are then checked as well. From
    // version 3 on, the finding made in list() stands for the whole bank.
    if (major_ < 3) hydra();
    return out_;
  }

 private:
  void add(const std::string &record, const std::string &text) { out_.push_back({record, text}); }

  // One LIST of the form, its data from `begin` to `end` (after the list type).
  void list(const std::string &type, std::uint64_t begin, std::uint64_t end) {
    if (type == "sdta") {
      // Only the sub-chunk headers: the sample data itself is not needed.
      for (std::uint64_t at = begin; at + 8 <= end;) {
        const std::optional<Bytes> header = file_.read(at, 8);
        if (!header) return;
        const std::uint64_t size = u32(*header, 4);
        if (std::memcmp(header->data(), "smpl", 4) == 0) {
          // A point is two bytes, and only bytes really present count: a chunk claiming 1000 bytes
          // with 600 left gives 300 points. Without a smpl chunk the count stays 0.
          smplPoints_ = static_cast<std::size_t>(std::min(size, end - (at + 8)) / 2);
        }
        at = at + 8 + size + (size & 1);
      }
      return;
    }
    if ((type != "INFO" && type != "pdta") || end - begin > kLargestList) return;
    const std::optional<Bytes> body = file_.read(begin, end - begin);
    if (!body) return;
    if (type == "INFO") {
      for (const auto &[id, sub] : chunksIn(*body, 0, body->size())) {
        if (id != "ifil" || sub.size < 4) continue;
        major_ = u16(*body, sub.data);
        if (major_ >= 3) {
          add("file", format("SoundFont %u (compressed samples) is not supported; "
                             "this tool reads SoundFont 2",
                             static_cast<unsigned>(major_)));
        }
      }
      return;
    }
    pdtaBytes_ = *body;
    // The offsets kept in pdta_ are relative to pdtaBytes_, so the body is stored before it is
    // split into chunks.
    for (const auto &[id, sub] : chunksIn(pdtaBytes_, 0, pdtaBytes_.size())) pdta_[id] = sub;
  }

  // Records of a pdta chunk: their count (the terminal record included) or 0 when absent.
  std::size_t count(const char *id, std::size_t recordSize) const {
    const auto it = pdta_.find(id);
    // A partial record at the end is dropped by the division: 100 bytes of 46-byte records count
    // as 2, so a record below the count is complete.
    return it == pdta_.end() ? 0 : it->second.size / recordSize;
  }
  std::size_t at(const char *id, std::size_t index, std::size_t recordSize) const {
    // map::at throws for an absent chunk. Callers first check the index against count(), which is
    // 0 in that case, and so never get here.
    return pdta_.at(id).data + index * recordSize;
  }

  void hydra() {
    const std::size_t samples = count("shdr", 46);
    // The last record is the terminal one and is not a sample. Writing i + 1 < samples also
    // handles a count of 0, where samples - 1 would wrap.
    for (std::size_t i = 0; i + 1 < samples; ++i) {
      const std::size_t r = at("shdr", i, 46);
      const std::uint32_t start = u32(b_, r + 20);
      const std::uint32_t endPoint = u32(b_, r + 24);
      const std::uint16_t type = u16(b_, r + 44);
      const std::string record = "sample \"" + nameAt(b_, r) + "\"";
      if ((type & 0x8000) != 0) continue;  // ROM: its data is the synthesizer's
      if ((type & 0x10) != 0) {
        add(record, "compressed (SoundFont 3), which is not supported");
        continue;
      }
      // The end is one past the last point, so an end equal to smplPoints_ is valid. With 800
      // points, a sample from 500 to 900 is reported as ending at point 900.
      if (endPoint > smplPoints_ || start > smplPoints_) {
        add(record, format("ends at point %u, past the sample data (%zu points)",
                           std::max(start, endPoint), smplPoints_));
      }
    }
    // Generator 53 links an instrument zone to a sample, generator 41 a preset zone to an
    // instrument. The target counts passed here still include the terminal record, which zones()
    // takes off.
    zones("inst", 22, "ibag", "igen", "instrument", "split", 53, samples, "sample");
    zones("phdr", 38, "pbag", "pgen", "preset", "layer", 41, count("inst", 22), "instrument");
  }

  // Checks that each zone's target index names a record of the level below.
  void zones(const char *ownerId, std::size_t ownerSize, const char *bagId, const char *genId,
             const char *kind, const char *zoneWord, std::uint16_t targetOper,
             std::size_t targetRecords, const char *targetKind) {
    const std::size_t owners = count(ownerId, ownerSize);
    const std::size_t bags = count(bagId, 4);
    const std::size_t gens = count(genId, 4);
    const std::size_t bagField = ownerSize == 38 ? 24 : 20;  // wPresetBagNdx / wInstBagNdx
    // An inst chunk of 66 bytes holds 3 records, one of them terminal, so 2 instruments exist and
    // index 2 is the first bad one.
    const std::size_t targets = targetRecords == 0 ? 0 : targetRecords - 1;
    for (std::size_t o = 0; o + 1 < owners; ++o) {
      const std::size_t rec = at(ownerId, o, ownerSize);
      std::string record = std::string(kind) + " ";
      // Only preset records are 38 bytes, and only they carry numbers. The bank at offset 22 is
      // printed before the preset number at offset 20.
      if (ownerSize == 38) {
        record += format("%03u:%03u ", static_cast<unsigned>(u16(b_, rec + 22)),
                         static_cast<unsigned>(u16(b_, rec + 20)));
      }
      record += "\"" + nameAt(b_, rec) + "\"";
      const std::size_t firstBag = u16(b_, rec + bagField);
      // An owner's zones end where the next record's begin, so even the last real owner needs the
      // terminal record after it.
      const std::size_t lastBag = u16(b_, at(ownerId, o + 1, ownerSize) + bagField);
      // Bag indices come from the file and may point anywhere. The second condition keeps both
      // this bag and the next one, read below for the end of the generators, inside the chunk.
      for (std::size_t bag = firstBag; bag < lastBag && bag + 1 < bags; ++bag) {
        const std::size_t firstGen = u16(b_, at(bagId, bag, 4));
        const std::size_t lastGen = u16(b_, at(bagId, bag + 1, 4));
        for (std::size_t g = firstGen; g < lastGen && g < gens; ++g) {
          const std::size_t gen = at(genId, g, 4);
          // A zone without a target generator yields no finding.
          if (u16(b_, gen) != targetOper) continue;
          const std::uint16_t index = u16(b_, gen + 2);
          if (index >= targets) {
            // Zones are numbered from 1 within their owner: bag 7 of an owner whose first bag is 5
            // is shown as number 3.
            add(record + format(" %s %zu", zoneWord, bag - firstBag + 1),
                format("plays %s %u, which does not exist (the bank has %zu)", targetKind,
                       static_cast<unsigned>(index), targets));
          }
        }
      }
    }
  }

  // Held by reference, so the reader must outlive the probe.
  const FileReader &file_;
  Bytes pdtaBytes_;
  const Bytes &b_ = pdtaBytes_;  // the hydra's records are read from the pdta list
  std::vector<FileFinding> out_;
  std::uint16_t major_ = 0;
  std::size_t smplPoints_ = 0;
  std::map<std::string, Chunk> pdta_;
};

}  // namespace

// An empty result means either that the file could not be opened or that no problem was found;
// callers cannot tell the two apart.
std::vector<FileFinding> probeBankFile(const std::string &path) {
  const FileReader file(path);
  if (!file.ok()) return {};
  return Probe(file).run();
}

std::string loadFailureReason(const std::string &path) {
  const std::vector<FileFinding> findings = probeBankFile(path);
  if (findings.empty()) return {};
  const FileFinding &f = findings.front();
  // The record name "file" only marks findings about the file as a whole and is left out. Other
  // findings read as one phrase, such as: sample "Kick" ends at point 900, past the sample data
  // (800 points).
  return f.record == "file" ? f.text : f.record + " " + f.text;
}

}  // namespace tarvo::cli
