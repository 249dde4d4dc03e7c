// The JSON files of a bank tree (tarvo unpack and tarvo pack): written with a fixed layout so
// that two unpacks give the same bytes and a changed value is one changed line, and read back
// with every fault located by file, line and column or by JSON pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.h"

namespace tarvo::cli {

// The document as a tree file holds it (jsonText): an object or array holding only numbers,
// strings, booleans and nulls stands on one line when it is nested two or more levels deep (a
// generator, a modulator, a range), so that each such record reads, and changes, as one line.
inline std::string treeJsonText(const Json &doc) { return jsonText(doc, 2); }

// Bank text as a JSON string: well-formed UTF-8 stays as it is, every other byte stands for its
// Latin-1 character. `exact` is set false when that changed a byte.
std::string textForJson(const std::string &bytes, bool *exact = nullptr);
// The bytes as lower-case hexadecimal and back (nullopt for anything but an even number of
// hexadecimal digits).
std::string hexOf(const std::string &bytes);
std::optional<std::string> bytesOfHex(const std::string &hex);

// A fault of a tree: the file (relative to the tree), where in it (a JSON pointer such as
// "/zones/2/generators/0/name", or "line 3, column 7"), and what is wrong.
struct TreeFault {
  std::string file;
  std::string where;
  std::string text;
};

// Reads and parses one tree file. A file that cannot be read or is not JSON adds one fault
// (malformed JSON with its line and column) and gives nullopt.
std::optional<Json> readTreeJson(const std::string &root, const std::string &file,
                                 std::vector<TreeFault> *faults);

// Typed member access that records a fault in place of throwing: each gives nullopt when the
// member is missing (when `required`) or of the wrong kind or range.
class JsonReader {
 public:
  JsonReader(std::string file, std::vector<TreeFault> *faults)
      : file_(std::move(file)), faults_(faults) {}

  void fault(const std::string &pointer, const std::string &text) const {
    faults_->push_back({file_, pointer.empty() ? "/" : pointer, text});
  }
  const std::string &file() const { return file_; }

  // The member `key` of the object at `pointer`; null (and a fault when `required`) when
  // missing. Every member of `node` outside `known` is a fault too.
  const Json *member(const Json &node, const std::string &pointer, const char *key,
                     bool required = true) const;
  bool expectObject(const Json &node, const std::string &pointer,
                    std::initializer_list<const char *> known) const;
  std::optional<std::int64_t> integer(const Json &node, const std::string &pointer, const char *key,
                                      std::int64_t lo, std::int64_t hi, bool required = true) const;
  std::optional<std::string> string(const Json &node, const std::string &pointer, const char *key,
                                    bool required = true) const;
  std::optional<bool> boolean(const Json &node, const std::string &pointer, const char *key,
                              bool required = true) const;
  // A record name: the member "name" (bank bytes as textForJson writes them), or the bytes
  // of "nameBytes" (hexadecimal) when present; at most `limit` bytes.
  std::optional<std::string> name(const Json &node, const std::string &pointer,
                                  std::size_t limit = 20) const;

 private:
  std::string file_;
  std::vector<TreeFault> *faults_;
};

// "/zones/2" for pointer "/zones" and index 2; keys are escaped as JSON pointers escape them.
std::string pointerTo(const std::string &pointer, const std::string &key);
std::string pointerTo(const std::string &pointer, std::size_t index);

}  // namespace tarvo::cli
