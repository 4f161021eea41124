// The program's built-in data, read strictly in order at start-up: the four march F-numbers,
// then the sprite patterns as rows of "#" and blanks, with a name item before each glyph.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace rowfall {

using DataItem = std::variant<int16_t, std::string_view>;

const std::vector<DataItem>& DataList();

// Reads the data list from its first item; never skips or rereads one.
class DataReader {
 public:
  int16_t ReadNumber();
  std::string_view ReadText();
  // Test seams: how far the reading has gone.
  int ItemsRead() const { return next_; }
  int TextItemsRead() const { return textItemsRead_; }

 private:
  const DataItem& Next();
  int next_ = 0;
  int textItemsRead_ = 0;
};

}  // namespace rowfall
