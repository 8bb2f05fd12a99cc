#pragma once
// Numbered run-time errors. Every failure of the programs is one of these codes; the error screen in force
// (or, when none is, the end of the program) shows the code and the step in which it arose.
#include <exception>
#include <new>
#include <string>

namespace rs {

// Error codes and their messages (the message is what the user sees when an error ends a program).
//   5 Illegal function call   6 Overflow            7 Out of memory         9 Subscript out of range
//  11 Division by zero       24 Device timeout     25 Device fault         27 Out of paper
//  53 File not found         57 Device I/O error   61 Disk full            62 Input past end of file
//  64 Bad file name          68 Device unavailable 70 Permission denied    71 Disk not ready
//  72 Disk-media error       75 Path/File access error                     76 Path not found
namespace err {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int DeviceTimeout = 24;
inline constexpr int DeviceFault = 25;
inline constexpr int OutOfPaper = 27;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int BadFileName = 64;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMediaError = 72;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
}  // namespace err

// The message of a code; "Unprintable error" for a code outside the table.
const char* errorMessage(int code);

class RunError : public std::exception {
 public:
  explicit RunError(int code) : code_(code) {}
  RunError(int code, int step) : code_(code), step_(step) {}
  int code() const { return code_; }
  // The step of the program in which the error arose (withStep); 0 where no step applies.
  int step() const { return step_ < 0 ? 0 : step_; }
  // Gives the error its step unless it has one (from a step nested deeper, or given when raised).
  void markStep(int step) {
    if (step_ < 0) step_ = step;
  }
  const char* what() const noexcept override { return errorMessage(code_); }

 private:
  int code_;
  int step_ = -1;
};

// Runs `body` as one step of the program, numbered for the error screen: a RunError that leaves it carries
// this step unless a step nested in it marked the error first, so an error records the innermost step that
// was running when it was raised. The step lives on the error itself, not in any register of the program.
// Memory that cannot be had (a slope file larger than the memory there is) is error 7 of this step.
template <class Body>
decltype(auto) withStep(int step, Body&& body) {
  try {
    return body();
  } catch (RunError& e) {
    e.markStep(step);
    throw;
  } catch (const std::bad_alloc&) {
    throw RunError(err::OutOfMemory, step);
  }
}

[[noreturn]] void raise(int code);

// Thrown to end the program from anywhere (quit keys, D on the error screen, the menu's Quit), carrying the
// exit status. Caught only by the program's main.
struct ProgramExit {
  int status = 0;
};

}  // namespace rs
