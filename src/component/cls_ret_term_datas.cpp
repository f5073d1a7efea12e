/*
 * Binds the two component class names to factories and passes a host's request on, by direct call
 * or by name, to an object that the environment creates by class name.
 */
#include "component/cls_ret_term_datas.h"

#include "component/alert_types.h"
#include "platform/conversions.h"

namespace q7 {

clsRetTermDatas::clsRetTermDatas(Env& env) : env_(env) {
  methods_.Add("Alert", 1, [this](std::span<Variant> a) { return Variant(Alert(ToText(a[0]))); });
}

std::string clsRetTermDatas::Alert(const std::string& strAlertXml) {
  // Stored before the run, so its logs stay reachable when Alert throws; if creation throws, the
  // earlier instance stays.
  m_getDatas = env_.Create<clsGetDatas>(kClsGetDatasClassName);
  return m_getDatas->Alert(strAlertXml, eTermData);
}

Variant clsRetTermDatas::Invoke(std::string_view name, std::span<Variant> args) {
  return methods_.Invoke(name, args);
}

void RegisterComponentClasses(ClassRegistry& registry) {
  registry.Register(kClsRetTermDatasClassName,
                    [](Env& env) { return std::make_shared<clsRetTermDatas>(env); });
  registry.Register(kClsGetDatasClassName,
                    [](Env& env) { return std::make_shared<clsGetDatas>(env); });
}

}  // namespace q7
