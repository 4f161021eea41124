/*
 * Hands out the data list item by item through one shared cursor, next_. Each read checks the kind
 * of its item and throws std::logic_error on a mismatch or past the end.
 */
#include "display/data_list.h"

#include <stdexcept>

namespace rowfall {

const DataItem& DataReader::Next() {
  const auto& list = DataList();
  // Tested before next_ moves, so a read past the end leaves the cursor in place; an item of the
  // wrong kind has already been consumed.
  if (next_ >= static_cast<int>(list.size())) throw std::logic_error("data list read past end");
  return list[static_cast<size_t>(next_++)];
}

int16_t DataReader::ReadNumber() {
  const DataItem& item = Next();
  if (!std::holds_alternative<int16_t>(item)) throw std::logic_error("data list: number expected");
  return std::get<int16_t>(item);
}

std::string_view DataReader::ReadText() {
  const DataItem& item = Next();
  if (!std::holds_alternative<std::string_view>(item)) {
    throw std::logic_error("data list: text expected");
  }
  ++textItemsRead_;
  return std::get<std::string_view>(item);
}

}  // namespace rowfall
