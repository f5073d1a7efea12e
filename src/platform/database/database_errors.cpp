#include "platform/database/database_errors.h"

#include <utility>

namespace q7 {

int32_t DatabaseErrorNumber(DatabaseErrorClass errorClass) {
  switch (errorClass) {
    case DatabaseErrorClass::kCommandText: return errnum::kDbCommandText;
    case DatabaseErrorClass::kConversion: return errnum::kDbConversion;
    case DatabaseErrorClass::kOverflow: return errnum::kDbOverflow;
    case DatabaseErrorClass::kIntegrity: return errnum::kDbIntegrity;
    case DatabaseErrorClass::kBusy: return errnum::kDbBusy;
    case DatabaseErrorClass::kLoginFailed: return errnum::kDbLoginFailed;
    case DatabaseErrorClass::kGeneral: break;
  }
  return errnum::kDbGeneral;
}

Error DatabaseError(DatabaseErrorClass errorClass, std::string engineText) {
  return Error(DatabaseErrorNumber(errorClass), std::move(engineText));
}

}  // namespace q7
