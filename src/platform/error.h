#pragma once
// The one error type of the system: a signed 32-bit number and a description.
// Every failing operation throws an Error; the few traps of the component
// catch it and turn it into a result.
#include <cstdint>
#include <exception>
#include <string>

namespace q7 {

class Error : public std::exception {
 public:
  Error(int32_t number, std::string description);

  int32_t number() const noexcept { return number_; }
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  // The system's own conversion and object errors, with their usual texts.
  static Error Overflow();             // 6
  static Error TypeMismatch();         // 13
  static Error ObjectNotSet();         // 91
  static Error InvalidUseOfNull();     // 94
  static Error UserInterrupt();        // 18

 private:
  int32_t number_;
  std::string description_;
};

// The system's own error numbers, named once here and nowhere else.
namespace errnum {
// An argument the callee cannot use: an invalid XML name, an unknown code
// page, a refused recipient filter, a bad settings file, a name no database
// can have.
inline constexpr int32_t kInvalidArgument = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kUserInterrupt = 18;         // the run was told to stop (SIGTERM, SIGINT)
inline constexpr int32_t kInternalError = 51;        // a failure of a library's own
inline constexpr int32_t kFileNotFound = 53;          // a library or request file that is not there
inline constexpr int32_t kDeviceIo = 57;              // a write, sync or rename that failed
inline constexpr int32_t kDiskFull = 61;              // a write that found no room (ENOSPC, EDQUOT)
inline constexpr int32_t kFileExists = 58;            // a file that init would overwrite
inline constexpr int32_t kRunLocked = 70;             // another run holds the account and year
inline constexpr int32_t kObjectNotSet = 91;
inline constexpr int32_t kInvalidUseOfNull = 94;
inline constexpr int32_t kCannotCreateObject = 429;   // no class under that name
inline constexpr int32_t kNoSuchMethod = 438;         // object does not support the method
inline constexpr int32_t kWrongArgumentCount = 450;
inline constexpr int32_t kEntryPointNotFound = 453;   // a library function that is not there
inline constexpr int32_t kBofOrEof = 3021;            // no current record
inline constexpr int32_t kItemNotFound = 3265;        // no field of that name
inline constexpr int32_t kObjectClosed = 3704;        // operation on a closed object
inline constexpr int32_t kObjectOpen = 3705;          // operation on an open object
inline constexpr int32_t kProviderNotFound = 3706;
inline constexpr int32_t kBadConnectionString = 3001; // arguments of the wrong type or in conflict
// A C++ failure that is none of the system's own errors, where it must not
// cross the C interface of libq7faalert.so (E_FAIL).
inline constexpr int32_t kUnexpectedFailure = -2147467259;
// A call through the C interface on another thread than the object's
// (RPC_E_WRONG_THREAD): the per-thread resource state belongs to the creator.
inline constexpr int32_t kWrongThread = -2147417842;
// Path/File access error: a catalog, log file or database file that cannot be
// read or created.
inline constexpr int32_t kFileAccess = 75;
inline constexpr int32_t kPathNotFound = 76;    // no catalogs folder
// A catalog that is not a flat JSON object of strings, or two files for one
// locale: an automation component's own error (vbObjectError + 513).
inline constexpr int32_t kInvalidCatalog = -2147221504 + 513;
}  // namespace errnum

}  // namespace q7
