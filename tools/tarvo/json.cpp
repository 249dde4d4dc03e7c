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
  // The loop header does not advance i, so each branch must move past the bytes it has written.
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

namespace {

// Looks at the direct members only; even an empty object or array among them counts as structured
// and makes the answer false.
bool scalarsOnly(const Json &node) {
  for (const Json &v : node) {
    if (v.is_structured()) return false;
  }
  return true;
}

// Appends the node without indentation before it or a newline after it; the enclosing call writes
// those. `depth` is 0 for the root and grows by one with each container.
void writeNode(const Json &node, int depth, int inlineDepth, std::string &out) {
  switch (node.type()) {
    case Json::value_t::string:
      out += jsonString(node.get_ref<const std::string &>());
      return;
    case Json::value_t::number_integer:
      out += std::to_string(node.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(node.get<std::uint64_t>());
      return;
    case Json::value_t::number_float: {
      const double d = node.get<double>();
      // JSON has no NaN or infinity. Six significant digits turn 1234567.0 into 1.23457e+06.
      out += std::isfinite(d) ? format("%.6g", d) : std::string("null");
      return;
    }
    case Json::value_t::boolean:
      out += node.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::object:
    case Json::value_t::array:
      break;
    default:
      out += "null";
      return;
  }
  const bool object = node.is_object();
  if (node.empty()) {
    out += object ? "{}" : "[]";
    return;
  }
  // With inlineDepth 2, the root and its direct members are spread over lines, and containers from
  // depth 2 on are joined if they hold scalars only.
  const bool oneLine = inlineDepth > 0 && depth >= inlineDepth && scalarsOnly(node);
  out += object ? '{' : '[';
  const std::string indent(static_cast<std::size_t>(2 * (depth + 1)), ' ');
  bool first = true;
  // Writes the separator before each member but the first, so no trailing comma can appear. A null
  // key marks an array element.
  auto member = [&](const std::string *key, const Json &v) {
    if (!first) out += oneLine ? ", " : ",";
    first = false;
    if (!oneLine) {
      out += '\n';
      out += indent;
    }
    if (key != nullptr) {
      out += jsonString(*key);
      out += ": ";
    }
    writeNode(v, depth + 1, inlineDepth, out);
  };
  if (object) {
    // Walks the stored pairs in order, so repeated keys are written as often as they were added.
    for (const auto &[k, v] : node.get_ref<const Json::object_t &>()) member(&k, v);
  } else {
    for (const Json &v : node) member(nullptr, v);
  }
  if (!oneLine) {
    out += '\n';
    out += std::string(static_cast<std::size_t>(2 * depth), ' ');
  }
  out += object ? '}' : ']';
}

}  // namespace

std::string jsonText(const Json &doc, int inlineDepth) {
  std::string out;
  writeNode(doc, 0, inlineDepth, out);
  out += '\n';
  return out;
}

// Puts the value into the innermost open container and returns the stored node, which the begin
// methods keep a pointer to. With nothing open it becomes the root and replaces an earlier one.
Json &JsonWriter::place(Json v) {
  if (open_.empty()) {
    root_ = std::move(v);
    return root_;
  }
  Json &in = *open_.back();
  if (in.is_array()) {
    in.get_ref<Json::array_t &>().push_back(std::move(v));
    return in.get_ref<Json::array_t &>().back();
  }
  // Members go in as given, a repeated key too.
  afterKey_ = false;
  Json::object_t &members = in.get_ref<Json::object_t &>();
  // The ordered object is a vector of pairs, and emplace_back appends without the search for an
  // existing key that operator[] makes.
  members.emplace_back(key_, std::move(v));
  return members.back().second;
}

JsonWriter &JsonWriter::beginObject() {
  // place() runs before the push, so the new object goes into the container that was innermost
  // until now.
  open_.push_back(&place(Json::object()));
  return *this;
}

JsonWriter &JsonWriter::endObject() {
  // Needs an open container, since pop_back on an empty vector is undefined. The kind is not
  // checked.
  open_.pop_back();
  return *this;
}

JsonWriter &JsonWriter::beginArray() {
  open_.push_back(&place(Json::array()));
  return *this;
}

JsonWriter &JsonWriter::endArray() {
  open_.pop_back();
  return *this;
}

JsonWriter &JsonWriter::key(std::string_view name) {
  // Copies the name, so the caller's buffer may go away before the value arrives.
  key_ = std::string(name);
  afterKey_ = true;
  return *this;
}

JsonWriter &JsonWriter::value(std::string_view bytes) {
  // Stores the bytes unchecked; jsonString() makes them valid on output. The library's own dump()
  // would by default throw on malformed UTF-8.
  place(Json(std::string(bytes)));
  return *this;
}

JsonWriter &JsonWriter::value(std::int64_t n) {
  place(Json(n));
  return *this;
}

JsonWriter &JsonWriter::value(std::uint64_t n) {
  place(Json(n));
  return *this;
}

JsonWriter &JsonWriter::value(double d) {
  place(std::isfinite(d) ? Json(d) : Json(nullptr));
  return *this;
}

JsonWriter &JsonWriter::value(bool b) {
  place(Json(b));
  return *this;
}

JsonWriter &JsonWriter::null() {
  place(Json(nullptr));
  return *this;
}

}  // namespace tarvo::cli
