/*
 * Posts messages as rows through a connection the caller supplies, once a logged-in login
 * component has been set. SetLogin has to precede SendMessage, which asks that component again on
 * every send and then fills one reused parameter row for a fixed insert. The last parsed message
 * type is cached between sends. Since row and cache are members changed without a lock, one
 * instance must not send from two threads at once.
 */
#include "suite/message_centre.h"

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

// Copies `text` into `slot`, into the buffer it already holds when it holds
// a text.
void SetText(Variant& slot, const std::string& text) {
  if (slot.kind() == VariantKind::String) {
    // Assigning into the existing string keeps its capacity, which saves an allocation when the
    // new text fits.
    slot.AsString().assign(text);
  } else {
    slot = Variant(text);
  }
}

std::shared_ptr<Object> ObjectArgument(const Variant& v) {
  if (v.kind() != VariantKind::Object) throw Error::TypeMismatch();
  return v.AsObject();
}

}  // namespace

SuiteMessageCentre::SuiteMessageCentre(const Env& env)
    : env_(env), insert_sql_(kInsertMessageSql), methods_(BuildMethods()) {}

void SuiteMessageCentre::SetLogin(const std::shared_ptr<Object>& login) {
  login_ = login;
  // A borrowed pointer that login_ keeps alive, so the two have to change together. For no object
  // or another kind of object the cast gives null, and sends then return false.
  login_component_ = dynamic_cast<LoginComponent*>(login_.get());
}

int32_t SuiteMessageCentre::MessageTypeNumber(const std::string& msgType) {
  // The flag is needed because the cached text starts out empty: without it, an empty first
  // msgType would match and yield 0 without ever reaching ToLong.
  if (!msg_type_parsed_ || msgType != msg_type_text_) {
    // Converted before the cache is touched, so a text that makes ToLong throw leaves the previous
    // pair intact.
    msg_type_number_ = ToLong(Variant(msgType));
    msg_type_text_ = msgType;
    msg_type_parsed_ = true;
  }
  return msg_type_number_;
}

bool SuiteMessageCentre::SendMessage(Variant& connection, std::string& msgType,
                                     std::string& sender, std::string& receiver,
                                     std::string& title, std::string& content,
                                     std::string& authId, std::string& extra,
                                     std::string& param) {
  // Comes before the connection is examined, so without a login even an unusable connection gives
  // false and no error.
  if (!HasLoggedInLogin()) return false;
  const auto cn = As<Connection>(connection);
  // Slots 0 to 8 follow the column order of kInsertMessageSql; a change to one needs the same
  // change in the other.
  row_[0] = Variant(MessageTypeNumber(msgType));
  SetText(row_[1], sender);
  SetText(row_[2], receiver);
  SetText(row_[3], title);
  SetText(row_[4], content);
  SetText(row_[5], authId);
  SetText(row_[6], extra);
  SetText(row_[7], param);
  SetText(row_[8], send_time_.For(env_.clock().Now()));
  cn->ExecuteNoRecords(insert_sql_, row_);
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
    // Argument 0 is the connection and stays a Variant, so text i comes from argument i + 1.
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
