/* The C interface of the help launcher Quoralis. */
#pragma once

#ifdef __cplusplus
#define QUORALIS_EXTERN extern "C"
#else
#define QUORALIS_EXTERN
#endif
#define QUORALIS_API QUORALIS_EXTERN __attribute__((visibility("default")))

/* Opens the help file at path (inside the install root's help folder) in
 * the desktop's browser, at the context number data when command is 0x000F;
 * 1 when help was called, 0 (after a message box with the path) when the
 * file cannot be read or lies outside the help folder. The window is the
 * owner of the message and may be null. */
QUORALIS_API int DisplayHtmlHelp(void* window, const char* path, unsigned int command, unsigned long data);
