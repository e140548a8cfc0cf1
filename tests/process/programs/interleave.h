// The byte pattern the interleave program writes and its readers check: byte i of stream s
// (1 or 2). Chunks alternate between the streams, so neither stream is written in one go.
#pragma once

inline unsigned char interleave_byte(int stream, unsigned long i) {
  return (unsigned char)(i * 31 + stream * 7 + i / 4093);
}
