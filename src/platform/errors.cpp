/*
 * Gives error numbers their message texts and throws them as RunError. Code that fails passes only
 * the number to raise; the text is looked up from it separately.
 */
#include "platform/errors.h"

namespace rs {

const char* errorMessage(int code) {
  switch (code) {
    case err::IllegalFunctionCall: return "Illegal function call";
    case err::Overflow: return "Overflow";
    case err::OutOfMemory: return "Out of memory";
    case err::SubscriptOutOfRange: return "Subscript out of range";
    case err::DivisionByZero: return "Division by zero";
    case err::DeviceTimeout: return "Device timeout";
    case err::DeviceFault: return "Device fault";
    case err::OutOfPaper: return "Out of paper";
    case err::FileNotFound: return "File not found";
    case err::DeviceIoError: return "Device I/O error";
    case err::DiskFull: return "Disk full";
    case err::InputPastEnd: return "Input past end of file";
    case err::BadFileName: return "Bad file name";
    case err::DeviceUnavailable: return "Device unavailable";
    case err::PermissionDenied: return "Permission denied";
    case err::DiskNotReady: return "Disk not ready";
    case err::DiskMediaError: return "Disk-media error";
    case err::PathFileAccess: return "Path/File access error";
    case err::PathNotFound: return "Path not found";
    // Codes without a text of their own share this one, so the result is never null.
    default: return "Unprintable error";
  }
}

// Control does not return to the caller, which is why the item reader needs no return after
// raising.
void raise(int code) { throw RunError(code); }

}  // namespace rs
