#pragma once
// The converter library's C interface. The program loads the library at run time and finds
// these functions by name; it includes this header for their types and for the notice it shows.
//
// Every text is a zero-terminated 8-bit byte string. The library keeps its options in one
// shared state and is meant for one thread only.

#ifdef __cplusplus
extern "C" {
#endif

// Writes the version as a zero-terminated text of at most 255 bytes into a 256-byte buffer.
void GetNkfVersion(char* buffer);

// Options for the conversions that follow, replacing earlier ones. Blank-separated:
//   -mB  decode MIME B-encoded words (RFC 2047) of ISO-2022-JP, UTF-8, Shift_JIS and EUC-JP
//   -s   give Shift-JIS (code page 932); the output is always Shift-JIS, so this only names it
// Options the library does not know are ignored.
void SetNkfOption(const char* options);

// Converts the input to Shift-JIS, finding its encoding (7-bit JIS, EUC-JP, Shift-JIS, UTF-8;
// ASCII passes through). The caller's output buffer holds 2 * strlen(in) + 1 bytes; the text
// written there, zero-terminated, never needs more. A character Shift-JIS lacks, and a byte
// sequence that is not valid, becomes GETA MARK (0x81 0xAC); the rest of the text follows it.
void NkfConvert(char* out, const char* in);

#ifdef __cplusplus
}
#endif

// Shown after the version in the program's status line.
#define NKF32_COPYRIGHT "Copyright (C) 2026 the Pelmora developers"
