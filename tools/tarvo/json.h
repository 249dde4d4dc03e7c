// A small streaming JSON writer for the --json output: one document, indented, strings escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::cli {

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

  // The document with a final newline.
  std::string finish() const { return out_ + "\n"; }

 private:
  void beforeValue();
  void open(char bracket);
  void close(char bracket);

  std::string out_;
  // One entry per open object or array: whether it has members yet.
  std::vector<bool> hasMembers_;
  bool afterKey_ = false;
};

// The JSON string literal (with quotes) for bank bytes, as JsonWriter::value writes it.
std::string jsonString(std::string_view bytes);

}  // namespace tarvo::cli
