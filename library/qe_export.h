/* Export and linkage macros of the client library's C API. */
#ifndef QE_EXPORT_H
#define QE_EXPORT_H

#ifdef __cplusplus
#define QE_BEGIN_DECLS extern "C" {
#define QE_END_DECLS }
#else
#define QE_BEGIN_DECLS
#define QE_END_DECLS
#endif

/* Everything not marked QE_API stays inside the library. */
#define QE_API __attribute__((visibility("default")))

#endif
