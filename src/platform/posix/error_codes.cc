/*
 * Translates errno values into Windows error codes through one stateless switch, in which several
 * errno values may share a code, so the original cannot always be recovered.
 */
#include "platform/posix/error_codes.h"

#include <cerrno>

#include "platform/platform.h"

namespace lumwick::posix {

int WindowsCodeFromErrno(int error) {
  switch (error) {
    // POSIX also gives ENOENT when a directory along the path is missing, so that case too reads
    // as file not found.
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return kErrorAccessDenied;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EBUSY:
    case ETXTBSY:
      return kErrorSharingViolation;
    case EINVAL:
      return kErrorInvalidParameter;
    case EPIPE:
      return kErrorBrokenPipe;
    case ENOSPC:
      return kErrorDiskFull;
    case EEXIST:
      return kErrorAlreadyExists;
    case ENAMETOOLONG:  // M6: a path too long is refused with its own error, never cut
      return kErrorFilenameTooLong;
    case EIO:
      return kErrorIoDevice;
    case ELOOP:
      return kErrorCantResolveFilename;
    default:
      // The errno stays readable in the low bits: 11 becomes 0x2000000B. Zero lands here too and
      // comes out as 0x20000000, not as success.
      return 0x20000000 | error;
  }
}

}  // namespace lumwick::posix
