// The exported probe calls: a fault note in words, and what a loaded bank's file holds that its
// load let pass.
#include <cctype>
#include <vector>

#include "common/guard.h"
#include "common/owned_text.h"
#include "probe/fault_words.h"
#include "tarvo.h"

using namespace tarvo::kit;

namespace {

// Hands out fault words through C calls: for a note the caller holds, for the note a bank keeps
// from its load, or for what a walk over a loaded bank's samples turns up. Calls with two outputs
// clear them first and then pass the words to this helper, which fills both or, on an error,
// neither. Success with the outputs left null means there was nothing to say.
[[nodiscard]] TKErr give(const FaultWords &words, char **record, char **text) {
  if (words.record.empty()) return TK_OK;
  if (TKErr err = giveText(words.record, record); err != TK_OK) return err;
  if (TKErr err = giveText(words.text, text); err != TK_OK) {
    if (record != nullptr) {
      tkFree(*record);
      *record = nullptr;
    }
    return err;
  }
  return TK_OK;
}

// Has to run before any check can return, so that a caller finds null after an error and not an
// old pointer.
void clear(char **record, char **text) {
  if (record != nullptr) *record = nullptr;
  if (text != nullptr) *text = nullptr;
}

// The notes of a loaded bank, in file order of the samples after the skipped chunk.
[[nodiscard]] TKErr bankFindings(SFBankHandle bank, std::vector<FaultWords> *out) {
  TarvoLoadFault fault;
  if (SFErr err = tarvoLoadFault(bank, &fault); err != SF_OK) return err;
  if (fault.code == SF_OK && fault.rule == TARVO_FAULT_NOT_WHOLE) {
    out->push_back(faultWords(fault));
  }
  std::uint32_t smplBytes = 0;
  if (SFErr err = tarvoBankGetSampleDataSize(bank, &smplBytes, nullptr); err != SF_OK) return err;
  const std::uint32_t points = smplBytes / 2;
  SFSmplHandle s = nullptr;
  for (SFErr err = sfSmplGetFirst(bank, &s); err == SF_OK; err = sfSmplGetNext(s, &s)) {
    char name[20];
    std::uint32_t start = 0, end = 0;
    std::uint16_t type = 0;
    if (sfSmplGetData(s, 1, sizeof name, name) != SF_OK ||
        sfSmplGetData(s, 2, sizeof start, &start) != SF_OK ||
        sfSmplGetData(s, 3, sizeof end, &end) != SF_OK ||
        sfSmplGetData(s, 10, sizeof type, &type) != SF_OK) {
      // A sample whose header cannot be read gets no finding; the for statement still steps on to
      // the next one.
      continue;
    }
    if ((type & 0x8000) != 0) continue;  // ROM: its data is the synthesizer's
    // Tested before the bounds, so a compressed sample gets this one finding and its offsets are
    // not judged.
    if ((type & 0x10) != 0) {
      out->push_back(compressedSample(name));
    } else if (end > points || start > points) {
      // Reports the further of the two offsets: with 1000 points, a start of 1200 and an end of
      // 900, it says 1200. An end equal to the number of points passes, as it lies just after the
      // last one.
      out->push_back(samplePastData(name, end > start ? end : start, points));
    }
  }
  return TK_OK;
}

}  // namespace

extern "C" {

TK_API TKErr tkProbeDescribe(const TarvoLoadFault *fault, char **record, char **text) {
  clear(record, text);
  if (fault == nullptr) return TK_ERR_ARGUMENT;
  return guarded([&] { return give(faultWords(*fault), record, text); });
}

TK_API TKErr tkProbeLoadFault(SFBankHandle bank, char **record, char **text) {
  clear(record, text);
  TarvoLoadFault fault;
  if (SFErr err = tarvoLoadFault(bank, &fault); err != SF_OK) return err;
  return guarded([&] { return give(faultWords(fault), record, text); });
}

TK_API TKErr tkProbeReason(SFBankHandle bank, char **line) {
  if (line == nullptr) return TK_ERR_ARGUMENT;
  *line = nullptr;
  TarvoLoadFault fault;
  if (SFErr err = tarvoLoadFault(bank, &fault); err != SF_OK) return err;
  return guarded([&] {
    const FaultWords words = faultWords(fault);
    if (words.record.empty()) return TKErr{TK_OK};
    std::string sentence = words.record == "file" ? words.text : words.record + " " + words.text;
    // toupper is undefined for negative values other than EOF, so the byte is made unsigned first.
    // There is a first character, since the texts given for "file" have words and other records
    // put at least a space between.
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return giveText(sentence, line);
  });
}

TK_API TKErr tkProbeBankFinding(SFBankHandle bank, uint32_t index, char **record, char **text) {
  clear(record, text);
  if (bank == nullptr) return TK_ERR_ARGUMENT;
  return guarded([&] {
    std::vector<FaultWords> findings;
    if (TKErr err = bankFindings(bank, &findings); err != TK_OK) return err;
    // The list is built anew on each call. An index past its end is a success with null outputs,
    // so a caller can count up from 0 until the record stays null.
    if (index >= findings.size()) return TKErr{TK_OK};
    return give(findings[index], record, text);
  });
}

}  // extern "C"
