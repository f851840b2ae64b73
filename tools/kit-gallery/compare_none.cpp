// The Windows build renders only; the pictures are compared by the Linux build's gallery.
#include <cstdio>

#include "compare.h"

int ComparePictures(const char*, const char*, bool) {
  std::fprintf(stderr, "--compare needs the Linux build of kit-gallery\n");
  return 2;
}
