#pragma once
// clsRetTermDatas: the entry that a host calls. Each Alert hands the request to
// a new clsGetDatas, which it keeps until the next call.
#include <memory>
#include <string>

#include "component/cls_get_datas.h"
#include "platform/env.h"
#include "platform/method_table.h"
#include "platform/object.h"

namespace q7 {

class clsRetTermDatas : public Object {
 public:
  explicit clsRetTermDatas(Env& env);

  // Creates a new clsGetDatas by class name (replacing the one kept before)
  // and runs it with eTermData. Traps nothing: a creation or Alert failure
  // propagates.
  std::string Alert(const std::string& strAlertXml);

  std::vector<std::string_view> Methods() const override { return methods_.Names(); }
  Variant Invoke(std::string_view name, std::span<Variant> args) override;

  // The instance of the last call, or nullptr; for a host that shows its logs.
  const std::shared_ptr<clsGetDatas>& last_get_datas() const { return m_getDatas; }

 private:
  Env& env_;
  std::shared_ptr<clsGetDatas> m_getDatas;
  MethodTable methods_;
};

// Puts Q7FAAlert.clsRetTermDatas and Q7FAAlert.clsGetDatas into the registry.
void RegisterComponentClasses(ClassRegistry& registry);

}  // namespace q7
