#pragma once
// A test VFS over the real one, for the preference store's failure paths.
#include <sqlite3.h>

// A file system that misbehaves on demand, installed as the default VFS while a test needs it: reads and
// writes return I/O errors while `failing` is set, writes find no space while `diskFull` is set, and opening
// a file for writing is refused while `noWriteOpen` is set. It counts the store's shared-memory mappings.
namespace faulty_vfs {

inline bool failing = false;
inline bool diskFull = false;
inline bool noWriteOpen = false;
inline int shmMaps = 0;
inline int syncs = 0;  // each commit of the store syncs its log once
inline sqlite3_vfs* real = nullptr;
inline sqlite3_vfs vfs;

struct File {
    sqlite3_file base;
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
inline File* F(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}
inline sqlite3_file* In(sqlite3_file* f) {
    return F(f)->inner();
}

inline int Close(sqlite3_file* f) {
    return In(f)->pMethods->xClose(In(f));
}
inline int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return failing ? SQLITE_IOERR_READ : In(f)->pMethods->xRead(In(f), p, n, o);
}
inline int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (diskFull) return SQLITE_FULL;
    return failing ? SQLITE_IOERR_WRITE : In(f)->pMethods->xWrite(In(f), p, n, o);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 s) {
    return failing ? SQLITE_IOERR_TRUNCATE : In(f)->pMethods->xTruncate(In(f), s);
}
inline int Sync(sqlite3_file* f, int flags) {
    ++syncs;
    return failing ? SQLITE_IOERR_FSYNC : In(f)->pMethods->xSync(In(f), flags);
}
inline int FileSize(sqlite3_file* f, sqlite3_int64* s) {
    return failing ? SQLITE_IOERR_FSTAT : In(f)->pMethods->xFileSize(In(f), s);
}
inline int Lock(sqlite3_file* f, int l) {
    return failing ? SQLITE_IOERR_LOCK : In(f)->pMethods->xLock(In(f), l);
}
inline int Unlock(sqlite3_file* f, int l) {
    return In(f)->pMethods->xUnlock(In(f), l);
}
inline int CheckLock(sqlite3_file* f, int* r) {
    return In(f)->pMethods->xCheckReservedLock(In(f), r);
}
inline int Control(sqlite3_file* f, int op, void* a) {
    return In(f)->pMethods->xFileControl(In(f), op, a);
}
inline int SectorSize(sqlite3_file* f) {
    return In(f)->pMethods->xSectorSize(In(f));
}
inline int Device(sqlite3_file* f) {
    return In(f)->pMethods->xDeviceCharacteristics(In(f));
}
inline int ShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
    ++shmMaps;
    return failing ? SQLITE_IOERR_SHMMAP : In(f)->pMethods->xShmMap(In(f), pg, sz, extend, p);
}
inline int ShmLock(sqlite3_file* f, int off, int n, int flags) {
    if (failing && (flags & SQLITE_SHM_LOCK)) return SQLITE_IOERR_SHMLOCK;
    return In(f)->pMethods->xShmLock(In(f), off, n, flags);
}
inline void ShmBarrier(sqlite3_file* f) {
    In(f)->pMethods->xShmBarrier(In(f));
}
inline int ShmUnmap(sqlite3_file* f, int del) {
    return In(f)->pMethods->xShmUnmap(In(f), del);
}

inline const sqlite3_io_methods methods = {
    2,       Close,      Read,   Write,  Truncate, Sync,       FileSize, Lock,    Unlock, CheckLock,
    Control, SectorSize, Device, ShmMap, ShmLock,  ShmBarrier, ShmUnmap, nullptr, nullptr};

inline int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    f->pMethods = nullptr;
    if (noWriteOpen && (flags & SQLITE_OPEN_READWRITE)) return SQLITE_CANTOPEN;
    int rc = real->xOpen(real, name, In(f), flags, out);
    if (rc == SQLITE_OK) f->pMethods = &methods;
    return rc;
}

inline void Install() {
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "prefs-test-faulty";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = Open;
    vfs.pAppData = nullptr;
    sqlite3_vfs_register(&vfs, 1);
}
inline void Remove() {
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(real, 1);
    failing = diskFull = noWriteOpen = false;
}

}  // namespace faulty_vfs
