// Placeholder until the window platform lands.
#include <cstdio>
int main() {
  std::fputs("rowfall: the window platform is not built yet\n", stderr);
  return 1;
}
