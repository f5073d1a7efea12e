/*
 * Builds the layer's own errors, pairing each number with a fixed ADO text. The functions return
 * the Error and do not throw it, so a caller must write the throw itself, as Connection does.
 */
#include "platform/database/ado_errors.h"

#include <string>

namespace q7 {

Error ObjectClosedError() {
  return Error(errnum::kObjectClosed, "Operation is not allowed when the object is closed.");
}

Error ObjectOpenError() {
  return Error(errnum::kObjectOpen, "Operation is not allowed when the object is open.");
}

Error NoCurrentRowError() {
  return Error(errnum::kBofOrEof,
               "Either BOF or EOF is True, or the current record has been deleted. Requested "
               "operation requires a current record.");
}

// The name follows the fixed text in parentheses, so the wording before it stays the same for
// every field.
Error ItemNotFoundError(std::string_view name) {
  return Error(errnum::kItemNotFound,
               "Item cannot be found in the collection corresponding to the requested name or "
               "ordinal. (" + std::string(name) + ")");
}

Error ProviderNotFoundError() {
  return Error(errnum::kProviderNotFound,
               "Provider cannot be found. It may not be properly installed.");
}

Error BadArgumentsError(std::string_view detail) {
  return Error(errnum::kBadConnectionString,
               "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
               "with one another. (" + std::string(detail) + ")");
}

}  // namespace q7
