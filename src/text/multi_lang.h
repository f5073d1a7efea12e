#pragma once
// The per-thread resource state of the component (the MultiLang module) and
// the three lookups built on it. Every thread that creates a clsGetDatas has
// its own reader and its own five resource-service objects; nothing is locked.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/object.h"
#include "platform/outside/resource_reader.h"

namespace q7 {

struct MultiLangState {
  std::shared_ptr<ResourceReader> reader;
  std::shared_ptr<Object> factory;
  std::shared_ptr<Object> localService;
  std::shared_ptr<Object> resourceService;
  std::shared_ptr<Object> formatter;
  std::shared_ptr<Object> msgBoxHost;
};

// This thread's module state.
MultiLangState& ThreadMultiLang();

// The creation step of a clsGetDatas: a new reader replaces this thread's, and
// its Init("", "") runs (its flag is not examined). Throws when the reader
// cannot be created (the old one stays) or when Init fails (the new one stays).
void SetUpResourceReader(Env& env);

// The resource key of module text n: "Q7.CW.FA.GDZCSQL_Res." and n in decimal.
std::string ModuleTextKey(int32_t n);

// The text of `key` in the reader's default language. Throws the reader's
// error, or 91 when this thread has no reader.
std::string GetResString(const std::string& key);
// Module text `msgId`, or module text 1 followed by "[msgId]" when that is
// empty or fails, or "" when both fail. Never throws.
std::string LoadString(int32_t msgId);
// The text of `key` in the language of `localeId`, through a formatter fetched
// for this lookup. Throws the reader's or formatter's error.
std::string GetLangString(const std::string& key, const std::string& localeId);

// Creates the run's five resource-service objects in order; each replaces the
// one this thread held. The first failure throws and the rest is not created.
void InitMultiLang(Env& env);

}  // namespace q7
