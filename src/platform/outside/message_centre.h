#pragma once
// What the system needs of the suite's message centre.
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/variant.h"

namespace q7 {

// The class identity under which the registry holds the message centre; the
// system creates it by this identity, never by a name given from outside.
inline constexpr std::string_view kMessageCentreClassId = "{Q7-MessageCentre-MessageCentre}";

class MessageCentre : public virtual Object {
 public:
  // Hands over the logged-in login component; sending needs one.
  virtual void SetLogin(const std::shared_ptr<Object>& login) = 0;
  // Posts one message through `connection` (a Connection object). Arguments in
  // the suite's order: message type, sender, receiver, title, content,
  // authority id, extra, parameter text. True when the message is stored.
  virtual bool SendMessage(Variant& connection, std::string& msgType, std::string& sender,
                           std::string& receiver, std::string& title, std::string& content,
                           std::string& authId, std::string& extra, std::string& param) = 0;
};

}  // namespace q7
