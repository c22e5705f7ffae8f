/* A minimal host of the installed library: reads a binary PPM (P6) picture,
 * analyses it with the model pack in MODELS and prints the head box and the
 * eyes the way `osprel --json` writes them. Exit status 0 when the library
 * gave a full result. */
#include <stdio.h>
#include <stdlib.h>

#include <OsprelKTR.h>

/* Reads a P6 file with 255 as its maximum: rows * cols * 3 RGB bytes. */
static unsigned char* read_ppm(const char* path, int* rows, int* cols) {
  FILE* f = fopen(path, "rb");
  int max = 0;
  unsigned char* pixels = NULL;
  if (!f) return NULL;
  if (fscanf(f, "P6 %d %d %d", cols, rows, &max) == 3 && max == 255 && fgetc(f) != EOF) {
    size_t size = (size_t)*rows * (size_t)*cols * 3;
    pixels = malloc(size);
    if (pixels && fread(pixels, 1, size, f) != size) {
      free(pixels);
      pixels = NULL;
    }
  }
  fclose(f);
  return pixels;
}

int main(int argc, char** argv) {
  int rows = 0, cols = 0, result;
  float *a, *b;
  unsigned char* pixels;
  if (argc != 3) {
    fprintf(stderr, "usage: host MODELS PICTURE.ppm\n");
    return 2;
  }
  pixels = read_ppm(argv[2], &rows, &cols);
  if (!pixels) {
    fprintf(stderr, "host: cannot read %s\n", argv[2]);
    return 2;
  }
  if (PV_Initialize(argv[1], 0) != 1) {
    fprintf(stderr, "host: %s\n", PV_GetLastError());
    free(pixels);
    return 1;
  }
  result = PV_ProcessImage(rows, cols, pixels, 3, 0); /* 3: RGB, top row first */
  free(pixels);
  printf("%s, version %s\n", result == 1 ? "found" : PV_GetLastError(), PV_GetVersion());
  if (result == 1 && PV_GetFaceData(&a, &b) == 1)
    printf("\"head\": {\"bottom_left\": [%g, %g], \"top_right\": [%g, %g]}\n", a[0], a[1], b[0], b[1]);
  if (result == 1 && PV_GetEyes(&a, &b) == 1)
    printf("\"eyes\": {\"right\": [%g, %g], \"left\": [%g, %g]}\n", a[0], a[1], b[0], b[1]);
  return result == 1 ? 0 : 1;
}
