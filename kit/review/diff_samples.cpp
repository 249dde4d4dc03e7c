// Two matched samples compared: their headers and, when asked, their points.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/format.h"
#include "review/differ.h"

namespace tarvo::kit {
namespace {

using Bytes = std::vector<unsigned char>;

// The points of a sample as the engine extracts them (the data file's header left out); the
// extracted file is removed.
std::optional<Bytes> pointsOf(SFBankHandle bank, SFSmplHandle s) {
  char *path = nullptr;
  if (sfSmplExtract(bank, s, &path) != SF_OK) return std::nullopt;
  // The path is copied so that the engine's buffer can be freed right away, before any of the
  // later steps could leave it behind.
  const std::string file = path;
  std::free(path);
  std::optional<Bytes> data;
  if (std::FILE *f = std::fopen(file.c_str(), "rb")) {
    Bytes all;
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.insert(all.end(), buf, buf + n);
    std::fclose(f);
    // A file too short for its header, like one that does not open, leaves the result empty, which
    // is not the same as a sample with no points.
    if (all.size() >= 28) data = Bytes(all.begin() + 28, all.end());
  }
  (void)std::remove(file.c_str());
  return data;
}

}  // namespace

void Differ::sampleContents(const std::string &record, const SampleRow &x, const SampleRow &y) {
  // Values are compared as the text that would be shown, so a difference never shows the same text
  // on both sides.
  auto compare = [&](const char *field, const std::string &vx, const std::string &vy) {
    if (vx != vy) add("sample", record, "", field, vx, vy);
  };
  auto number = [](long long v) { return std::to_string(v); };
  // Lengths and loop points are taken from the sample's own start, so a sample that only moved
  // shows no difference: a loop at 1200 with start 1000 and one at 5200 with start 5000 are both
  // 200.
  const long long lx = static_cast<long long>(x.end) - x.start;
  const long long ly = static_cast<long long>(y.end) - y.start;
  auto rel = [](std::uint32_t v, std::uint32_t start) { return static_cast<long long>(v) - start; };
  compare("length", number(lx), number(ly));
  compare("loop start", number(rel(x.loopStart, x.start)), number(rel(y.loopStart, y.start)));
  compare("loop end", number(rel(x.loopEnd, x.start)), number(rel(y.loopEnd, y.start)));
  compare("sample rate", number(x.rate), number(y.rate));
  compare("original pitch", number(x.pitch), number(y.pitch));
  compare("correction", number(x.correction), number(y.correction));
  compare("sample type", sampleTypeText(x.type), sampleTypeText(y.type));
  compare("bit depth", number(x.bits), number(y.bits));
  compare("linked to", x.linked ? quoted(*x.linked) : "none",
          y.linked ? quoted(*y.linked) : "none");
  if ((x.type & 0x8000) != 0) compare("ROM start", number(x.start), number(y.start));
  // Points are compared only on request, and only where they line up one to one: equal length,
  // equal width, and neither sample in ROM.
  if (!points_ || lx != ly || x.bits != y.bits || ((x.type | y.type) & 0x8000) != 0) return;
  const auto px = pointsOf(a_, x.handle);
  const auto py = pointsOf(b_, y.handle);
  if (!px || !py || *px == *py) return;
  const std::size_t width = x.bits == 24 ? 3 : 2;
  // Counts bytes, not points: a first difference at byte 7 of 16-bit data is point 3, counted from
  // 0.
  std::size_t at = 0;
  while (at < px->size() && at < py->size() && (*px)[at] == (*py)[at]) ++at;
  std::size_t differing = 0;
  // Counts whole points, so one that differs in both bytes counts once; the bound keeps memcmp
  // inside the shorter of the two.
  for (std::size_t i = 0; i + width <= std::min(px->size(), py->size()); i += width) {
    if (std::memcmp(px->data() + i, py->data() + i, width) != 0) ++differing;
  }
  const std::string text = format("%zu %s, the first at point %zu", differing,
                                  differing == 1 ? "point differs" : "points differ", at / width);
  // One summary speaks for both banks, so it fills both sides; leaving one empty would read as a
  // record present in one bank only.
  add("sample", record, "", "points", text, text);
}

}  // namespace tarvo::kit
