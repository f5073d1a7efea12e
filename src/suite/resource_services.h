#pragma once
// The resource store's creatable classes as the registry holds them.
//
// - "Glossar.ResourceServiceFactory": GetLocalService() answers a new local
//   service (GetLocaleId(): the default locale id of the settings);
//   GetResourceService() answers a new resource service (GetString(key): the
//   key's text in the default locale).
// - "Glossar.CService_ResourceFormatter": a ResourceFormatter
//   (GetLocaleString(key, localeId)).
// - "Q7MsgBoxHost.Q7MsgBox": the message-box host. The system runs without a
//   screen, so it offers nothing to show and never shows anything.
// - the reader under kResourceReaderClassId: a ResourceStoreReader over the
//   settings' catalogs folder and default locale.
//
// Creating any of them reads nothing, so creation cannot fail on a bad
// catalog; the services and the formatter read the catalogs at their first
// lookup and raise the catalog's error there.
#include <string_view>

#include "platform/class_registry.h"

namespace q7 {

inline constexpr std::string_view kResourceServiceFactoryClassName =
    "Glossar.ResourceServiceFactory";
inline constexpr std::string_view kResourceFormatterClassName =
    "Glossar.CService_ResourceFormatter";
inline constexpr std::string_view kMsgBoxHostClassName = "Q7MsgBoxHost.Q7MsgBox";

// Puts the four classes above into `registry`, replacing what was there.
void RegisterResourceClasses(ClassRegistry& registry);

}  // namespace q7
