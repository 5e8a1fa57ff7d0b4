/* Token lists: the n-th token of a text split at separator characters.
 * Splitting follows strsep, except that an empty rest ends the list, so
 * "a;" has one token and "" none. */
#ifndef QE_TOOLLINK_TEXTPARSE_H
#define QE_TOOLLINK_TEXTPARSE_H

#define FEHLER (-1)

#ifdef __cplusplus
extern "C" {
#endif

/* Splits *cursor in place at the next separator; NULL when the rest is
 * empty. (Named apart from the C library's strsep.) */
char* ovt_strsep(char** cursor, const char* separators);
/* Copies token n (from 1) into buffer (at most size - 1 characters,
 * terminated) and returns n; FEHLER otherwise, the buffer unchanged. */
int GetToken(const char* text, const char* separators, int n, char* buffer, int size);
/* As GetToken; returns the token's offset from the start of the second token. */
int GetTokenAtPos(const char* text, int n, const char* separators, char* buffer, int size);
int GetTokenNr(const char* word, const char* text, const char* separators);
int GetTokenCnt(const char* text, const char* separators);
/* The next token of *cursor as a number: 0 within [min, max], else FEHLER
 * with *value -1. */
int HoleNaechstenWert(char** cursor, const char* separators, int* value, int min, int max);
int FullStrCmp(const char* a, const char* b, int n);

#ifdef __cplusplus
}
#endif

#endif
