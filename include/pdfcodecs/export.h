// Symbol visibility of the shared libraries.
#ifndef PDFCODECS_EXPORT_H
#define PDFCODECS_EXPORT_H

#if defined(__GNUC__)
#define PDFC_API __attribute__((visibility("default")))
#else
#define PDFC_API
#endif

#endif
