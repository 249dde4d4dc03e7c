// Putting the loader's fault notes into words.
#include "probe/fault_words.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tarvo::kit {
namespace {

// Turns a loader's fault note into two texts, the record it concerns and what is wrong with it, by
// a switch over the note's rule. The number fields of the note mean different things under
// different rules, so the cases pick their own units and wording for them. Small helpers name the
// owner, the sample or the chunk, and this printf-style one fills in the numbers. Nothing is kept
// between calls: the texts depend on the note alone.
std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pattern, ...) {
  // Bounds each formatted piece: vsnprintf cuts a longer line to 255 characters and its zero.
  // Names from a bank are joined with + outside it; of the file's own text only chunk ids, four
  // characters at most, pass through.
  char line[256];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(line, sizeof line, pattern, args);
  va_end(args);
  return line;
}

// std::uint64_t is unsigned long on some platforms, while %llu takes unsigned long long, so counts
// go through this cast before they reach format.
unsigned long long n(std::uint64_t v) { return static_cast<unsigned long long>(v); }

// A four-character id as the file holds it, quoted: 'pbag'.
std::string idWord(std::uint32_t id) {
  // The lowest byte comes first, the order in which a RIFF file stores an id: 0x67616270 gives p,
  // b, a, g.
  const char bytes[4] = {static_cast<char>(id), static_cast<char>(id >> 8),
                         static_cast<char>(id >> 16), static_cast<char>(id >> 24)};
  return "'" + storedName(bytes, 4) + "'";
}

std::string chunkId(const TarvoLoadFault &f) { return storedName(f.chunk, 4); }

// The preset chunks (phdr, pbag, pmod, pgen) start with p and their instrument counterparts with
// i, so one letter tells which kind of owner a note is about.
bool isPresetChunk(const TarvoLoadFault &f) { return f.chunk[0] == 'p'; }

// "preset 000:001 \"Ghost\"" or "instrument \"Lead\"" for the owner a fault names; for a zone
// " layer 2" or " split 2" after it.
std::string ownerWords(const TarvoLoadFault &f) {
  const bool preset = isPresetChunk(f);
  std::string words =
      preset ? format("preset %03u:%03u ", unsigned{f.bankNumber}, unsigned{f.presetNumber})
             : std::string("instrument ");
  words += "\"" + storedName(f.name, sizeof f.name) + "\"";
  // The zone index counts from 0 and the words from 1, so zone 1 of a preset reads "layer 2". The
  // sentinel value means the fault names no zone.
  if (f.zone != TARVO_FAULT_NO_INDEX) {
    words += format(" %s %u", preset ? "layer" : "split", static_cast<unsigned>(f.zone + 1));
  }
  return words;
}

std::string sampleWords(const TarvoLoadFault &f) {
  return "sample \"" + storedName(f.name, sizeof f.name) + "\"";
}

// Empty when the note has no record, so that a sentence can take it through %s either way. The
// record number is printed as stored, without the 1 that ownerWords adds to a zone.
std::string atRecord(const TarvoLoadFault &f) {
  return f.record == TARVO_FAULT_NO_INDEX
             ? std::string()
             : format(" at record %u", static_cast<unsigned>(f.record));
}

}  // namespace

std::string storedName(const char *name, std::size_t size) {
  std::size_t n = 0;
  while (n < size && name[n] != '\0') ++n;
  // The length is passed along because a name that fills its field has no zero after it; building
  // the string from the bare pointer would read on past the field.
  return std::string(name, n);
}

// The name needs 20 readable bytes or a zero before that; 20 is the size of a SoundFont name
// field.
FaultWords samplePastData(const char *name, std::uint32_t point, std::uint32_t dataPoints) {
  return {"sample \"" + storedName(name, 20) + "\"",
          format("ends at point %u, past the sample data (%u points)", unsigned{point},
                 unsigned{dataPoints})};
}

FaultWords compressedSample(const char *name) {
  return {"sample \"" + storedName(name, 20) + "\"",
          "compressed (SoundFont 3), which is not supported"};
}

FaultWords faultWords(const TarvoLoadFault &f) {
  // tkProbeReason compares the record with this very word to leave it out of its sentence, so the
  // two have to change together.
  const std::string file = "file";
  switch (f.rule) {
    case TARVO_FAULT_SHORT_HEADER:
      if (f.found == 0) return {file, "the file is empty"};
      return {file, format("it ends after %llu bytes, before its RIFF header does (12 bytes)",
                           n(f.found))};
    case TARVO_FAULT_NOT_RIFF:
      return {file, "not a RIFF file, so not a SoundFont bank"};
    case TARVO_FAULT_FORM_TYPE:
      // Here found carries the four bytes of the form type, not a count, hence the narrowing to 32
      // bits.
      return {file, "a RIFF file of another kind (form type " +
                        idWord(static_cast<std::uint32_t>(f.found)) + "), not a SoundFont bank"};
    case TARVO_FAULT_CUT_SHORT:
      return {file, format("cut short: its RIFF header counts %llu bytes, the file holds %llu",
                           n(f.found), n(f.limit))};
    case TARVO_FAULT_CHUNK_PAST_FILE:
      return {chunkId(f) + " chunk",
              format("at byte %llu ends at byte %llu, past the end of the file (%llu bytes)",
                     n(f.offset), n(f.found), n(f.limit))};
    case TARVO_FAULT_CHUNK_TOO_BIG:
      return {chunkId(f) + " chunk",
              format("at byte %llu takes %llu bytes with its header, more than the %llu left in "
                     "the chunk around it",
                     n(f.offset), n(f.found), n(f.limit))};
    case TARVO_FAULT_TRAILING_BYTES:
      return {chunkId(f) + " chunk",
              format("ends in %llu bytes at byte %llu, too few for a chunk header", n(f.found),
                     n(f.offset))};
    case TARVO_FAULT_LIST_TOO_SMALL:
      return {chunkId(f) + " chunk",
              format("at byte %llu holds %llu bytes, too few for its form type", n(f.offset),
                     n(f.found))};
    case TARVO_FAULT_NO_INFO:
      return {file, "no INFO list (a SoundFont bank starts with one)"};
    case TARVO_FAULT_VERSION_SIZE:
      return {chunkId(f) + " chunk", format("holds %llu bytes; a version takes 4", n(f.found))};
    case TARVO_FAULT_VERSION:
      // found is the major version and limit the minor one. Versions from 3 up are told apart
      // first, 0 with 0 stands for no version at all, and what remains, such as 1 with 0, reads
      // "version 1.00".
      if (f.found >= 3) {
        return {file, format("SoundFont %llu (compressed samples) is not supported; this tool "
                             "reads SoundFont 2",
                             n(f.found))};
      }
      if (f.found == 0 && f.limit == 0) return {file, "its INFO list states no version (ifil)"};
      return {file, format("version %llu.%02llu, not SoundFont 2", n(f.found), n(f.limit))};
    case TARVO_FAULT_NO_SDTA:
      return {file, "no sdta list (the sample data)"};
    case TARVO_FAULT_SECOND_PDTA:
      return {file, "a second pdta list (the presets, instruments and samples)"};
    case TARVO_FAULT_NOT_WHOLE:
      // A bank that loads can carry this note too. With code 0, 40 bytes of 38-byte records read
      // "holds 40 bytes, not a whole number of 38-byte records; it was skipped"; another code adds
      // that the bank needs them.
      return {
          chunkId(f) + " chunk",
          format("holds %llu bytes, not a whole number of %llu-byte records; it was skipped%s",
                 n(f.found), n(f.limit), f.code == 0 ? "" : ", and the bank needs its records")};
    case TARVO_FAULT_SAMPLE_ORDER:
      return {sampleWords(f),
              format("starts at point %llu, inside the sample before it (which ends at point "
                     "%llu)",
                     n(f.found), n(f.limit))};
    case TARVO_FAULT_SAMPLE_PAST_DATA:
      // found is in points but limit is in bytes, two to a 16-bit point, so a limit of 2000 is
      // shown as 1000 points.
      return {sampleWords(f), format("ends at point %llu, past the sample data (%llu points)",
                                     n(f.found), n(f.limit / 2))};
    case TARVO_FAULT_HEADER_BAGS:
      return {ownerWords(f),
              chunkId(f) + format(" bag indices go down at record %u (%llu after "
                                  "%llu)",
                                  static_cast<unsigned>(f.record), n(f.found), n(f.limit))};
    case TARVO_FAULT_NO_TERMINAL:
      return {ownerWords(f), "is the last record of the " + chunkId(f) +
                                 " chunk: the terminal record that bounds its zones is missing"};
    case TARVO_FAULT_BAG_MISSING:
      // The temporary string from chunkId lives until the whole expression ends, so its c_str()
      // pointer holds while format reads it.
      return {ownerWords(f), format("needs bag record %llu; the %s chunk holds %llu", n(f.found),
                                    chunkId(f).c_str(), n(f.limit))};
    // Both rules concern indices that must not go down from one bag record to the next; the rule
    // only picks the word, and atRecord adds the place if the note has one.
    case TARVO_FAULT_BAG_GENS:
    case TARVO_FAULT_BAG_MODS:
      return {ownerWords(f),
              chunkId(f) + format(" %s indices not monotonic%s (%llu after %llu)",
                                  f.rule == TARVO_FAULT_BAG_GENS ? "generator" : "modulator",
                                  atRecord(f).c_str(), n(f.found), n(f.limit))};
    case TARVO_FAULT_GENS_RUN_OUT:
    case TARVO_FAULT_MODS_RUN_OUT:
      return {ownerWords(f),
              format("its %s run past the %s chunk (to record %llu of %llu)",
                     f.rule == TARVO_FAULT_GENS_RUN_OUT ? "generators" : "modulators",
                     chunkId(f).c_str(), n(f.found), n(f.limit))};
    case TARVO_FAULT_TARGET:
      // A preset's layer refers to an instrument and an instrument's split to a sample, so the
      // kind of owner decides what is missing.
      return {ownerWords(f),
              format("plays %s %llu, which does not exist (the bank has %llu)",
                     isPresetChunk(f) ? "instrument" : "sample", n(f.found), n(f.limit))};
    // A rule without a case of its own ends here as well. The empty record is what give and
    // tkProbeReason take as nothing to say.
    default:  // none, a failed read, open or allocation
      return {};
  }
}

}  // namespace tarvo::kit
