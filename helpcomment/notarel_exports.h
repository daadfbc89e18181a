/* The C interface of the file-comment library Notarel: the comment of a
 * compound file's summary information, read and written. Texts are 8-bit;
 * a text handed out is the library's and goes back with FreeCommentString.
 * Results: 1 (TRUE) done, 0 (FALSE) not. */
#pragma once

#ifdef __cplusplus
#define NOTAREL_EXTERN extern "C"
#else
#define NOTAREL_EXTERN
#endif
#define NOTAREL_API NOTAREL_EXTERN __attribute__((visibility("default")))

/* The comment of the file at path in a new text (*text); *text is written
 * only when the answer is 1. */
NOTAREL_API int GetNotarelString(const char* path, char** text);
/* Sets the comment of the file at path (creating its summary information
 * when it has none, replacing the comment when it has one); 0 for a
 * missing or empty comment, the file untouched. */
NOTAREL_API int PutNotarelString(const char* path, const char* comment);
/* Frees a text of GetNotarelString and sets *text to null; nothing when
 * text or *text is null. */
NOTAREL_API void FreeCommentString(char** text);
