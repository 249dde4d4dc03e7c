// The tree files' JSON layout, and reading them back with located faults.
#include "tree_json.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "text.h"
#include "tree_files.h"

namespace tarvo::cli {
namespace {

// Line and column (from 1) of byte `offset` of `text`.
std::string lineAndColumn(const std::string &text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return format("line %zu, column %zu", line, column);
}

// Deeper than any tree file is (bank.json's chunks and a zone's modulator words are four levels
// down): the parser recurses once a level, so a hostile file nested far deeper would exhaust
// the stack.
constexpr std::size_t kMaxJsonDepth = 64;

// What the JSON parser itself would not report with a place: nesting past kMaxJsonDepth, and a
// number too large for a double (1e999), which it throws as a plain exception. Strings are
// skipped; anything malformed is left for the parser. Returns the fault, or nothing.
std::optional<TreeFault> scanJson(const std::string &file, const std::string &text) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Brackets and digits inside a string must not count. The byte after a backslash is jumped
      // over, so an escaped quote does not end the string.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '[' || c == '{') {
      // 64 open levels pass; the bracket that opens the 65th is the place reported.
      if (++depth > kMaxJsonDepth) {
        return TreeFault{file, lineAndColumn(text, i),
                         format("nested deeper than %zu levels", kMaxJsonDepth)};
      }
    } else if (c == ']' || c == '}') {
      // A closing bracket too many must not wrap the unsigned depth; the parser reports it.
      if (depth > 0) --depth;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      // Takes the whole run of characters a number can hold, without checking their order:
      // something like "1-2" is left for the parser to refuse.
      const std::size_t end = text.find_first_not_of("0123456789+-.eE", i);
      const std::string number = text.substr(i, end - i);
      // strtod gives infinity for a number that is too large. One that is too small, such as
      // 1e-999, comes out finite and passes.
      if (!std::isfinite(std::strtod(number.c_str(), nullptr))) {
        return TreeFault{file, lineAndColumn(text, i),
                         "out of range: " + number + " is too large for a number"};
      }
      // Stops on the last character of the number, because the loop's own ++i then moves past it.
      i = (end == std::string::npos ? text.size() : end) - 1;
    }
  }
  return std::nullopt;
}

// Worded to end the sentence "expected ..., found ...".
const char *kindOf(const Json &v) {
  if (v.is_object()) return "an object";
  if (v.is_array()) return "an array";
  if (v.is_string()) return "a string";
  if (v.is_boolean()) return "true or false";
  if (v.is_null()) return "null";
  return "a number";
}

}  // namespace

// Not reversible by itself once `exact` is false: a converted byte looks the same as a character
// that was already UTF-8 in the bank.
std::string textForJson(const std::string &bytes, bool *exact) {
  std::string out;
  if (exact != nullptr) *exact = true;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8SequenceLength(p + i, bytes.size() - i);
    if (n != 0) {
      out.append(bytes, i, n);
      i += n;
      continue;
    }
    // A byte of no UTF-8 sequence: its Latin-1 character, two bytes in UTF-8.
    out += static_cast<char>(0xC0 | (p[i] >> 6));
    // For example, 0xE9 becomes 0xC3 0xA9. Only bytes from 0x80 up get here, since an ASCII byte
    // is a sequence of its own, so the first byte is 0xC2 or 0xC3.
    out += static_cast<char>(0x80 | (p[i] & 0x3F));
    if (exact != nullptr) *exact = false;
    ++i;
  }
  return out;
}

std::string hexOf(const std::string &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char would give an index outside kDigits.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Takes digits of either case, though hexOf writes lower case. An empty string gives empty bytes,
// not nullopt.
std::optional<std::string> bytesOfHex(const std::string &hex) {
  // The loop below relies on this when it reads hex[i + 1].
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::optional<Json> readTreeJson(const std::string &root, const std::string &file,
                                 std::vector<TreeFault> *faults) {
  // Asked before the file is opened, because opening a FIFO can block and a link may lead out of
  // the tree.
  const std::string refused = treeFileFault(root, file);
  std::ifstream in;
  if (refused.empty()) in.open(root + "/" + file, std::ios::binary);
  if (!in.is_open()) {
    faults->push_back({file, "",
                       refused.empty() || refused == "missing"
                           ? std::string("missing: the file cannot be opened")
                           : refused});
    return std::nullopt;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  // Has to come before Json::parse, which recurses with the nesting that the scan limits. Only the
  // first fault of the scan is reported.
  if (const std::optional<TreeFault> fault = scanJson(file, text)) {
    faults->push_back(*fault);
    return std::nullopt;
  }
  try {
    return Json::parse(text);
  } catch (const Json::out_of_range &e) {
    // What the scan did not foresee; the parser gives no place for it.
    faults->push_back({file, "", std::string("out of range: ") + e.what()});
    return std::nullopt;
  } catch (const Json::parse_error &e) {
    // The byte the parser stopped at is one past the fault.
    const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
    std::string what = e.what();
    // Cuts the library's own prefix, which ends at the first ": " after "parse error", since the
    // fault already carries the place. A message without that text is kept whole.
    const std::size_t colon = what.find(": ", what.find("parse error"));
    if (colon != std::string::npos) what = what.substr(colon + 2);
    faults->push_back({file, lineAndColumn(text, at), "malformed JSON: " + what});
    return std::nullopt;
  }
}

// Escapes in one pass, so the '~' of an escape just written is not escaped again: "a/b" becomes
// "a~1b", and "~1" becomes "~01", which cannot be taken for a slash.
std::string pointerTo(const std::string &pointer, const std::string &key) {
  std::string escaped;
  for (char c : key) {
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped += c;
    }
  }
  return pointer + "/" + escaped;
}

std::string pointerTo(const std::string &pointer, std::size_t index) {
  return pointer + "/" + std::to_string(index);
}

// The result points into `node` and is valid only as long as that is. A node that is not an object
// counts as lacking the member, while a member holding null is present.
const Json *JsonReader::member(const Json &node, const std::string &pointer, const char *key,
                               bool required) const {
  if (node.is_object()) {
    const auto it = node.find(key);
    if (it != node.end()) return &*it;
  }
  if (required) fault(pointerTo(pointer, key), "missing");
  return nullptr;
}

bool JsonReader::expectObject(const Json &node, const std::string &pointer,
                              std::initializer_list<const char *> known) const {
  if (!node.is_object()) {
    fault(pointer, std::string("expected an object, found ") + kindOf(node));
    return false;
  }
  for (auto it = node.begin(); it != node.end(); ++it) {
    bool ok = false;
    for (const char *k : known) ok = ok || it.key() == k;
    // An unknown member does not make the result false, so the caller can go on and collect
    // further faults; only a node of another kind does.
    if (!ok) fault(pointerTo(pointer, it.key()), "unknown member \"" + it.key() + "\"");
  }
  return true;
}

// Both `lo` and `hi` are allowed values. An optional member that is absent gives nullopt without a
// fault, so a caller cannot tell it from a faulty one by the result alone.
std::optional<std::int64_t> JsonReader::integer(const Json &node, const std::string &pointer,
                                                const char *key, std::int64_t lo, std::int64_t hi,
                                                bool required) const {
  const Json *v = member(node, pointer, key, required);
  if (v == nullptr) return std::nullopt;
  const std::string at = pointerTo(pointer, key);
  // Goes by how the number is written: 3.0 is held as a floating-point value and refused, though
  // it is whole.
  if (!v->is_number_integer()) {
    fault(at, std::string("expected a whole number, found ") + kindOf(*v));
    return std::nullopt;
  }
  const bool negative = v->is_number_unsigned() ? false : v->get<std::int64_t>() < 0;
  // The parser keeps whole numbers without a minus sign as unsigned. One above the largest
  // std::int64_t would turn negative when converted, so it is caught first and counts as out of
  // range.
  const bool big = v->is_number_unsigned() && v->get<std::uint64_t>() > 0x7FFFFFFFFFFFFFFFull;
  const std::int64_t n = big ? hi + 1 : v->get<std::int64_t>();
  if (big || n < lo || n > hi) {
    (void)negative;
    fault(at, "out of range: " + v->dump() + " is not from " + std::to_string(lo) + " to " +
                  std::to_string(hi));
    return std::nullopt;
  }
  return n;
}

std::optional<std::string> JsonReader::string(const Json &node, const std::string &pointer,
                                              const char *key, bool required) const {
  const Json *v = member(node, pointer, key, required);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) {
    fault(pointerTo(pointer, key), std::string("expected a string, found ") + kindOf(*v));
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<bool> JsonReader::boolean(const Json &node, const std::string &pointer,
                                        const char *key, bool required) const {
  const Json *v = member(node, pointer, key, required);
  if (v == nullptr) return std::nullopt;
  // No conversion takes place: 0, 1 and "true" are faults.
  if (!v->is_boolean()) {
    fault(pointerTo(pointer, key), std::string("expected true or false, found ") + kindOf(*v));
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<std::string> JsonReader::name(const Json &node, const std::string &pointer,
                                            std::size_t limit) const {
  std::optional<std::string> bytes;
  // Asks only whether the member is there, without a fault when it is not; string() below then
  // checks its kind.
  if (member(node, pointer, "nameBytes", false) != nullptr) {
    const auto hex = string(node, pointer, "nameBytes");
    if (!hex) return std::nullopt;
    bytes = bytesOfHex(*hex);
    if (!bytes) {
      fault(pointerTo(pointer, "nameBytes"), "expected hexadecimal digits, two a byte");
      return std::nullopt;
    }
    // The value is dropped, as "nameBytes" decides; the call only records a fault when "name" is
    // there but not a string.
    string(node, pointer, "name", false);
  } else {
    // These are the UTF-8 bytes of the JSON string, and the limit counts them. A 20-byte bank name
    // with one lone byte 0xE9 takes 21 bytes here and is refused, so such a name has to come
    // through "nameBytes".
    bytes = string(node, pointer, "name");
    if (!bytes) return std::nullopt;
  }
  if (bytes->empty() || bytes->size() > limit) {
    fault(pointerTo(pointer, "name"),
          format("a name has 1 to %zu bytes; this one has %zu", limit, bytes->size()));
    return std::nullopt;
  }
  return bytes;
}

}  // namespace tarvo::cli
