// The module source: five stream operations installed together, the in-memory stream over the module
// bytes, and the reader handle that the loader reads through.
#include "music/player.h"
#include "music/song_data.h"

#include <cstdlib>
#include <cstring>

// The five operations that every Reader* call goes through; SetModuleSource leaves either all five
// set or all five null.
ModuleSource moduleSource;

// Bytes given to SetMemoryFileBytes; while non-null they take precedence over the embedded song in
// each later MemoryFileOpen.
static const unsigned char* memoryBytes;
static int32_t memoryLength;

void SetModuleSource(ModuleOpenFn open, ModuleCloseFn close, ModuleReadFn read, ModuleSeekFn seek,
                     ModuleTellFn tell) {
    // Any missing operation clears the whole set, so ModuleSourceInstalled never sees a partial
    // one and ReaderOpen refuses to open.
    if (!open || !close || !read || !seek || !tell) {
        moduleSource = ModuleSource{};
        return;
    }
    moduleSource = ModuleSource{open, close, read, seek, tell};
}

int ModuleSourceInstalled() {
    return moduleSource.open && moduleSource.close && moduleSource.read && moduleSource.seek &&
           moduleSource.tell;
}

void SetMemoryFileBytes(const unsigned char* data, int32_t length) {
    memoryBytes = data;
    // A null pointer also zeroes the length, so later opens fall back to the embedded song.
    memoryLength = data ? length : 0;
}

void* MemoryFileOpen(const char*) {
    // calloc leaves the position at 0, so each handle starts at the first byte; the handle refers
    // to the bytes and does not copy them, and MemoryFileClose frees only the handle.
    MemoryFile* file = (MemoryFile*)calloc(1, sizeof(MemoryFile));
    if (!file) return nullptr;
    if (memoryBytes) {
        file->length = memoryLength;
        file->data = memoryBytes;
    } else {
        file->length = (int32_t)embeddedSongSize;
        file->data = embeddedSong;
    }
    return file;
}

void MemoryFileClose(void* handle) {
    free(handle);
}

int32_t MemoryFileRead(void* destination, int32_t count, void* handle) {
    MemoryFile* file = (MemoryFile*)handle;
    // A negative count or a position outside the bytes (a seek before the start) delivers nothing.
    if (count <= 0 || file->position < 0 || file->position >= file->length) return 0;
    // Clamps to the bytes left, computed in 64 bits so position + count cannot wrap: with length
    // 100 and position 90, a count of 20 becomes 10.
    if (file->position + (int64_t)count >= file->length) count = file->length - file->position;
    memcpy(destination, file->data + file->position, (size_t)count);
    file->position += count;
    return count;
}

int32_t MemoryFileSeek(void* handle, int32_t offset, uint8_t mode) {
    MemoryFile* file = (MemoryFile*)handle;
    // An unknown mode leaves the position where it was.
    int64_t position = file->position;
    if (mode == SeekFromStart)
        position = offset;
    else if (mode == SeekFromHere)
        position += offset;
    else if (mode == SeekFromEnd)
        position = (int64_t)file->length + offset;
    // Only the end is clamped: with length 100, SeekFromEnd +5 gives 100 and SeekFromEnd -10 gives
    // 90, while a position before the start stays negative, so tell reports it and read delivers
    // nothing.
    if (position > file->length) position = file->length;
    if (position < INT32_MIN) position = INT32_MIN;
    file->position = (int32_t)position;
    return file->position;
}

int32_t MemoryFileTell(void* handle) {
    return ((MemoryFile*)handle)->position;
}

void UseMemoryFileSource() {
    SetModuleSource(MemoryFileOpen, MemoryFileClose, MemoryFileRead, MemoryFileSeek, MemoryFileTell);
}

ModuleReader* ReaderOpen(const char* name) {
    if (!ModuleSourceInstalled()) return nullptr;
    ModuleReader* reader = (ModuleReader*)calloc(1, sizeof(ModuleReader));
    if (!reader) return nullptr;
    // The name goes to the installed open; MemoryFileOpen ignores it.
    reader->handle = moduleSource.open(name);
    if (!reader->handle) {
        // The reader is freed when open fails, so a failed open leaves nothing allocated.
        free(reader);
        return nullptr;
    }
    return reader;
}

void ReaderClose(ModuleReader* reader) {
    // Each Reader* call accepts a null reader; read and tell then return 0.
    if (!reader) return;
    moduleSource.close(reader->handle);
    free(reader);
}

int32_t ReaderRead(void* destination, int32_t count, ModuleReader* reader) {
    if (!reader) return 0;
    return moduleSource.read(destination, count, reader->handle);
}

void ReaderSeek(ModuleReader* reader, int32_t offset, uint8_t mode) {
    if (!reader) return;
    moduleSource.seek(reader->handle, offset, mode);
}

int32_t ReaderTell(ModuleReader* reader) {
    if (!reader) return 0;
    return moduleSource.tell(reader->handle);
}
