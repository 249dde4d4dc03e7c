// Record lines and JSON objects for presets, instruments and samples.
#include "records_out.h"

#include "low_bytes.h"
#include "text.h"

namespace tarvo::cli {

// Turns rows already read from a bank into either one line of text or a run of JSON fields. The
// text forms pass names through forTerminal and pad them into columns, while the JSON forms give
// the writer the name as the row holds it. The JSON functions write fields only, so the caller has
// to open and close the object around them.
std::string presetId(std::uint16_t bank, std::uint16_t preset) {
  // Three digits is a minimum width: bank 128, preset 5 gives 128:005, and a longer number is
  // printed whole.
  return format("%03u:%03u", static_cast<unsigned>(bank), static_cast<unsigned>(preset));
}

std::string quotedName(const std::string &name) { return "\"" + forTerminal(name) + "\""; }

std::string presetLine(const PresetRow &p) {
  return presetId(p.bank, p.preset) + "  " + padRight(forTerminal(p.name), 20) + "  " +
         countOf(p.layers, "layer", "layers");
}

std::string instrumentLine(const InstrRow &i) {
  return padRight(forTerminal(i.name), 20) + "  " +
         padRight(countOf(i.splits, "split", "splits"), 10) + "  used by " +
         countOf(i.uses, "layer", "layers");
}

std::string sampleLine(const SampleRow &s) {
  // Widened before subtracting, so an end below the start shows as a negative length instead of a
  // wrapped unsigned one.
  const long long length = static_cast<long long>(s.end) - s.start;
  std::string line = padRight(forTerminal(s.name), 20);
  line +=
      format("  %8lld points  %6u Hz  pitch %3u", length, s.rate, static_cast<unsigned>(s.pitch));
  if (s.correction != 0) line += format(" %+d cents", static_cast<int>(s.correction));
  // Loop points are counted from the sample's start: start 1000 with a loop from 1200 to 1800
  // shows as 200-800.
  line += format("  loop %lld-%lld", static_cast<long long>(s.loopStart) - s.start,
                 static_cast<long long>(s.loopEnd) - s.start);
  line += "  " + sampleTypeText(s.type) + "  " + depthText(s);
  if (s.linked) line += "  linked to " + quotedName(*s.linked);
  return line;
}

void presetJson(JsonWriter &j, const PresetRow &p) {
  j.field("bank", static_cast<unsigned>(p.bank));
  j.field("preset", static_cast<unsigned>(p.preset));
  j.field("name", p.name);
  j.field("layers", static_cast<unsigned>(p.layers));
}

void instrumentJson(JsonWriter &j, const InstrRow &i) {
  j.field("name", i.name);
  j.field("splits", static_cast<unsigned>(i.splits));
  j.field("uses", static_cast<unsigned>(i.uses));
}

void sampleJson(JsonWriter &j, const SampleRow &s) {
  j.field("name", s.name);
  j.field("start", static_cast<unsigned>(s.start));
  j.field("end", static_cast<unsigned>(s.end));
  j.field("length", static_cast<std::int64_t>(s.end) - s.start);
  // Unlike in the text line, these stay the row's own positions, not offsets from start.
  j.field("loopStart", static_cast<unsigned>(s.loopStart));
  j.field("loopEnd", static_cast<unsigned>(s.loopEnd));
  j.field("rate", static_cast<unsigned>(s.rate));
  j.field("pitch", static_cast<unsigned>(s.pitch));
  j.field("correction", static_cast<int>(s.correction));
  j.field("link", static_cast<unsigned>(s.link));
  j.field("type", static_cast<unsigned>(s.type));
  j.field("typeText", sampleTypeText(s.type));
  j.field("bits", static_cast<unsigned>(s.bits));
  // 24-bit data: "zero" when every low byte is 0 (16-bit data in a 2.04 file), else "data".
  j.key("lowBytes");
  // Samples that are not 24-bit, and ROM samples (type bit 0x8000), get null.
  if (s.bits == 24 && (s.type & 0x8000) == 0) {
    j.value(s.lowBytesZero ? "zero" : "data");
  } else {
    j.null();
  }
  j.key("linked");
  if (s.linked) {
    j.value(*s.linked);
  } else {
    j.null();
  }
}

}  // namespace tarvo::cli
