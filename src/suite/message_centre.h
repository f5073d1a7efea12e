#pragma once
// The suite's message centre (class identity kMessageCentreClassId): posts a
// message as one row of the system database's UA_Message, through the
// connection that the caller hands over, stamped with the Env clock's local
// time. Only a caller with a logged-in login component may post.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/class_registry.h"
#include "platform/env.h"
#include "platform/method_table.h"
#include "platform/outside/login_component.h"
#include "platform/outside/message_centre.h"
#include "suite/send_time.h"

namespace q7 {

class SuiteMessageCentre final : public MessageCentre {
 public:
  // `env` supplies the clock and outlives the instance.
  explicit SuiteMessageCentre(const Env& env);
  SuiteMessageCentre(const SuiteMessageCentre&) = delete;
  SuiteMessageCentre& operator=(const SuiteMessageCentre&) = delete;

  // Keeps `login` (any object, or none) for the sends that follow.
  void SetLogin(const std::shared_ptr<Object>& login) override;
  // False, storing nothing, unless the kept login is a LoginComponent that is
  // logged in now. Otherwise inserts the row into ZKSystem..UA_Message through
  // `connection` and returns true. Throws 91/13 when `connection` holds no
  // Connection, 13 when `msgType` is not a number, and the database's error
  // when the row is not stored (a closed connection: 3704).
  bool SendMessage(Variant& connection, std::string& msgType, std::string& sender,
                   std::string& receiver, std::string& title, std::string& content,
                   std::string& authId, std::string& extra, std::string& param) override;

  // SetLogin (1 object), SendMessage (connection and 8 texts).
  std::vector<std::string_view> Methods() const override { return methods_.Names(); }
  Variant Invoke(std::string_view name, std::span<Variant> args) override;

 private:
  bool HasLoggedInLogin() const { return login_component_ && login_component_->IsLoggedIn(); }
  // The number of `msgType`; throws 13 (or 6) as ToLong does.
  int32_t MessageTypeNumber(const std::string& msgType);
  MethodTable BuildMethods();

  const Env& env_;
  std::shared_ptr<Object> login_;
  LoginComponent* login_component_ = nullptr;  // login_ when it is a login component
  std::string msg_type_text_;                   // the last message type parsed, and its number
  int32_t msg_type_number_ = 0;
  bool msg_type_parsed_ = false;
  SendTimeText send_time_;
  const std::string insert_sql_;
  // The parameters of the insert, kept so that their texts' buffers are reused.
  std::array<Variant, 9> row_;
  MethodTable methods_;
};

// Puts SuiteMessageCentre under kMessageCentreClassId.
void RegisterSuiteMessageCentre(ClassRegistry& registry);

}  // namespace q7
