#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// An open file: the stream and a heap copy of the path for failure lines.
struct FileHandle {
    FILE* fp;
    char* path;
    // A larger stream buffer for writing, an addition of ours (see
    // CFile::Open); null for a file opened only to read.
    char* writeBuffer;
};

// Checked binary file access over the C runtime's buffered streams. Every
// operation either does all it was asked or prints one line
// ("<path> : <message>") on standard output and exits with status 1.
// Multi-byte values are little-endian.
class CFile {
public:
    // Opens `path` with the stream `mode` ("rb", "wb", ...) into a new handle.
    FileHandle* Open(const char* path, const char* mode);
    // Closes the stream and releases the handle, its path and its buffer.
    void Close(FileHandle* handle);
    // Moves to `offset` from `origin` (SEEK_SET, SEEK_CUR, SEEK_END).
    void Seek(FileHandle* handle, int32_t offset, int origin);
    // The current position; fails when it does not fit 32 bits signed.
    int32_t Tell(FileHandle* handle);
    // Bytes from the current position to the end of a regular file that
    // reports a size above 0 (0 past its end); -1 for any other input (a
    // pipe, a device, a file under /proc), which holds what it delivers.
    int64_t Remaining(FileHandle* handle);
    // Reads exactly `length` bytes; a short read fails.
    void Read(FileHandle* handle, void* buffer, size_t length);
    // Reads up to `length` bytes and returns how many came: fewer only at
    // the end of the input. A read error fails as Read's does.
    size_t ReadSome(FileHandle* handle, void* buffer, size_t length);
    // Writes exactly `length` bytes; a short write fails.
    void Write(FileHandle* handle, const void* data, size_t length);

    // Typed values, least significant byte first (IEEE 754 for float/double).
    uint8_t ReadU8(FileHandle* handle);
    int8_t ReadS8(FileHandle* handle);
    uint16_t ReadU16(FileHandle* handle);
    int16_t ReadS16(FileHandle* handle);
    uint32_t ReadU32(FileHandle* handle);
    int32_t ReadS32(FileHandle* handle);
    uint64_t ReadU64(FileHandle* handle);
    int64_t ReadS64(FileHandle* handle);
    float ReadFloat(FileHandle* handle);
    double ReadDouble(FileHandle* handle);

    void WriteU8(FileHandle* handle, uint8_t value);
    void WriteS8(FileHandle* handle, int8_t value);
    void WriteU16(FileHandle* handle, uint16_t value);
    void WriteS16(FileHandle* handle, int16_t value);
    void WriteU32(FileHandle* handle, uint32_t value);
    void WriteS32(FileHandle* handle, int32_t value);
    void WriteU64(FileHandle* handle, uint64_t value);
    void WriteS64(FileHandle* handle, int64_t value);
    void WriteFloat(FileHandle* handle, float value);
    void WriteDouble(FileHandle* handle, double value);

    // Prints "<path> : <message>" and exits with status 1.
    [[noreturn]] void Fail(const char* message, const char* path);
    // Prints "<handle's path> : <message>", closes the handle, exits with 1.
    [[noreturn]] void Fail(const char* message, FileHandle* handle);

private:
    // The stream calls without the stream's lock, where the C runtime has
    // them (defined below).
    static int GetByte(FILE* fp);
    static int PutByte(uint8_t value, FILE* fp);
    static size_t ReadBlock(void* buffer, size_t length, FILE* fp);
    static size_t WriteBlock(const void* data, size_t length, FILE* fp);
};

extern CFile g_file;

// The program is single-threaded, so the stream's lock is pure cost on the
// one-byte paths the TGA code lives on. The calls sit here so that WriteU8
// inlines into its callers: the TGA writer sends every byte through it, and
// with the stream's own buffer the usual case is then a compare and a store.
#if defined(_WIN32)
inline int CFile::GetByte(FILE* fp) { return _getc_nolock(fp); }
inline int CFile::PutByte(uint8_t value, FILE* fp) { return _putc_nolock(value, fp); }
// MinGW's default C runtime (the old msvcrt.dll) has no unlocked block calls.
#if defined(_MSC_VER) || defined(_UCRT) || __MSVCRT_VERSION__ >= 0x800
inline size_t CFile::ReadBlock(void* buffer, size_t length, FILE* fp) { return _fread_nolock(buffer, 1, length, fp); }
inline size_t CFile::WriteBlock(const void* data, size_t length, FILE* fp) {
    return _fwrite_nolock(data, 1, length, fp);
}
#else
inline size_t CFile::ReadBlock(void* buffer, size_t length, FILE* fp) { return fread(buffer, 1, length, fp); }
inline size_t CFile::WriteBlock(const void* data, size_t length, FILE* fp) { return fwrite(data, 1, length, fp); }
#endif
#elif defined(__GLIBC__)
inline int CFile::GetByte(FILE* fp) { return getc_unlocked(fp); }
inline int CFile::PutByte(uint8_t value, FILE* fp) { return putc_unlocked(value, fp); }
inline size_t CFile::ReadBlock(void* buffer, size_t length, FILE* fp) { return fread_unlocked(buffer, 1, length, fp); }
inline size_t CFile::WriteBlock(const void* data, size_t length, FILE* fp) {
    return fwrite_unlocked(data, 1, length, fp);
}
#else
inline int CFile::GetByte(FILE* fp) { return getc(fp); }
inline int CFile::PutByte(uint8_t value, FILE* fp) { return putc(value, fp); }
inline size_t CFile::ReadBlock(void* buffer, size_t length, FILE* fp) { return fread(buffer, 1, length, fp); }
inline size_t CFile::WriteBlock(const void* data, size_t length, FILE* fp) { return fwrite(data, 1, length, fp); }
#endif

inline void CFile::WriteU8(FileHandle* handle, uint8_t value) {
    if (PutByte(value, handle->fp) == EOF) Fail("Error while writing file", handle);
}
