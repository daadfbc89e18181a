/* The C interface of the PCB bridge library cordwin, as the browser looks
 * its nine calls up by name. Texts are zero-terminated 8-bit texts; names and
 * attribute values hold at most 40 characters.
 *
 * Buffers handed in: an attribute value or an element name 41 bytes; the
 * file text of con_geterror 261 bytes, its item text 41 bytes.
 */
#pragma once

#ifdef __cplusplus
#define CORDWIN_EXTERN extern "C"
#else
#define CORDWIN_EXTERN
#endif
#define CORDWIN_API CORDWIN_EXTERN __attribute__((visibility("default")))

/* Empties the part and net store; 0. */
CORDWIN_API int con_clear(void);
/* 0 stored; -1 bad argument; -2 part exists; -3 out of memory. */
CORDWIN_API int con_storepart(const char* part, const char* type);
/* 0 stored; -1 bad argument; -2 no such part; -3 pin has a net; -4 no more
 * net ids; -5 out of memory. The net may be null or empty. */
CORDWIN_API int con_storepin(const char* part, const char* pin, const char* net);
/* 0 written (store emptied); -1 bad argument; -2 nothing stored; -3 writing
 * failed (the database unchanged, the store kept). */
CORDWIN_API int con_write(const char* path, const char* element);
/* 1 found; 0 not found; -1 bad argument; -2 database failure (a stored value
 * holding a control character included); -3 out of memory. */
CORDWIN_API int con_getddbpattrib(const char* path, const char* element, const char* sub, const char* attribute,
                                  char* value);
/* 0 stored; -1 bad argument (a value holding a control character
 * included); -2 database failure; -3 out of memory. */
CORDWIN_API int con_setddbpattrib(const char* path, const char* element, const char* sub, const char* attribute,
                                  const char* value);
/* The last error code of the database access; either buffer may be null. */
CORDWIN_API int con_geterror(char* fileText, char* itemText);
/* 0 found (name written); 1 no (further) element; -1 cannot open or select. */
CORDWIN_API int con_scanddbclass(const char* path, char* name, int classCode);
/* 0 done; -1 failed or an argument is empty. */
CORDWIN_API int con_backanno(const char* path, const char* layout);

/* Beyond the nine: many attributes with one opening of the database, for a
 * transfer or a back-annotation that sets or reads one per pin. results[i]
 * is what the single call would answer for entry i; subs and values may be
 * null (all empty); con_getddbpattribs reads into count slots of 41 bytes.
 * 0, or -1 when the path, an array or the count is missing or wrong. A
 * failure of the database work fails every entry and stores nothing. */
CORDWIN_API int con_getddbpattribs(const char* path, int count, const char* const* elements, const char* const* subs,
                                   const char* const* attributes, char* values, int* results);
CORDWIN_API int con_setddbpattribs(const char* path, int count, const char* const* elements, const char* const* subs,
                                   const char* const* attributes, const char* const* values, int* results);
