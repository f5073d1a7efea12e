/*
 * Keeps one set of resource objects per thread and looks texts up through that thread's reader.
 * SetUpResourceReader must run on a thread before its lookups, which otherwise raise the
 * object-not-set error; LoadString alone swallows it. InitMultiLang fills the other five members
 * and does not touch the reader.
 */
#include "text/multi_lang.h"

#include <vector>

#include "platform/error.h"

namespace q7 {
namespace {

ResourceReader& Reader() {
  auto& reader = ThreadMultiLang().reader;
  if (!reader) throw Error::ObjectNotSet();
  return *reader;
}

// A factory call by name that must answer with an object.
std::shared_ptr<Object> CallForObject(Object& factory, std::string_view method) {
  Variant result = factory.Invoke(method, {});
  // Tests the kind before AsObject, and the pointer too, since a Variant of kind Object may hold
  // null.
  if (result.kind() != VariantKind::Object || !result.AsObject()) throw Error::ObjectNotSet();
  return result.AsObject();
}

}  // namespace

MultiLangState& ThreadMultiLang() {
  thread_local MultiLangState state;
  return state;
}

void SetUpResourceReader(Env& env) {
  auto reader = env.Create<ResourceReader>(kResourceReaderClassId);
  // Stored before Init, so a throwing Init does not bring the previous reader back.
  ThreadMultiLang().reader = reader;
  reader->Init("", "");
}

std::string ModuleTextKey(int32_t n) { return "Q7.CW.FA.GDZCSQL_Res." + std::to_string(n); }

std::string GetResString(const std::string& key) {
  std::vector<Variant> args;
  return Reader().GetString(key, mlng_simple, args);
}

std::string LoadString(int32_t msgId) {
  std::string result;
  const std::string n = std::to_string(msgId);
  bool found = false;
  try {
    result = GetResString(ModuleTextKey(msgId));
    found = true;
  } catch (const std::exception&) {
  }
  if (!found || result.empty()) {
    try {
      // If text 7 is missing and text 1 is "Error", the result is "Error[7]"; if text 1 is empty
      // it is "[7]". Only an exception here leaves "".
      result = GetResString(ModuleTextKey(1)) + "[" + n + "]";
    } catch (const std::exception&) {
    }
  }
  return result;
}

std::string GetLangString(const std::string& key, const std::string& localeId) {
  std::shared_ptr<ResourceFormatter> formatter = Reader().GetFormatter();
  if (!formatter) throw Error::ObjectNotSet();
  return formatter->GetLocaleString(key, localeId);
}

void InitMultiLang(Env& env) {
  MultiLangState& state = ThreadMultiLang();
  // Each member is assigned as soon as its object exists, so after a throw the earlier ones are
  // new and the later ones still old.
  state.factory = env.CreateObject("Glossar.ResourceServiceFactory");
  state.localService = CallForObject(*state.factory, "GetLocalService");
  state.resourceService = CallForObject(*state.factory, "GetResourceService");
  state.formatter = env.CreateObject("Glossar.CService_ResourceFormatter");
  state.msgBoxHost = env.CreateObject("Q7MsgBoxHost.Q7MsgBox");
}

}  // namespace q7
