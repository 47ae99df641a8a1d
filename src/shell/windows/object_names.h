#pragma once
// Gives a window's controls their names, by which the program's tests find them.

#include <QObject>
#include <initializer_list>
#include <utility>

inline void SetObjectNames(std::initializer_list<std::pair<QObject*, const char*>> controls) {
  for (const auto& [control, name] : controls) control->setObjectName(QLatin1String(name));
}
