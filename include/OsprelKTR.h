/*
 * OsprelKTR: face analysis for one still picture at a time.
 *
 * Use: PV_Initialize once, optionally PV_SetDetectionParams, then for each
 * picture PV_ProcessImage followed by the getters. PV_GetLastError and
 * PV_GetVersion may be called at any time. The library keeps all state in one
 * engine and has no locks: the host must serialise every call.
 *
 * Points are handed out as addresses of two consecutive floats (x, then y)
 * inside the library, in pixel units of the caller's buffer of the last
 * PV_ProcessImage: x counts columns from the buffer's first column and y rows
 * from its first row. Box and eye addresses stay valid for the library's
 * life; annotation points and labels until the next PV_ProcessImage that
 * reaches the fitting stage.
 *
 * Failures return 0, -1 or a null pointer and replace the text returned by
 * PV_GetLastError; successful calls leave that text unchanged.
 */
#ifndef OSPREL_KTR_H
#define OSPREL_KTR_H

#include <stddef.h>

#if defined(_WIN32) && !defined(_WIN64)
#define PV_CALL __stdcall
#else
#define PV_CALL
#endif

#if defined(_WIN32)
#if defined(OSPREL_BUILDING_LIBRARY)
/* The DLL's module-definition file names its exports (on 32-bit Windows the
 * decorated standard-call names, _PV_Initialize@8 and so on). */
#define PV_API
#else
#define PV_API __declspec(dllimport)
#endif
#else
#define PV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the models from data_dir: KTR.data when fine_detail is non-zero,
 * else HS.data (head search only). 1 when loaded, 0 otherwise (a null or
 * empty data_dir, a missing file, anything but a regular file, or a file
 * that does not hold valid models). Once loaded, later calls succeed at once
 * and change nothing. */
PV_API int PV_CALL PV_Initialize(const char* data_dir, int fine_detail);

/* Search window and head sizes as proportions of the picture (defaults
 * 0.2, 0.99, 0.001, 0.999, 0.001, 0.999). 1 when stored, 0 when refused. */
PV_API int PV_CALL PV_SetDetectionParams(float minprop, float maxprop, float top, float height, float left,
                                         float width);

/* Analyses one picture of rows x cols pixels, packed without row padding.
 * im_type: 0 BGR (3 bytes), 1 BGRA (4 bytes, kept), 2 grey (1 byte),
 *          3 RGB (3 bytes), 4 RGBA (4 bytes).
 * bottom_up: 1 when the buffer holds the bottom row first; any other value
 *          means top row first.
 * Returns -1 for a refused picture, 0 when no usable result was found, 1 on
 * success. A buffer that cannot be read in full is refused with
 * "Failed to set image, *p_data probably not large enough"; negative
 * im_type and negative rows or cols are refused, and so is a picture of more
 * than 268435456 (2^28) pixels ("Failed to set image, rows*cols above
 * 268435456 pixels"). A picture with no rows or no columns holds no head
 * (0, "Failed to locate a head"). Running out of memory fails the call
 * (-1, "PV_ProcessImage Error! out of memory") and leaves the library usable. */
PV_API int PV_CALL PV_ProcessImage(int rows, int cols, const unsigned char* p_data, int im_type, int bottom_up);

/* As PV_ProcessImage, with the number of bytes the host's buffer holds: a
 * buffer shorter than rows x cols pixels is refused before it is read. */
PV_API int PV_CALL PV_ProcessImageEx(int rows, int cols, const unsigned char* p_data, size_t data_size, int im_type,
                                     int bottom_up);

/* Head box corners (bottom-left and top-right of the picture as seen). With
 * several heads in the search window, the largest one found is analysed. */
PV_API int PV_CALL PV_GetFaceData(float** p_botleft, float** p_topright);
/* Eye centres; the subject's right eye is on the picture's left. */
PV_API int PV_CALL PV_GetEyes(float** p_reye, float** p_leye);

/* Annotations (fine detail only): count, label, point count, point. */
PV_API int PV_CALL PV_NumOfAnnotations(void);
PV_API const char* PV_CALL PV_AnnotationLabel(unsigned int anno_index);
PV_API int PV_CALL PV_AnnotationNumOfPoints(unsigned int anno_index);
/* 1 success, -1 refused, 0 when storing into *p_point faulted. */
PV_API int PV_CALL PV_AnnotationPoint(unsigned int anno_index, unsigned int point_index, float** p_point);

PV_API const char* PV_CALL PV_GetLastError(void);
PV_API const char* PV_CALL PV_GetVersion(void);

#ifdef __cplusplus
}
#endif

#endif
