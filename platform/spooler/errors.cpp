// errors.cpp — system errors as platform error codes.
#include "spooler/errors.h"

#include <cerrno>

#include "winerror.h"

namespace platform::spooler {

// Maps the errno values that files and ports give to the platform codes callers test for.
DWORD ErrorFromErrno(int error, DWORD fallback) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENAMETOOLONG:
        case ELOOP:
            return ERROR_INVALID_NAME;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // beyond the file size this process may write
            return ERROR_DISK_FULL;
        case EPIPE:
            return ERROR_WRITE_FAULT;
        default:
            return fallback;
    }
}

}  // namespace platform::spooler
