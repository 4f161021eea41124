// Names the cases of a parameterised test after their `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace rowfall {

struct CaseName {
  template <typename T>
  std::string operator()(const testing::TestParamInfo<T>& test) const {
    return test.param.name;
  }
};

}  // namespace rowfall
