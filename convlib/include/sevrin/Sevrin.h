/* Sevrin: Video CD DAT files to MPEG-1 system and elementary streams.

   Each conversion call runs on the caller's thread until the source has been
   walked, an error stopped it, or a cancel request was seen. At every sector
   it looks at, it sends the registered message IDM_CONVERT_PERCENT to
   progressWindow when the file's percentage (0 to 100, wParam; lParam 0)
   changes, and then runs the thread's message pump (platform/Messages.h).
   Paths may be of any length. The library creates its outputs at the first
   data for them and never deletes one: after a failure or a cancel they hold
   what had been written. */
#ifndef SEVRIN_SEVRIN_H
#define SEVRIN_SEVRIN_H

#define SEVRIN_API __attribute__((visibility("default")))

/* The registered window message that carries a file's percentage (wParam). */
#define IDM_CONVERT_PERCENT "IDM_CONVERT_PERCENT"

/* Last error codes (MCDDLL_GetMPEGErrorCode). */
enum {
    MPEGERR_OPEN = 258,     /* the source cannot be opened */
    MPEGERR_CREATE = 260,   /* an output cannot be created */
    MPEGERR_NOT_RIFF = 264, /* the source does not begin with "RIFF" */
    MPEGERR_MEMORY = 513,   /* the reader's buffer cannot be allocated */
    MPEGERR_READ = 514,     /* reading the source failed */
    MPEGERR_STREAM = 769    /* damaged sector or packet, or an output write failed */
};

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the data field of every MPEG sector of the DAT file to destination.
   progressWindow is a platform window handle or null. 1 on success, else 0. */
SEVRIN_API int MCDDLL_MPEG1VCDSysExtractFromFile(const char* source, const char* destination,
                                                 void* progressWindow);

/* Writes the audio (".abs") and video (".vbs") elementary streams next to
   destinationBase; a second audio stream goes to "-2.abs", a third to
   "-3.abs" and so on. streamSelector: 1 audio only, 2 video only, else
   both. */
SEVRIN_API int MCDDLL_MPEG1VCDDemuxFromFile(const char* source, const char* destinationBase,
                                            void* progressWindow, int streamSelector);

/* The last error code; reading it clears it. */
SEVRIN_API unsigned short MCDDLL_GetMPEGErrorCode(void);

/* Asks the running conversion to stop at its next sector. Safe in a signal
   handler. */
SEVRIN_API void DatMpgConvert_Cancel(void);

#ifdef __cplusplus
}
#endif

#endif
