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

constexpr std::size_t kLargestProbed = std::size_t{1} << 31;  // 2 GiB: larger files go unread

std::optional<Bytes> readWhole(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  Bytes data;
  unsigned char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    data.insert(data.end(), buf, buf + n);
    if (data.size() > kLargestProbed) {
      std::fclose(f);
      return std::nullopt;
    }
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return data;
}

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
  while (at + 8 <= end) {
    const std::string id(reinterpret_cast<const char *>(&b[at]), 4);
    const std::uint64_t size = u32(b, at + 4);
    Chunk c;
    c.data = at + 8;
    c.cut = c.data + size > end;
    c.size = c.cut ? end - c.data : static_cast<std::size_t>(size);
    chunks.emplace_back(id, c);
    at = c.data + c.size + (size & 1);
  }
  return chunks;
}

class Probe {
 public:
  explicit Probe(const Bytes &b) : b_(b) {}

  std::vector<FileFinding> run() {
    if (b_.empty()) {
      add("file", "the file is empty");
      return out_;
    }
    if (b_.size() < 12 || std::memcmp(b_.data(), "RIFF", 4) != 0) {
      add("file", "not a RIFF file, so not a SoundFont bank");
      return out_;
    }
    if (std::memcmp(&b_[8], "sfbk", 4) != 0) {
      add("file",
          "a RIFF file of another kind (form type '" + fourcc(b_, 8) + "'), not a SoundFont bank");
      return out_;
    }
    const std::uint64_t riffEnd = std::uint64_t{u32(b_, 4)} + 8;
    if (riffEnd > b_.size()) {
      add("file", format("cut short: its RIFF header counts %llu bytes, the file holds %zu",
                         static_cast<unsigned long long>(riffEnd), b_.size()));
    }
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(riffEnd, b_.size()));
    for (const auto &[id, list] : chunksIn(b_, 12, end)) {
      if (id != "LIST" || list.size < 4) continue;
      const std::string type(reinterpret_cast<const char *>(&b_[list.data]), 4);
      const auto subs = chunksIn(b_, list.data + 4, list.data + list.size);
      for (const auto &[subId, sub] : subs) {
        if (type == "INFO" && subId == "ifil" && sub.size >= 4) {
          major_ = u16(b_, sub.data);
          if (major_ >= 3) {
            add("file", format("SoundFont %u (compressed samples) is not supported; "
                               "this tool reads SoundFont 2",
                               static_cast<unsigned>(major_)));
          }
        }
        if (type == "sdta" && subId == "smpl") smplPoints_ = sub.size / 2;
        if (type == "pdta") pdta_[subId] = sub;
      }
    }
    if (major_ < 3) hydra();
    return out_;
  }

 private:
  void add(const std::string &record, const std::string &text) { out_.push_back({record, text}); }

  // Records of a pdta chunk: their count (the terminal record included) or 0 when absent.
  std::size_t count(const char *id, std::size_t recordSize) const {
    const auto it = pdta_.find(id);
    return it == pdta_.end() ? 0 : it->second.size / recordSize;
  }
  std::size_t at(const char *id, std::size_t index, std::size_t recordSize) const {
    return pdta_.at(id).data + index * recordSize;
  }

  void hydra() {
    const std::size_t samples = count("shdr", 46);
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
      if (endPoint > smplPoints_ || start > smplPoints_) {
        add(record, format("ends at point %u, past the sample data (%zu points)",
                           std::max(start, endPoint), smplPoints_));
      }
    }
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
    const std::size_t targets = targetRecords == 0 ? 0 : targetRecords - 1;
    for (std::size_t o = 0; o + 1 < owners; ++o) {
      const std::size_t rec = at(ownerId, o, ownerSize);
      std::string record = std::string(kind) + " ";
      if (ownerSize == 38) {
        record += format("%03u:%03u ", static_cast<unsigned>(u16(b_, rec + 22)),
                         static_cast<unsigned>(u16(b_, rec + 20)));
      }
      record += "\"" + nameAt(b_, rec) + "\"";
      const std::size_t firstBag = u16(b_, rec + bagField);
      const std::size_t lastBag = u16(b_, at(ownerId, o + 1, ownerSize) + bagField);
      for (std::size_t bag = firstBag; bag < lastBag && bag + 1 < bags; ++bag) {
        const std::size_t firstGen = u16(b_, at(bagId, bag, 4));
        const std::size_t lastGen = u16(b_, at(bagId, bag + 1, 4));
        for (std::size_t g = firstGen; g < lastGen && g < gens; ++g) {
          const std::size_t gen = at(genId, g, 4);
          if (u16(b_, gen) != targetOper) continue;
          const std::uint16_t index = u16(b_, gen + 2);
          if (index >= targets) {
            add(record + format(" %s %zu", zoneWord, bag - firstBag + 1),
                format("plays %s %u, which does not exist (the bank has %zu)", targetKind,
                       static_cast<unsigned>(index), targets));
          }
        }
      }
    }
  }

  const Bytes &b_;
  std::vector<FileFinding> out_;
  std::uint16_t major_ = 0;
  std::size_t smplPoints_ = 0;
  std::map<std::string, Chunk> pdta_;
};

}  // namespace

std::vector<FileFinding> probeBankFile(const std::string &path) {
  const std::optional<Bytes> data = readWhole(path);
  if (!data) return {};
  return Probe(*data).run();
}

std::string loadFailureReason(const std::string &path) {
  const std::vector<FileFinding> findings = probeBankFile(path);
  if (findings.empty()) return {};
  const FileFinding &f = findings.front();
  return f.record == "file" ? f.text : f.record + " " + f.text;
}

}  // namespace tarvo::cli
