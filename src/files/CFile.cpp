#include "files/CFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include "files/FailLine.h"

CFile g_file;

// Positions past 2 GiB, for Remaining.
#if defined(_WIN32)
#define STREAM_SEEK64 _fseeki64
#define STREAM_TELL64 _ftelli64
#else
#define STREAM_SEEK64 fseeko
#define STREAM_TELL64 ftello
#endif

// Writers hand over one byte per call. The default stream buffer is one
// file-system block, and a large save on a disk-backed folder then spends as
// much time in the file system's per-write cost as in its own work; 64 KiB
// takes most of that away (more gained nothing measurable). The buffer is an
// addition of ours: a handle otherwise holds only the stream and the path.
constexpr size_t kWriteBufferSize = 64 * 1024;

FileHandle* CFile::Open(const char* path, const char* mode) {
    FILE* fp = fopen(path, mode);
    if (!fp) Fail("Error while opening file", path);
    const bool writing = strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+');
    FileHandle* handle = new (std::nothrow) FileHandle;
    char* copy = static_cast<char*>(malloc(strlen(path) + 1));
    char* buffer = writing ? static_cast<char*>(malloc(kWriteBufferSize)) : nullptr;
    if (!handle || !copy || (writing && !buffer)) {
        fclose(fp);
        Fail("Error while opening file", path);
    }
    if (writing) setvbuf(fp, buffer, _IOFBF, kWriteBufferSize);
    strcpy(copy, path);
    handle->fp = fp;
    handle->path = copy;
    handle->writeBuffer = buffer;
    return handle;
}

void CFile::Close(FileHandle* handle) {
    // fclose flushes through the buffer, so it goes only after.
    if (fclose(handle->fp) == EOF) Fail("Error while closing file", handle->path);
    free(handle->writeBuffer);
    free(handle->path);
    delete handle;
}

void CFile::Seek(FileHandle* handle, int32_t offset, int origin) {
    if (fseek(handle->fp, offset, origin) != 0) Fail("Error while seeking file", handle);
}

int32_t CFile::Tell(FileHandle* handle) {
    long position = ftell(handle->fp);
    if (position == -1 || position > INT32_MAX) Fail("Error while telling file", handle);
    return int32_t(position);
}

int64_t CFile::Remaining(FileHandle* handle) {
    // Only a regular file's size means what it holds: /proc and devices
    // report 0 or nothing, and pipes have none.
#if defined(_WIN32)
    struct _stat64 status;
    if (_fstat64(_fileno(handle->fp), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
    struct stat status;
    if (fstat(fileno(handle->fp), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
#endif
    if (status.st_size <= 0) return -1;
    const int64_t here = STREAM_TELL64(handle->fp);
    if (here < 0) return -1;
    // A seek may leave the position past the end: nothing is left there.
    return here > int64_t(status.st_size) ? 0 : int64_t(status.st_size) - here;
}

void CFile::Read(FileHandle* handle, void* buffer, size_t length) {
    if (ReadBlock(buffer, length, handle->fp) != length) Fail("Error while reading file", handle);
}

size_t CFile::ReadSome(FileHandle* handle, void* buffer, size_t length) {
    const size_t got = ReadBlock(buffer, length, handle->fp);
    if (got != length && ferror(handle->fp)) Fail("Error while reading file", handle);
    return got;
}

void CFile::Write(FileHandle* handle, const void* data, size_t length) {
    if (WriteBlock(data, length, handle->fp) != length) Fail("Error while writing file", handle);
}

namespace {

// Little-endian bytes to and from unsigned integers, whatever the host order.
template <typename T>
T ReadLittle(CFile& file, FileHandle* handle) {
    uint8_t bytes[sizeof(T)];
    file.Read(handle, bytes, sizeof(T));
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= T(bytes[i]) << (8 * i);
    return value;
}

template <typename T>
void WriteLittle(CFile& file, FileHandle* handle, T value) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = uint8_t(value >> (8 * i));
    file.Write(handle, bytes, sizeof(T));
}

}  // namespace

uint8_t CFile::ReadU8(FileHandle* handle) {
    int c = GetByte(handle->fp);
    if (c == EOF) Fail("Error while reading file", handle);
    return uint8_t(c);
}

int8_t CFile::ReadS8(FileHandle* handle) { return int8_t(ReadU8(handle)); }
uint16_t CFile::ReadU16(FileHandle* handle) { return ReadLittle<uint16_t>(*this, handle); }
int16_t CFile::ReadS16(FileHandle* handle) { return int16_t(ReadU16(handle)); }
uint32_t CFile::ReadU32(FileHandle* handle) { return ReadLittle<uint32_t>(*this, handle); }
int32_t CFile::ReadS32(FileHandle* handle) { return int32_t(ReadU32(handle)); }
uint64_t CFile::ReadU64(FileHandle* handle) { return ReadLittle<uint64_t>(*this, handle); }
int64_t CFile::ReadS64(FileHandle* handle) { return int64_t(ReadU64(handle)); }

float CFile::ReadFloat(FileHandle* handle) {
    uint32_t bits = ReadU32(handle);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

double CFile::ReadDouble(FileHandle* handle) {
    uint64_t bits = ReadU64(handle);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

void CFile::WriteS8(FileHandle* handle, int8_t value) { WriteU8(handle, uint8_t(value)); }
void CFile::WriteU16(FileHandle* handle, uint16_t value) { WriteLittle(*this, handle, value); }
void CFile::WriteS16(FileHandle* handle, int16_t value) { WriteU16(handle, uint16_t(value)); }
void CFile::WriteU32(FileHandle* handle, uint32_t value) { WriteLittle(*this, handle, value); }
void CFile::WriteS32(FileHandle* handle, int32_t value) { WriteU32(handle, uint32_t(value)); }
void CFile::WriteU64(FileHandle* handle, uint64_t value) { WriteLittle(*this, handle, value); }
void CFile::WriteS64(FileHandle* handle, int64_t value) { WriteU64(handle, uint64_t(value)); }

void CFile::WriteFloat(FileHandle* handle, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    WriteU32(handle, bits);
}

void CFile::WriteDouble(FileHandle* handle, double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    WriteU64(handle, bits);
}

void CFile::Fail(const char* message, const char* path) {
    PrintFailLine(path, message);
    exit(1);
}

void CFile::Fail(const char* message, FileHandle* handle) {
    PrintFailLine(handle->path, message);
    Close(handle);
    exit(1);
}
