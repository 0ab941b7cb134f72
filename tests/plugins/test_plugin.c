/* A game plug-in as the callnative tag loads it: C functions that take one text and
   return a text they allocated, handed back through "Delete". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

#ifdef WITHOUT_DELETE
/* Without "Delete" nothing hands the text back, so it lives in the library itself
   rather than leaking. */
static char* Concat(const char* a, const char* b) {
  static char text[256];
  snprintf(text, sizeof text, "%s%s", a, b);
  return text;
}
#else
static char* Concat(const char* a, const char* b) {
  size_t lengthA = strlen(a);
  size_t lengthB = strlen(b);
  char* text = malloc(lengthA + lengthB + 1);
  if (!text) return NULL;
  memcpy(text, a, lengthA);
  memcpy(text + lengthA, b, lengthB + 1);
  return text;
}
#endif

EXPORT char* Echo(const char* argument) {
  return Concat("echo:", argument);
}

EXPORT char* ReturnNull(const char* argument) {
  (void)argument;
  return NULL;
}

/* Where Leak keeps its block for a moment: the volatile stores keep the compiler from
   dropping the allocation. */
static void* volatile lostBlock;

/* Loses a block of 4321 bytes: the sanitizer build's leak check must still report a
   leak like it. */
EXPORT char* Leak(const char* argument) {
  (void)argument;
  lostBlock = malloc(4321);
  lostBlock = NULL;
  return NULL;
}

#ifndef WITHOUT_DELETE
/* Leaves a mark in the environment, which outlives the library, so that a test can see
   that the text came back. */
EXPORT void Delete(char* text) {
  setenv("VELMORA_TEST_PLUGIN_DELETED", text, 1);
  free(text);
}
#endif
