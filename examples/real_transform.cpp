#include <cstdio>
int main() {
  std::printf("libnxrcore\n");
  return 0;
}
