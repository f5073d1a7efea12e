#include "suite/message_centre.h"

#include <array>
#include <cstdio>

#include "platform/clock.h"
#include "platform/conversions.h"
#include "platform/database/connection.h"
#include "platform/error.h"
#include "platform/outside/login_component.h"

namespace q7 {
namespace {

// One fixed text, so that the driver prepares it once however many messages
// a run posts.
constexpr char kInsertMessageSql[] =
    "INSERT INTO ZKSystem..UA_Message (nMsgType, cSender, cReceiver, cTitle, cContent, cAuthId, "
    "cExtra, cParam, dSendTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::string IsoLocalTime(std::chrono::system_clock::time_point t) {
  const LocalDateTime d = ToLocalDateTime(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

std::shared_ptr<Object> ObjectArgument(const Variant& v) {
  if (v.kind() != VariantKind::Object) throw Error::TypeMismatch();
  return v.AsObject();
}

}  // namespace

SuiteMessageCentre::SuiteMessageCentre(const Env& env) : env_(env), methods_(BuildMethods()) {}

void SuiteMessageCentre::SetLogin(const std::shared_ptr<Object>& login) { login_ = login; }

bool SuiteMessageCentre::HasLoggedInLogin() const {
  const auto login = std::dynamic_pointer_cast<LoginComponent>(login_);
  return login && login->IsLoggedIn();
}

bool SuiteMessageCentre::SendMessage(Variant& connection, std::string& msgType,
                                     std::string& sender, std::string& receiver,
                                     std::string& title, std::string& content,
                                     std::string& authId, std::string& extra,
                                     std::string& param) {
  if (!HasLoggedInLogin()) return false;
  const auto cn = As<Connection>(connection);
  const std::array<Variant, 9> row{Variant(ToLong(Variant(msgType))),
                                   Variant(sender),
                                   Variant(receiver),
                                   Variant(title),
                                   Variant(content),
                                   Variant(authId),
                                   Variant(extra),
                                   Variant(param),
                                   Variant(IsoLocalTime(env_.clock().Now()))};
  cn->Execute(kInsertMessageSql, -1, row);
  return true;
}

Variant SuiteMessageCentre::Invoke(std::string_view name, std::span<Variant> args) {
  return methods_.Invoke(name, args);
}

MethodTable SuiteMessageCentre::BuildMethods() {
  MethodTable table;
  table.Add("SetLogin", 1, [this](std::span<Variant> a) {
    SetLogin(ObjectArgument(a[0]));
    return Variant();
  });
  table.Add("SendMessage", 9, [this](std::span<Variant> a) {
    std::array<std::string, 8> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = ToText(a[i + 1]);
    return Variant(SendMessage(a[0], t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]));
  });
  return table;
}

void RegisterSuiteMessageCentre(ClassRegistry& registry) {
  registry.Register(kMessageCentreClassId,
                    [](Env& env) { return std::make_shared<SuiteMessageCentre>(env); });
}

}  // namespace q7
