// The JSON writer: layout and string escaping.
#include "json.h"

#include <cmath>
#include <cstdio>

#include "text.h"

namespace tarvo::cli {

std::string jsonString(std::string_view bytes) {
  std::string out = "\"";
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += format("\\u%04x", c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t len = utf8SequenceLength(p + i, n - i);
    if (len > 1) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out += format("\\u%04x", c);
      ++i;
    }
  }
  out += '"';
  return out;
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (hasMembers_.empty()) return;  // the document's top value
  if (hasMembers_.back()) out_ += ',';
  hasMembers_.back() = true;
  out_ += '\n';
  out_.append(hasMembers_.size() * 2, ' ');
}

void JsonWriter::open(char bracket) {
  beforeValue();
  out_ += bracket;
  hasMembers_.push_back(false);
}

void JsonWriter::close(char bracket) {
  const bool had = hasMembers_.back();
  hasMembers_.pop_back();
  if (had) {
    out_ += '\n';
    out_.append(hasMembers_.size() * 2, ' ');
  }
  out_ += bracket;
}

JsonWriter &JsonWriter::beginObject() {
  open('{');
  return *this;
}

JsonWriter &JsonWriter::endObject() {
  close('}');
  return *this;
}

JsonWriter &JsonWriter::beginArray() {
  open('[');
  return *this;
}

JsonWriter &JsonWriter::endArray() {
  close(']');
  return *this;
}

JsonWriter &JsonWriter::key(std::string_view name) {
  beforeValue();
  out_ += jsonString(name);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter &JsonWriter::value(std::string_view bytes) {
  beforeValue();
  out_ += jsonString(bytes);
  return *this;
}

JsonWriter &JsonWriter::value(std::int64_t n) {
  beforeValue();
  out_ += std::to_string(n);
  return *this;
}

JsonWriter &JsonWriter::value(std::uint64_t n) {
  beforeValue();
  out_ += std::to_string(n);
  return *this;
}

JsonWriter &JsonWriter::value(double d) {
  beforeValue();
  if (!std::isfinite(d)) {
    out_ += "null";
  } else {
    out_ += format("%.6g", d);
  }
  return *this;
}

JsonWriter &JsonWriter::value(bool b) {
  beforeValue();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter &JsonWriter::null() {
  beforeValue();
  out_ += "null";
  return *this;
}

}  // namespace tarvo::cli
