/* A library that tells that it was loaded: its constructor creates the file
   that Q7_MARKER_FILE names. The tests point a request's keywords at it and
   look for the file. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void MarkLoaded(void) {
  const char* path = getenv("Q7_MARKER_FILE");
  if (!path) return;
  FILE* file = fopen(path, "w");
  if (file) fclose(file);
}
