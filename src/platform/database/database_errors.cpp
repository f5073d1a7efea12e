/*
 * Builds the Error a driver throws from a failure class, its number picked by a switch and its
 * text repaired to valid UTF-8.
 */
#include "platform/database/database_errors.h"

#include <utility>

#include "platform/text_codec.h"

namespace q7 {

int32_t DatabaseErrorNumber(DatabaseErrorClass errorClass) {
  switch (errorClass) {
    case DatabaseErrorClass::kCommandText: return errnum::kDbCommandText;
    case DatabaseErrorClass::kConversion: return errnum::kDbConversion;
    case DatabaseErrorClass::kOverflow: return errnum::kDbOverflow;
    case DatabaseErrorClass::kIntegrity: return errnum::kDbIntegrity;
    case DatabaseErrorClass::kBusy: return errnum::kDbBusy;
    case DatabaseErrorClass::kLoginFailed: return errnum::kDbLoginFailed;
    // Breaks out rather than returning, so a value outside the enumerators also ends at kDbGeneral
    // and the function always returns a number.
    case DatabaseErrorClass::kGeneral: break;
  }
  return errnum::kDbGeneral;
}

Error DatabaseError(DatabaseErrorClass errorClass, std::string engineText) {
  // An engine quotes what it read, a damaged schema's bytes too.
  return Error(DatabaseErrorNumber(errorClass), ValidUtf8(engineText));
}

}  // namespace q7
