#pragma once
// The property bag: where a container keeps the saved properties of a
// control.  An ordered store of name and value; names compare without regard
// to case, a write of a name already present replaces its value in place.
//
// The control reads and writes the fifteen names of StoredPropertyNames(), in
// that order, with the defaults of StoredPropertyDefault().

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <vector>

namespace tkb {

class PropertyBag {
 public:
  // The value stored under the name, or the default when the bag lacks it.
  QVariant ReadProperty(const QString& name, const QVariant& defaultValue = {}) const;
  void WriteProperty(const QString& name, const QVariant& value);

  bool Contains(const QString& name) const;
  QStringList Names() const;  // in the order of their first write
  int Count() const { return static_cast<int>(entries_.size()); }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::pair<QString, QVariant>> entries_;
};

// The fifteen names, in the order they are read and written.
const QStringList& StoredPropertyNames();

// The default of a name when the bag lacks it; "BackColor" and "Font" take
// the container's ambient background colour and font.
QVariant StoredPropertyDefault(const QString& name, std::uint32_t ambientBackColor, const QFont& ambientFont);

}  // namespace tkb
