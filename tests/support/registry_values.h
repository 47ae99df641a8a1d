#pragma once
// Values put into the machine store, or taken out of it, as another program
// would: each in one transaction of its own, its key made as needed.

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/registry.h"

namespace testing_support {

inline bool PutValue(platform::Registry& registry, const QString& keyPath, const QString& name,
                     platform::RegType type, const QByteArray& data) {
  std::vector<platform::RegChange> changes{{keyPath, name, platform::RegValue{name, type, data}}};
  return registry.apply(changes);
}

inline bool RemoveValue(platform::Registry& registry, const QString& keyPath, const QString& name) {
  std::vector<platform::RegChange> changes{{keyPath, name, std::nullopt}};
  return registry.apply(changes) && changes.front().changed;
}

}  // namespace testing_support
