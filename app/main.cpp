// Program entry.
#include <iostream>

#include "support/version.h"

int main() {
  std::cerr << version_string() << "\n" << std::endl;
  return 0;
}
