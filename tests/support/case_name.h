// Names the cases of a parameterised test after their `name` field, and prints them by it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace rowfall {

struct CaseName {
  template <typename T>
  std::string operator()(const testing::TestParamInfo<T>& test) const {
    return test.param.name;
  }
};

// In the test file's own unnamed namespace, where its case types live, so that GoogleTest
// finds it: without it a case prints as its bytes, pointers and all, and the test names that
// ctest lists ("... # GetParam() = ...") would change from build to build.
namespace {

template <typename T>
requires requires(const T& c) {
  std::string_view(c.name);
}
void PrintTo(const T& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace
}  // namespace rowfall
