#pragma once
// The converter library's C interface. The program loads the library at run time and finds
// these functions by name; it includes this header for their types and for the notice it shows.
//
// Every text is a zero-terminated 8-bit byte string. The library keeps its options in one
// shared state and is meant for one thread only.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the version as a zero-terminated text of at most 255 bytes into a 256-byte buffer.
void GetNkfVersion(char* buffer);

// Options for the conversions that follow, replacing earlier ones. Blank-separated:
//   -s   give Shift-JIS (code page 932), the default
//   -w   give UTF-8 instead
//   -mB  decode MIME B-encoded words (RFC 2047); with -s only those of ISO-2022-JP, UTF-8,
//        Shift_JIS and EUC-JP, with -w those of any charset iconv knows
//   -mQ  with -w, decode Q-encoded words; -m decodes both B and Q
//   --ic=CHARSET  with -w, the input's charset as mail names it (any letter case, the common
//        aliases); it decides unless the bytes are not valid in it. Without it the input's
//        Japanese encoding is detected.
// Options the library does not know are ignored.
void SetNkfOption(const char* options);

// Converts the input to Shift-JIS, finding its encoding (7-bit JIS, EUC-JP, Shift-JIS, UTF-8;
// ASCII passes through). The caller's output buffer holds 2 * strlen(in) + 1 bytes; the text
// written there, zero-terminated, never needs more. A character Shift-JIS lacks, and a byte
// sequence that is not valid, becomes GETA MARK (0x81 0xAC); the rest of the text follows it.
// With -w the text is UTF-8 and cut, at a character's end, where the 2 * strlen(in) bytes end:
// UTF-8 can be longer (one half-width katakana byte of Shift-JIS takes three bytes). Use
// NkfConvertSized for it.
void NkfConvert(char* out, const char* in);

// Converts `inSize` bytes at `in` (zero bytes included) under the options set, writing at most
// `outSize` bytes at `out` and no terminator. Returns the size the whole converted text needs;
// `*written` (when not null) receives the bytes written, the same when the text fit. When it did
// not fit, what was written is the text's beginning, ending at a character's end, and the caller
// may call again with a buffer of the returned size. Invalid sequences become U+FFFD under -w
// and GETA MARK under -s, as above.
size_t NkfConvertSized(char* out, size_t outSize, size_t* written, const char* in, size_t inSize);

#ifdef __cplusplus
}
#endif

// Shown after the version in the program's status line.
#define NKF32_COPYRIGHT "Copyright (C) 2026 the Pelmora developers"
