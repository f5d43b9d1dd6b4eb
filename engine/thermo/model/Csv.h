// The engine's data files: comma-separated, one header row, no quoting.
#pragma once

#include <string>
#include <vector>

namespace zivare::thermo {

class CsvTable {
 public:
  // what names the text in messages ("components.csv").
  CsvTable(const char* text, std::string what);
  std::size_t rows() const { return rows_.size(); }
  std::size_t column(const std::string& name) const;  // throws when absent
  const std::string& text(std::size_t row, std::size_t col) const { return rows_[row][col]; }
  double number(std::size_t row, std::size_t col) const;
  long integer(std::size_t row, std::size_t col) const;

 private:
  std::string what_;
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace zivare::thermo
