/*
 * Parses a whole CSV text into a header and rows of strings, converting a cell to a number only
 * when it is asked for. Construction checks that each row has as many fields as the header, so an
 * index from column() fits each row. Row and column indices are not checked on access.
 */
#include "engine/thermo/model/Csv.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace zivare::thermo {
namespace {

// Keeps empty fields: "a,,b" gives three fields and "a," gives two, the last one empty.
std::vector<std::string> splitLine(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

}  // namespace

CsvTable::CsvTable(const char* text, std::string what) : what_(std::move(what)) {
  const std::string all(text);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    // Drops the carriage return of CRLF line ends, which would otherwise stick to the last field
    // and spoil its number or column name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.empty()) continue;
    auto fields = splitLine(line);
    if (header_.empty()) {
      header_ = std::move(fields);
      continue;
    }
    if (fields.size() != header_.size())
      throw std::runtime_error(what_ + ": row " + std::to_string(rows_.size() + 1) + " has " +
                               std::to_string(fields.size()) + " fields, the header " + std::to_string(header_.size()));
    rows_.push_back(std::move(fields));
  }
}

std::size_t CsvTable::column(const std::string& name) const {
  for (std::size_t i = 0; i < header_.size(); ++i)
    if (header_[i] == name) return i;
  throw std::runtime_error(what_ + " has no column '" + name + "'");
}

double CsvTable::number(std::size_t row, std::size_t col) const {
  const std::string& s = rows_[row][col];
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // An empty string leaves end on the terminator just as a full parse does, so it needs its own
  // test or it would read as 0. Trailing text, even a space, is refused.
  if (s.empty() || *end != '\0' || errno == ERANGE)
    throw std::runtime_error(what_ + ": '" + s + "' in row " + std::to_string(row + 1) + " is not a number");
  return v;
}

long CsvTable::integer(std::size_t row, std::size_t col) const {
  const std::string& s = rows_[row][col];
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno == ERANGE)
    throw std::runtime_error(what_ + ": '" + s + "' in row " + std::to_string(row + 1) + " is not an integer");
  return v;
}

}  // namespace zivare::thermo
