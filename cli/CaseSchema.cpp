/*
 * Checks a case file's text in two passes: a streaming read that builds nothing, then a parse into
 * a document that is validated against the embedded schema. NestingGuard belongs to the first pass
 * and refuses deep nesting and repeated keys. On a schema failure the validator names a place in
 * the document, a place in the schema and a keyword, and describe turns these into one sentence.
 * The schema is held twice, compiled for the validator and as plain JSON for describe; both are
 * built on first use and kept.
 */
#include "cli/CaseSchema.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <set>
#include <vector>

#include "cli/CliError.h"
#include "cli/Suggestion.h"

const char* kovax_case_file_schema();  // embedded from cli/case-file.schema.json

namespace kovax::cli {

const char* caseFileSchemaText() { return kovax_case_file_schema(); }

namespace {

using rapidjson::SizeType;
using rapidjson::Value;

// The root's pointer is the empty string, which would leave a gap in the message, so it is shown
// as "/"; join knows this spelling.
std::string pointerText(const rapidjson::Pointer& pointer) {
  rapidjson::StringBuffer buffer;
  pointer.Stringify(buffer);
  return buffer.GetSize() == 0 ? "/" : buffer.GetString();
}

// Escapes one character at a time, so that the tilde of an escape is not itself escaped: "a/b~c"
// becomes "a~1b~0c".
std::string escapeKey(const std::string& key) {
  std::string out;
  for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return out;
}

// The root comes in as "/" from pointerText and is dropped first, so a key of the root gives
// "/key" and not "//key".
std::string join(const std::string& pointer, const std::string& key) {
  return (pointer == "/" ? "" : pointer) + "/" + escapeKey(key);
}

// A value as the user wrote it, shortened: strings quoted, the rest as JSON.
std::string shown(const Value& v) {
  if (v.IsString()) return "'" + std::string(v.GetString(), v.GetStringLength()) + "'";
  if (v.IsObject()) return "an object";
  if (v.IsArray()) return "a list";
  // Numbers, true, false and null are written from their parsed values, so the spelling may differ
  // from the file's: 1e2 is shown as 100.0.
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  v.Accept(writer);
  return buffer.GetString();
}

// The items must be strings, as GetString requires.
std::string names(const Value& list) {
  std::string out;
  for (const auto& n : list.GetArray()) out += (out.empty() ? "" : ", ") + std::string(n.GetString());
  return out;
}

std::vector<std::string> keysOf(const Value& properties) {
  std::vector<std::string> keys;
  for (const auto& m : properties.GetObject()) keys.push_back(m.name.GetString());
  return keys;
}

// Reads the text once, building nothing: refuses nesting deeper than a case file goes and
// keys given twice, naming where, before any deep structure exists anywhere.
class NestingGuard : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NestingGuard> {
 public:
  // Empty while nothing has been refused; checkCaseText uses it to tell the guard's refusals from
  // syntax errors.
  std::string error;

  // The base class sends numbers, booleans and null here. Keys have their own override because a
  // key must not be counted as a list item.
  bool Default() { return value(); }
  bool String(const char*, SizeType, bool) { return value(); }
  bool Key(const char* text, SizeType length, bool) {
    Frame& f = frames_.back();
    // Stored before the duplicate test, so that pointer() ends in the repeated key itself.
    f.key.assign(text, length);
    if (!f.keys.insert(f.key).second) return fail(pointer() + ": '" + f.key + "' is given twice; give each key once");
    return true;
  }
  bool StartObject() { return open(true); }
  bool StartArray() { return open(false); }
  bool EndObject(SizeType) { return close(); }
  bool EndArray(SizeType) { return close(); }

 private:
  // One open object or list. An object uses key, its latest, and keys, those seen so far; a list
  // uses index, the number of items begun.
  struct Frame {
    bool object;
    std::size_t index;
    std::string key;
    std::set<std::string> keys;
  };
  std::vector<Frame> frames_;

  // A list's index has already counted the current item, hence the minus one: while the second
  // item is read, index is 2 and the pointer says 1.
  std::string pointer() const {
    std::string p;
    for (const Frame& f : frames_) p += "/" + (f.object ? escapeKey(f.key) : std::to_string(f.index - 1));
    return p.empty() ? "/" : p;
  }
  // Counts an item when the innermost open container is a list. In an object the key already marks
  // the place, and at the root there is nothing to count.
  bool value() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    return true;
  }
  // Counts the new container as an item of its parent first, so that a refusal names its own
  // position. With a limit of 3, the case, a list in it and an object in that list make three
  // frames; a container inside that object finds the size at 3 and is refused before a frame is
  // pushed.
  bool open(bool object) {
    value();
    if (static_cast<int>(frames_.size()) == kCaseMaxNesting)
      return fail(pointer() + ": nested deeper than a case file goes (" + std::to_string(kCaseMaxNesting) +
                  " levels of objects and lists); see docs/case-file.md");
    frames_.push_back({object, 0, {}, {}});
    return true;
  }
  // Dropping the frame also forgets its keys, so sibling objects may use the same ones.
  bool close() {
    frames_.pop_back();
    return true;
  }
  // The false returned here travels back through the handler to the reader, which stops at once.
  bool fail(const std::string& message) {
    error = message;
    return false;
  }
};

std::string lineAndColumn(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) text[i] == '\n' ? (++line, column = 1) : ++column;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The static outlives the validators, which keep a reference to the compiled schema.
const rapidjson::SchemaDocument& caseSchema() {
  static const rapidjson::SchemaDocument schema = [] {
    rapidjson::Document d;
    d.Parse(kovax_case_file_schema());
    return rapidjson::SchemaDocument(d);
  }();
  return schema;
}

// The validator's schema pointer is resolved in this tree, so that describe can read limits, names
// and descriptions from it.
const Value& schemaJson() {
  static const rapidjson::Document d = [] {
    rapidjson::Document parsed;
    parsed.Parse(kovax_case_file_schema());
    return parsed;
  }();
  return d;
}

// What the failing schema keyword says of the value, with the place it names.
std::string describe(const std::string& keyword, const std::string& at, const Value& v, const Value& schema) {
  const std::string description = schema.HasMember("description") ? schema["description"].GetString() : "";
  if (keyword == "type") {
    // A number that may also be written as a text with its unit.
    if (schema["type"].IsArray())
      return at + ": " + shown(v) + " is not a number or a text with a unit" +
             (description.empty() ? "" : " (" + description + ")");
    const std::string type = schema["type"].GetString();
    const std::string expected = type == "integer"   ? "an integer"
                                 : type == "number"  ? "a number"
                                 : type == "string"  ? "a string"
                                 : type == "boolean" ? "true or false"
                                 : type == "array"   ? "a list"
                                                     : "an object";
    return at + ": " + shown(v) + " is not " + expected + (description.empty() ? "" : " (" + description + ")");
  }
  if (keyword == "enum") {
    std::vector<std::string> allowed;
    for (const auto& e : schema["enum"].GetArray())
      if (e.IsString()) allowed.push_back(e.GetString());
    // Only a string can be a misspelt name, so other values get the list without a suggestion.
    const std::string near = v.IsString() ? nearestName(v.GetString(), allowed) : "";
    return at + ": " + shown(v) + " is not one of " + names(schema["enum"]) +
           (near.empty() ? "" : "; did you mean '" + near + "'?");
  }
  // With both limits in the schema the whole range is shown, whichever was broken: 2 against 0 and
  // 1 reads "2 is out of range 0..1". The exclusive flag changes the wording only where the lower
  // limit stands alone.
  if (keyword == "minimum" || keyword == "maximum") {
    const bool exclusive = schema.HasMember("exclusiveMinimum") && schema["exclusiveMinimum"].GetBool();
    if (schema.HasMember("minimum") && schema.HasMember("maximum"))
      return at + ": " + shown(v) + " is out of range " + shown(schema["minimum"]) + ".." + shown(schema["maximum"]);
    if (schema.HasMember("minimum"))
      return at + ": " + shown(v) + " must be " + (exclusive ? "above " : "at least ") + shown(schema["minimum"]) +
             (description.empty() ? "" : " (" + description + ")");
    return at + ": " + shown(v) + " must be at most " + shown(schema["maximum"]);
  }
  // This wording and the next suit a schema limit of one.
  if (keyword == "minItems") return at + ": an empty list; give at least one item (" + description + ")";
  if (keyword == "minLength") return at + ": an empty name (" + description + ")";
  // Slashes inside a key are escaped in the pointer, so the last slash comes just before the key.
  // A near name is offered alone; without one, the keys known here are listed.
  if (keyword == "additionalProperties") {
    // The place named is the unknown key's own.
    const std::string key = at.substr(at.rfind('/') + 1);
    const std::vector<std::string> known = keysOf(schema["properties"]);
    const std::string near = nearestName(key, known);
    std::string list;
    for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
    return at + ": unknown key '" + key + "'; " +
           (near.empty() ? "the keys here are " + list : "did you mean '" + near + "'?");
  }
  // Stops at the first missing key in the schema's order, so a case lacking several is told of one
  // at a time.
  if (keyword == "required" && v.IsObject()) {
    for (const auto& r : schema["required"].GetArray())
      if (!v.HasMember(r)) return at + ": needs '" + std::string(r.GetString()) + "' (see docs/case-file.md)";
  }
  // Only dependencies given as a list of keys are worded here; one given as a schema is passed
  // over and left to the general message at the end.
  if (keyword == "dependencies" && v.IsObject()) {
    for (const auto& d : schema["dependencies"].GetObject()) {
      if (!v.HasMember(d.name) || !d.value.IsArray()) continue;
      for (const auto& r : d.value.GetArray())
        if (!v.HasMember(r))
          return join(at, d.name.GetString()) + ": '" + d.name.GetString() + "' is given without '" + r.GetString() +
                 "'";
    }
  }
  if (keyword == "oneOf" && v.IsObject()) {
    // Alternatives that are each one key: the keys exclude one another.
    std::vector<std::string> keys, given;
    for (const auto& alternative : schema["oneOf"].GetArray())
      if (alternative.HasMember("required") && alternative.MemberCount() == 1)
        for (const auto& k : alternative["required"].GetArray()) {
          keys.push_back(k.GetString());
          if (v.HasMember(k)) given.push_back(k.GetString());
        }
    // As many keys as alternatives is taken to mean that each alternative gave its one key. The
    // list leaves its last quote to the messages, so for keys a and b with neither given the text
    // is "needs 'a' or 'b'".
    if (keys.size() == schema["oneOf"].Size()) {
      std::string list;
      for (const auto& k : keys) list += (list.empty() ? "'" : "' or '") + k;
      if (given.size() > 1)
        return at + ": '" + given[0] + "' and '" + given[1] + "' contradict each other; give " + list + "', not both";
      return at + ": needs " + list + "'";
    }
  }
  // Reached by keywords without wording of their own and by failures the branches above could not
  // explain.
  return at + ": " + (description.empty() ? "not as the case-file schema allows" : description) +
         " (see docs/case-file.md)";
}

}  // namespace

void checkCaseText(const std::string& text, const std::string& file) {
  // Iterative parsing does not recurse, so nesting in the text does not use up the call stack.
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag;
  NestingGuard guard;
  rapidjson::Reader reader;
  rapidjson::StringStream in(text.c_str());
  const rapidjson::ParseResult read = reader.Parse<kFlags>(in, guard);
  // Tested before IsError: a guard that returns false also ends the read with an error, whose
  // general text would hide the guard's message.
  if (!guard.error.empty()) throw BadInput(file + ": " + guard.error);
  if (read.IsError()) {
    const bool trailing = read.Code() == rapidjson::kParseErrorDocumentRootNotSingular;
    throw BadInput(file + ": " + lineAndColumn(text, read.Offset()) + ": " +
                   (trailing ? std::string("text after the case's closing brace; a case file is one JSON object")
                             : std::string(rapidjson::GetParseError_En(read.Code())) + " (not valid JSON)"));
  }
  // The first pass accepted the same text under the same flags, which is why this parse has no
  // error check of its own.
  rapidjson::Document document;
  document.Parse<kFlags>(text.c_str());
  rapidjson::SchemaValidator validator(caseSchema());
  if (document.Accept(validator)) return;
  const std::string at = pointerText(validator.GetInvalidDocumentPointer());
  const Value* v = validator.GetInvalidDocumentPointer().Get(document);
  // Leads to the schema object that holds the failing keyword, so describe can index it by that
  // keyword.
  const Value* schema = validator.GetInvalidSchemaPointer().Get(schemaJson());
  const std::string keyword = validator.GetInvalidSchemaKeyword();
  // A pointer that leads nowhere in either tree leaves describe nothing to read, so only the place
  // and the keyword are told.
  if (v == nullptr || schema == nullptr)
    throw BadInput(file + ": " + at + ": not as the case-file schema allows (" + keyword + "; see docs/case-file.md)");
  throw BadInput(file + ": " + describe(keyword, at, *v, *schema));
}

}  // namespace kovax::cli
