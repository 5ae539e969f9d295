#pragma once
// Writing a file whole or not at all: the bytes go to a temporary file beside the target
// (PATH.XXXXXX, with the permissions fopen would leave: those of the file it replaces, else
// 0666 less the umask), which takes the target's name only once it is written and closed,
// and is removed when anything fails. A full disk or
// a failed write leaves whatever the target held. Errors are logged at level 4:
// "Error opening file PATH: reason" when no file could be made, "Error writing PATH: reason"
// after that.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The bytes of a file to be written, from malloc; freed with the record.
struct FileBytes {
    uint8_t* data = nullptr;
    size_t size = 0;
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { std::free(data); }
};

// Logs "Error writing PATH: " and the system's reason for error.
void report_write_error(const char* path, int error);

// Writes size bytes as the file path, replacing a file of that name (through a symbolic
// link, the file it names) unless that file may not be written. An existing target that is
// no regular file (a device, a FIFO) cannot be replaced and is written in place. 1 when
// written, else 0.
int replace_file(const char* path, const uint8_t* bytes, size_t size);

// As replace_file, but never replaces a file: the bytes take name when no file has it, else
// the first free of numbered_name(name, 2), numbered_name(name, 3), ... On success name
// (kPathSize characters) holds the name written.
int create_numbered_file(char* name, const uint8_t* bytes, size_t size);

// name with "-n" before its extension (from the last '.' of its last path part; none: at
// the end): ("out/a.orx_6s.bmp", 2) gives "out/a.orx_6s-2.bmp"; n 1 gives name itself.
// out holds kPathSize characters; a name too long for "-n" gives way before the extension.
void numbered_name(const char* name, int n, char* out);
