#include "data/data_list.h"

#include <cassert>

namespace rowfall {

// The data list is fixed and read in one fixed order at start-up, so a wrong kind of item or a
// read past its end is a fault of the program itself, caught by the tests.
const DataItem& DataReader::Next() {
  const auto& list = DataList();
  assert(next_ < static_cast<int>(list.size()));
  return list[static_cast<size_t>(next_++)];
}

int16_t DataReader::ReadNumber() {
  const DataItem& item = Next();
  assert(std::holds_alternative<int16_t>(item));
  return std::get<int16_t>(item);
}

std::string_view DataReader::ReadText() {
  const DataItem& item = Next();
  assert(std::holds_alternative<std::string_view>(item));
  ++textItemsRead_;
  return std::get<std::string_view>(item);
}

}  // namespace rowfall
