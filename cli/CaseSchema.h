// The case file's schema (cli/case-file.schema.json, built into the command): a case file's
// text is checked against it before any of it is used.
#pragma once

#include <string>

namespace kovax::cli {

// Objects and arrays a case file nests at most: the case, its lists, a flash or request.
inline constexpr int kCaseMaxNesting = 3;

// BadInput with one line, "FILE: /json/pointer: what is wrong", when the text is not a
// single JSON object that the schema allows: unknown or repeated keys, wrong types, numbers
// out of range or not whole, contradictory keys, text after the object, or nesting deeper
// than kCaseMaxNesting (refused while reading, before anything deeper is built).
void checkCaseText(const std::string& text, const std::string& file);

// The schema's text, as built into the command.
const char* caseFileSchemaText();

}  // namespace kovax::cli
