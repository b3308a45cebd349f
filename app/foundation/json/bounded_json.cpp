/*
 * Parses JSON text while bounding how deeply it nests, using nlohmann's SAX interface so that the
 * depth is known before each container is built. parseBounded feeds the parser's events through
 * BoundedDocumentBuilder into the library's document builder; checkJsonDepth feeds them to
 * DepthOnly, which builds nothing. Both leave the counting to DepthCounter, and a handler that
 * returns false ends the parse. The throwing functions wrap the others and turn their error text
 * into JsonTextError.
 */
#include "json/bounded_json.h"

#include <utility>

namespace vesk::foundation {
namespace {

// Counts the open containers and stops the parse at the first one past the bound.
class DepthCounter {
 public:
  explicit DepthCounter(std::size_t limit) : limit_(limit) {}

  bool tooDeep() const { return tooDeep_; }

  // With a limit of 2, "[[[" passes twice and fails on the third call, where depth_ reaches 3.
  // tooDeep_ then stays set, which lets the caller tell this stop from a syntax error.
  bool open() {
    if (++depth_ <= limit_) return true;
    tooDeep_ = true;
    return false;
  }
  void close() { --depth_; }

 private:
  std::size_t limit_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
};

// The library's own document builder behind a depth bound. Its errors are kept as text instead
// of thrown, so a damaged document is a value like any other failure.
template <class BasicJson>
class BoundedDocumentBuilder {
 public:
  using number_integer_t = typename BasicJson::number_integer_t;
  using number_unsigned_t = typename BasicJson::number_unsigned_t;
  using number_float_t = typename BasicJson::number_float_t;
  using string_t = typename BasicJson::string_t;
  using binary_t = typename BasicJson::binary_t;

  // The false turns off exceptions in the library's builder. The builder writes straight into
  // root, so root must outlive it.
  BoundedDocumentBuilder(BasicJson& root, std::size_t limit)
      : builder_(root, false), depth_(limit) {}

  const std::string& failure() const { return failure_; }
  bool tooDeep() const { return depth_.tooDeep(); }

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) {
    return builder_.number_float(value, text);
  }
  bool string(string_t& value) { return builder_.string(value); }
  bool binary(binary_t& value) { return builder_.binary(value); }
  // The depth is tested first: on a failure the short circuit keeps the builder from creating the
  // container, and the false ends the parse.
  bool start_object(std::size_t size) { return depth_.open() && builder_.start_object(size); }
  bool key(string_t& name) { return builder_.key(name); }
  bool end_object() {
    depth_.close();
    return builder_.end_object();
  }
  bool start_array(std::size_t size) { return depth_.open() && builder_.start_array(size); }
  bool end_array() {
    depth_.close();
    return builder_.end_array();
  }
  // Keeps the message instead of passing the error on to builder_; parseBounded returns it once
  // the parse has stopped.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    failure_ = error.what();
    return false;
  }

 private:
  // The builder nlohmann::json::parse itself uses.
  nlohmann::detail::json_sax_dom_parser<BasicJson> builder_;
  DepthCounter depth_;
  std::string failure_;
};

template <class BasicJson>
std::expected<BasicJson, std::string> parseBounded(std::string_view text, std::size_t maxDepth) {
  BasicJson document;
  BoundedDocumentBuilder<BasicJson> builder(document, maxDepth);
  if (BasicJson::sax_parse(text.begin(), text.end(), &builder)) return document;
  // Depth is asked about first because a parse stopped by a handler's false never reaches
  // parse_error, so failure() would be an empty text.
  if (builder.tooDeep()) return std::unexpected(jsonTooDeepText(maxDepth));
  return std::unexpected(builder.failure());
}

// Sees the structure only; values are dropped as they come.
class DepthOnly : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DepthOnly(std::size_t limit) : depth_(limit) {}

  bool tooDeep() const { return depth_.tooDeep(); }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return depth_.open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override {
    depth_.close();
    return true;
  }
  bool start_array(std::size_t) override { return depth_.open(); }
  bool end_array() override {
    depth_.close();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  DepthCounter depth_;
};

}  // namespace

std::string jsonTooDeepText(std::size_t maxDepth) {
  return "the JSON text is nested more than " + std::to_string(maxDepth) + " levels deep";
}

std::expected<nlohmann::json, std::string> parseJson(std::string_view text, std::size_t maxDepth) {
  return parseBounded<nlohmann::json>(text, maxDepth);
}

std::expected<nlohmann::ordered_json, std::string> parseOrderedJson(std::string_view text,
                                                                    std::size_t maxDepth) {
  return parseBounded<nlohmann::ordered_json>(text, maxDepth);
}

nlohmann::json parseJsonOrThrow(std::string_view text) {
  auto document = parseJson(text);
  if (!document) throw JsonTextError(document.error());
  // The move hands the document out of the std::expected without copying the whole tree.
  return std::move(*document);
}

nlohmann::ordered_json parseOrderedJsonOrThrow(std::string_view text) {
  auto document = parseOrderedJson(text);
  if (!document) throw JsonTextError(document.error());
  return std::move(*document);
}

std::expected<void, std::string> checkJsonDepth(std::string_view text, std::size_t maxDepth) {
  DepthOnly counter(maxDepth);
  // The parse result is ignored on purpose, since only the depth matters: "[1," passes, while 129
  // opening brackets fail at the default bound of 128.
  nlohmann::json::sax_parse(text.begin(), text.end(), &counter);
  if (counter.tooDeep()) return std::unexpected(jsonTooDeepText(maxDepth));
  return {};
}

}  // namespace vesk::foundation
