/*
 * Maps an errno value to the error number port calls return, by a stateless switch.
 */
#include "serial/SerialErrors.h"

#include <cerrno>

namespace plat {

uint32_t ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EBUSY:
    // Same value as EAGAIN on Linux, so DoRead and DoWrite handle EAGAIN themselves before they
    // call this.
    case EWOULDBLOCK:  // the advisory lock is held elsewhere
      return ERROR_SHARING_VIOLATION;
    case EIO:
    case EPIPE:
      return ERROR_GEN_FAILURE;
    case EINVAL:
    case ENOTTY:
    case EFAULT:
      return ERROR_INVALID_PARAMETER;
    case ETIMEDOUT:
      return ERROR_TIMEOUT;
    case ECANCELED:
    case EINTR:
      return ERROR_OPERATION_ABORTED;
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case ENOMEM:
      return 8;  // not enough memory
    // Unlisted values give 31, never 0, so a failure cannot pass for success.
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace plat
