// Export attribute for names of libnxrcore's interfaces. The library's
// version script decides what is finally visible; this keeps the compiler
// from assuming a name is private to the library.
#ifndef NXR_COMMON_EXPORT_H
#define NXR_COMMON_EXPORT_H
#define NXR_EXPORT __attribute__((visibility("default")))
#endif
