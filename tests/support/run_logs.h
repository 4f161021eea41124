// A run's frame hashes and FM register log as the lines that any machine can give: everything
// but the refresh numbers, which only the headless clock has.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace rowfall::test {

using Log = std::vector<std::string>;

// Reads a --frame-hashes file (`hashLines`) or an --fm-log file from its start.
inline Log ReadRunLog(std::FILE* file, bool hashLines) {
  Log lines;
  std::rewind(file);
  char buffer[128];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::istringstream line(buffer);
    std::string a, b, c, d, e, f;
    if (hashLines) {
      line >> a >> b >> c >> d >> e;  // game wave frame refresh hash
      lines.push_back(a + " " + b + " " + c + " " + e);
    } else {
      line >> a >> b >> c >> d >> e >> f;  // refresh= game= wave= frame= reg= val=
      lines.push_back(b.substr(5) + " " + c.substr(5) + " " + d.substr(6) + " " + e + " " + f);
    }
  }
  return lines;
}

}  // namespace rowfall::test
