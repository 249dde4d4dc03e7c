// The tool's JSON output: documents are nlohmann-json values (ordered objects), written by one
// routine, jsonText; JsonWriter builds the --json documents of the reading commands call by
// call.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::cli {

// Objects keep their members in the order they were added, which is the order they are written.
using Json = nlohmann::ordered_json;

// The document's text with a final newline: two spaces an indent level, members in insertion
// order, strings as jsonString writes them (a string value holds bank bytes, not necessarily
// UTF-8), whole numbers as they are, other numbers with six significant digits. An object or
// array nested `inlineDepth` or more levels deep that holds only numbers, strings, booleans and
// nulls stands on one line ({"a": 1, "b": 2}); 0 writes every container over several lines.
std::string jsonText(const Json &doc, int inlineDepth = 0);

// Builds one JSON document in memory. Calls must nest properly (an object's members are key()
// followed by one value); the writer adds commas, newlines and indentation.
class JsonWriter {
 public:
  JsonWriter &beginObject();
  JsonWriter &endObject();
  JsonWriter &beginArray();
  JsonWriter &endArray();
  JsonWriter &key(std::string_view name);

  // A string from bank bytes: well-formed UTF-8 stays as it is, every other byte of 0x80 and
  // above stands for the Latin-1 character of that value (names in SoundFont banks are 8-bit
  // text of no declared encoding), control characters are escaped. The result is always valid.
  JsonWriter &value(std::string_view bytes);
  JsonWriter &value(const char *bytes) { return value(std::string_view(bytes)); }
  JsonWriter &value(std::int64_t n);
  JsonWriter &value(std::uint64_t n);
  JsonWriter &value(int n) { return value(static_cast<std::int64_t>(n)); }
  JsonWriter &value(unsigned n) { return value(static_cast<std::uint64_t>(n)); }
  // Finite numbers only; NaN and infinities are written as null.
  JsonWriter &value(double d);
  JsonWriter &value(bool b);
  JsonWriter &null();

  // key(name).value(v) in one call.
  template <class T>
  JsonWriter &field(std::string_view name, const T &v) {
    key(name);
    return value(v);
  }

  // The document with a final newline (jsonText).
  std::string finish() const { return jsonText(root_); }

 private:
  Json &place(Json v);

  Json root_;
  // The open objects and arrays, outermost first. Only the innermost one grows, so the
  // pointers to those around it stay valid.
  std::vector<Json *> open_;
  std::string key_;
  bool afterKey_ = false;
};

// The JSON string literal (with quotes) for bank bytes, as JsonWriter::value writes it.
std::string jsonString(std::string_view bytes);

}  // namespace tarvo::cli
