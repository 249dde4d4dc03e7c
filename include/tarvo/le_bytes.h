/* Little-endian fields of RIFF and SoundFont 2 files, read and written byte by byte, so that
 * neither the host's byte order nor a buffer's alignment matters. Header only (static inline
 * functions, no calls into any library): the one reader of such fields for the engine, the
 * substitute managers, the tool and the companion library alike. */
#ifndef TARVO_LE_BYTES_H
#define TARVO_LE_BYTES_H

#include <stdint.h>

static inline uint16_t tarvoGetU16LE(const unsigned char *p) {
  return (uint16_t)(p[0] | (p[1] << 8));
}

static inline uint32_t tarvoGetU32LE(const unsigned char *p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static inline void tarvoPutU16LE(unsigned char *p, uint16_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}

static inline void tarvoPutU32LE(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

#endif
