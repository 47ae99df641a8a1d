/*
 * Keeps the program's settings as text values under Software\company\app\section in a
 * registry-like store, and routes password names to a secret service. Reads look first at changes
 * not yet written (the open batch, then kept changes), then at the store, and fall back on copy_,
 * the last values read or written, when the store is held or failing. Writes go through Store into
 * WriteKept. A change that cannot be written stays in unsaved_ with the value known before it (its
 * base), and a timer retries it. A retried change is written only over that base, so another
 * program's newer value is passed over and reported. Status and log texts name the values
 * concerned, and the exit entry written by SaveUnsavedAtExit is parsed at the next start by
 * NotSavedAtLastEnd and cleared by Settle.
 */
#include "reg_settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

#include "platform/registry.h"
#include "platform/secret_store.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/settings_schema.h"
#include "shell/system_routines.h"

using platform::RegType;
using platform::RegValue;
using platform::SecretStore;
using platform::StoreTrouble;

namespace {

// "*" names the key's default value, which the store holds under the empty name.
QString ValueName(const QString& key) { return key == QLatin1String("*") ? QString() : key; }

// The copy's name of a value: key path and value name, matched without regard to case.
QString CopyName(const QString& keyPath, const QString& name) { return keyPath.toLower() + QChar(0) + name.toLower(); }

// Both path and name are compared ignoring case, the same folding CopyName uses for copy_ keys, so
// "Radar" and "RADAR" are one value.
bool SameValue(const QString& aPath, const QString& aName, const QString& bPath, const QString& bName) {
  return aPath.compare(bPath, Qt::CaseInsensitive) == 0 && aName.compare(bName, Qt::CaseInsensitive) == 0;
}

// A key path that no key can have: an empty part (a company of blanks only).
bool WellFormed(const QString& keyPath) {
  // A doubled or trailing backslash splits into an empty part; e.g. a section "A\" gives
  // "...\App\A\", whose last part is empty, so saves and deletes to it are refused.
  for (const QString& part : keyPath.split(QLatin1Char('\\')))
    if (part.isEmpty()) return false;
  return true;
}

// The text of a stored value: its stored size counts one terminating NUL;
// a size of 0 means no value.
std::optional<QString> TextOf(const std::optional<RegValue>& value) {
  if (!value || value->data.isEmpty()) return std::nullopt;
  // Example: data "ab" plus its NUL (size 3) yields "ab"; the last byte is dropped by size alone.
  return QString::fromUtf8(value->data.left(value->data.size() - 1));
}

RegValue TextValue(const QString& name, const QString& text) {
  // A text is stored as its UTF-8 bytes plus one NUL, typed Sz, so "ab" becomes 3 bytes; TextOf
  // and GetAllSettings undo this by dropping the last byte.
  QByteArray data = text.toUtf8();
  data.append('\0');
  return RegValue{name, RegType::Sz, data};
}

std::optional<RegValue> StoredForm(const QString& name, const std::optional<QString>& value) {
  return value ? std::optional<RegValue>(TextValue(name, *value)) : std::nullopt;
}

// Whether a stored value (or its absence) is what a save would store.
bool Holds(const std::optional<RegValue>& stored, const QString& name, const std::optional<QString>& value) {
  // Both absent counts as holding (a deletion of a missing value); exactly one absent never does.
  if (!stored || !value) return !stored && !value;
  const RegValue wanted = TextValue(name, *value);
  // Only type and bytes are compared, not the name, so a stored name in another case still
  // matches.
  return stored->type == wanted.type && stored->data == wanted.data;
}

// The store's wait for another program's lock, for the calls of one
// scope; then the settings' own again, however the scope is left.
class LockWait {
 public:
  LockWait(platform::Registry& registry, int ms, int after) : registry_(registry), after_(after) {
    registry_.setLockWait(ms);
  }
  ~LockWait() { registry_.setLockWait(after_); }
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

 private:
  platform::Registry& registry_;
  int after_;
};

// One change taking the place of an earlier change of the same value.
template <typename Change>
void Merge(std::vector<Change>& into, const Change& change) {
  // A later change to the same value replaces the earlier one in place; e.g. setting X to 1 then 2
  // in one batch keeps one entry, with 2, at X's first position.
  for (Change& kept : into)
    if (SameValue(kept.keyPath, kept.name, change.keyPath, change.name)) {
      kept = change;
      return;
    }
  into.push_back(change);
}

}  // namespace

// A null registry or secret store falls back to the machine registry and the keychain instance.
// Company and app name start at their defaults, which GetKeyPath joins into every path.
CRegSettings::CRegSettings(QString productName, platform::Registry* registry, platform::SecretStore* secrets)
    : productName_(std::move(productName)),
      company_(QString::fromLatin1(kDefaultCompany)),
      appName_(productName_),
      registry_(registry ? registry : &platform::Registry::machine()),
      secrets_(secrets ? secrets : &platform::KeychainSecretStore::instance()) {}

void CRegSettings::SetCompany(const QString& company) {
  // An empty company restores the default; otherwise blanks are trimmed, so a padded name gives
  // the same key path as the bare one.
  company_ = company.isEmpty() ? QString::fromLatin1(kDefaultCompany) : TrimBlanks(company);
}

void CRegSettings::SetAppName(const QString& appName) {
  appName_ = appName.isEmpty() ? productName_ : TrimBlanks(appName);
}

QString CRegSettings::GetKeyPath(const QString& section) const {
  // Example: company "Co", app "App", section "Radar" give "Software\Co\App\Radar"; an empty
  // section gives the app's own key, the root LoadCopy enumerates.
  QString path = QStringLiteral("Software\\") + company_ + QLatin1Char('\\') + appName_;
  if (!section.isEmpty()) path += QLatin1Char('\\') + section;
  return path;
}

bool CRegSettings::IsSecretName(const QString& section, const QString& key) {
  return setting::IsPasswordName(section, key);
}

QString CRegSettings::SecretKey(const QString& section, const QString& key) const {
  // Key and value names are matched without regard to case, so the secret's name is folded.
  return (GetKeyPath(section) + QLatin1Char('\\') + key).toLower();
}

void CRegSettings::NoteSecretFallback() const {
  // The flag is static, so the note is logged once per process for all instances; its wording
  // depends on whether the service was declined or just did not answer.
  static bool noted = false;
  if (noted) return;
  noted = true;
  if (secrets_->WhyUnavailable() == SecretStore::Why::Declined)
    LogEvent(QStringLiteral("CRegSettings"), 1,
             QStringLiteral("The desktop's keyring was declined (no keyring was made for Galecrest's passwords); "
                            "passwords are kept in the settings file, and the keyring is not asked again until "
                            "Galecrest starts again."));
  else
    LogEvent(QStringLiteral("CRegSettings"), 1,
             QStringLiteral("The desktop's secret service did not answer; passwords are kept in the settings file."));
}

// Destruction makes a last attempt to write kept changes with kExitWaitMs; the message it may
// return is dropped here.
CRegSettings::~CRegSettings() { SaveUnsavedAtExit(); }

// The phrase put in parentheses in the unsaved texts; None, or any value the switch does not list,
// gives an empty string.
QString CRegSettings::TroubleText(StoreTrouble trouble) {
  switch (trouble) {
    case StoreTrouble::None:
      break;
    case StoreTrouble::Busy:
      return QStringLiteral("the settings store is in use by another program");
    case StoreTrouble::Full:
      return QStringLiteral("the settings store cannot be written: disk full");
    case StoreTrouble::ReadOnly:
      return QStringLiteral("the settings store cannot be written: it or its folder is read-only");
    case StoreTrouble::Unreadable:
      return QStringLiteral("the settings store cannot be read: no right to read it or its folder");
    case StoreTrouble::CannotOpen:
      return QStringLiteral("the settings store cannot be opened");
    case StoreTrouble::Failed:
      return QStringLiteral("the settings store failed");
  }
  return QString();
}

// The open batch is searched before kept changes, so a newer batched value wins. The pointer is
// into a vector and is valid only until that vector changes.
const CRegSettings::Change* CRegSettings::Pending(const QString& keyPath, const QString& name) const {
  for (const std::vector<Change>* changes : {&batch_, &unsaved_})
    for (const Change& change : *changes)
      if (SameValue(change.keyPath, change.name, keyPath, name)) return &change;
  return nullptr;
}

// Loads copy_ once with every value of the app key and its direct subkeys. Any trouble returns
// early and leaves copy_ and copyLoaded_ as they were, so the next read tries again.
StoreTrouble CRegSettings::LoadCopy(int waitMs) const {
  if (copyLoaded_) return StoreTrouble::None;
  // One wait for the whole key, however many reads it takes.
  const QDeadlineTimer deadline(waitMs);
  const LockWait wait(*registry_, waitMs, lockWaitMs_);
  const QString app = GetKeyPath(QString());
  const std::optional<QStringList> sections = registry_->enumSubkeys(app);
  if (registry_->trouble() != StoreTrouble::None) return registry_->trouble();
  QStringList paths{app};
  // Only one level of subkeys is listed; values of deeper keys never enter the copy.
  for (const QString& section : sections.value_or(QStringList())) paths << app + QLatin1Char('\\') + section;
  std::map<QString, std::optional<RegValue>> copy;
  for (const QString& path : paths) {
    // Each enumeration gets only what is left of the one deadline; e.g. with 500 ms and 300 ms
    // spent listing subkeys, about 200 ms remain for the rest.
    registry_->setLockWait(int(deadline.remainingTime()));
    const std::optional<std::vector<RegValue>> values = registry_->enumValues(path);
    if (registry_->trouble() != StoreTrouble::None) return registry_->trouble();
    // Keys are folded by CopyName, so later lookups find a value whatever the case of its name.
    for (const RegValue& value : values.value_or(std::vector<RegValue>())) copy[CopyName(path, value.name)] = value;
  }
  copy_ = std::move(copy);
  copyLoaded_ = true;
  return StoreTrouble::None;
}

// Forces a fresh full load and ends any quiet period, so this load waits the full lockWaitMs_.
StoreTrouble CRegSettings::ReadStore() {
  copyLoaded_ = false;
  quietUntil_ = {};
  return LoadCopy(lockWaitMs_);
}

// The detail is filled only when the store cannot be written; otherwise it is emptied.
StoreTrouble CRegSettings::CheckWritable(QString* detail) {
  const StoreTrouble trouble = registry_->writable();
  if (detail) *detail = trouble == StoreTrouble::None ? QString() : registry_->troubleDetail();
  return trouble;
}

std::optional<QString> CRegSettings::ReadPlain(const QString& section, const QString& key) const {
  const QString path = GetKeyPath(section);
  const QString name = ValueName(key);
  // A change not yet written is what the program last set, so it is returned without touching the
  // store; a pending deletion returns nullopt.
  if (const Change* pending = Pending(path, name)) return pending->value;
  // Shortly after a read found the store held, reads do not wait on it again.
  const auto now = std::chrono::steady_clock::now();
  const int wait = now < quietUntil_ ? 0 : lockWaitMs_;
  // The load's result is not checked: the copy is only a fallback, and a failed load is tried
  // again at the next read.
  LoadCopy(wait);
  std::optional<RegValue> value;
  {
    const LockWait waiting(*registry_, wait, lockWaitMs_);
    value = registry_->queryValue(path, name);
  }
  if (registry_->trouble() == StoreTrouble::None) {
    // A good read refreshes the copy even with an absent value, so a later failing read reports
    // that absence rather than an older text.
    copy_[CopyName(path, name)] = value;
    return TextOf(value);
  }
  // Held by another program (or failing): what this program last read or wrote.
  if (wait > 0) quietUntil_ = now + std::chrono::milliseconds(kQuietMs);
  const auto known = copy_.find(CopyName(path, name));
  return known != copy_.end() ? TextOf(known->second) : std::nullopt;
}

// A malformed path is refused before anything is kept; Store then batches or writes the change.
bool CRegSettings::SavePlain(const QString& section, const QString& key, const QString& value) {
  const QString path = GetKeyPath(section);
  if (!WellFormed(path)) return false;
  return Store({section, path, ValueName(key), value});
}

bool CRegSettings::DeletePlain(const QString& section, const QString& key) {
  if (key.isEmpty()) {
    // The whole section: at once or not at all.
    const LockWait wait(*registry_, lockWaitMs_, lockWaitMs_);
    const QString path = GetKeyPath(section);
    // A whole section is deleted directly, not through Store: nothing is batched or kept, so a
    // failure just returns false and is not retried.
    if (!registry_->deleteKey(GetKeyPath(QString()), section)) return false;
    // The NUL after the folded path keeps the prefix of section "Radar" from also matching entries
    // of a section "Radar2".
    const QString prefix = path.toLower() + QChar(0);
    for (auto it = copy_.begin(); it != copy_.end();) it = it->first.startsWith(prefix) ? copy_.erase(it) : ++it;
    return true;
  }
  const QString path = GetKeyPath(section);
  if (!WellFormed(path)) return false;
  bool changed = false;
  // A single value is deleted as a change with no value. It returns true only if batched or if the
  // store reports it changed, so deleting an absent value gives false.
  return Store({section, path, ValueName(key), std::nullopt}, &changed) && changed;
}

// There are three outcomes: a copy entry (a value or known absence), known absence because the
// whole key was loaded, or nullopt when nothing is known of the value.
std::optional<std::optional<RegValue>> CRegSettings::Known(const QString& keyPath, const QString& name) const {
  const auto known = copy_.find(CopyName(keyPath, name));
  if (known != copy_.end()) return known->second;
  // The whole key was read: it had no such value.
  if (copyLoaded_) return std::optional<RegValue>();
  return std::nullopt;
}

// The base is recorded before batching or writing, so later conflict checks compare against what
// the program knew at the time of this change. While batchDepth_ is above zero, the change is only
// merged and reported as changed.
bool CRegSettings::Store(Change change, bool* changed) {
  change.base = Known(change.keyPath, change.name);
  if (batchDepth_ > 0) {
    Merge(batch_, change);
    if (changed) *changed = true;
    return true;
  }
  return WriteKept({change}, lockWaitMs_, changed);
}

// Nested closes only count down; e.g. at depth 2 the first close returns true and the second
// writes the whole batch. A close at depth 0 still writes whatever batch_ holds.
bool CRegSettings::CloseBatch() {
  if (batchDepth_ > 0 && --batchDepth_ > 0) return true;
  std::vector<Change> changes = std::move(batch_);
  // A moved-from vector is valid but unspecified, so clear makes it surely empty for the next
  // batch.
  batch_.clear();
  return WriteKept(std::move(changes), lockWaitMs_);
}

void CRegSettings::Keep(Change change) {
  // A value already kept is replaced in place rather than listed twice, keeping the order in which
  // values were first kept.
  for (auto kept = unsaved_.begin(); kept != unsaved_.end(); ++kept) {
    if (!SameValue(kept->keyPath, kept->name, change.keyPath, change.name)) continue;
    // What the program knew before the first of them stays its base.
    change.base = kept->base;
    change.kept = kept->kept;
    // Example: the store holds "A", "B" is kept on a busy store, then "A" is set again. The new
    // value holds the old base, so the entry is dropped and nothing is written.
    if (change.base && Holds(*change.base, change.name, change.value))
      unsaved_.erase(kept);  // put back as it was: nothing to write
    else
      *kept = change;
    return;
  }
  unsaved_.push_back(change);
}

// Adds the changes in more to unsaved_ and, if anything is kept, writes all kept changes in one
// apply. On success the copy is updated and the kept list emptied; on failure all stay kept and a
// retry is scheduled. changed reports the store's result for the last change of more.
bool CRegSettings::WriteKept(std::vector<Change> more, int waitMs, bool* changed) {
  if (changed) *changed = false;
  // A value the save leaves as this program last read or wrote it is not
  // the save's to write: another program may have changed it since.
  for (const Change& change : more)
    if (!change.base || !Holds(*change.base, change.name, change.value) || Pending(change.keyPath, change.name))
      Keep(change);
  // Saved again: what was said of another program's change to it is done with.
  for (const Change& change : more)
    std::erase_if(passedOver_, [&change](const Change& over) {
      return SameValue(over.keyPath, over.name, change.keyPath, change.name);
    });
  // Of the save's values, those the store holds now (none kept).
  auto inStore = [this, &more] {
    std::vector<const Change*> held;
    for (const Change& change : more)
      if (!Pending(change.keyPath, change.name)) held.push_back(&change);
    return held;
  };
  if (unsaved_.empty()) {
    // Nothing is kept (what was, the user has put back as the store holds
    // it): nothing to try again, and nothing not saved to say.
    if (retry_) retry_->stop();
    trouble_ = StoreTrouble::None;
    // Values the store already holds may strike names from the last run's unsaved note.
    Settle(inStore());
    Unsay({});
    return true;
  }
  std::vector<platform::RegChange> changes;
  changes.reserve(unsaved_.size());
  for (const Change& change : unsaved_) {
    // One registry change per kept change, in unsaved_'s order; the results are read back by
    // index, so changes and unsaved_ must stay aligned.
    platform::RegChange c{change.keyPath, change.name, StoredForm(change.name, change.value)};
    // Kept since an earlier save: only over what the program knew then.
    if (change.kept) c.onlyOver = change.base;
    changes.push_back(std::move(c));
  }
  bool written = false;
  {
    const LockWait wait(*registry_, waitMs, lockWaitMs_);
    written = registry_->apply(changes);
  }
  if (registry_->keptInWriteAheadLog())
    LogEventOnce(QStringLiteral("CRegSettings"), 1,
                 QStringLiteral("The settings store is kept in write-ahead logging by another program and its folder "
                                "cannot be written, so Galecrest cannot take it out of it: ") +
                     registry_->path());
  // changed follows the registry's result for the last change of more, matched by name; if that
  // change was never kept, it stays false.
  if (changed && !more.empty())
    for (const platform::RegChange& c : changes)
      if (SameValue(c.keyPath, c.name, more.back().keyPath, more.back().name)) *changed = c.changed;
  if (written) {
    // The kept list is moved out so done[i] lines up with changes[i]. Superseded entries put the
    // value the store found into the copy; the others put their written form.
    std::vector<Change> done = std::move(unsaved_);
    unsaved_.clear();
    std::vector<const Change*> saved, passedOver;
    for (std::size_t i = 0; i < done.size(); ++i) {
      const QString name = CopyName(done[i].keyPath, done[i].name);
      if (changes[i].superseded) {
        copy_[name] = changes[i].found;
        passedOver.push_back(&done[i]);
      } else {
        copy_[name] = StoredForm(done[i].name, done[i].value);
        saved.push_back(&done[i]);
      }
    }
    trouble_ = StoreTrouble::None;
    if (retry_) retry_->stop();
    // Written values and values already held count as settled, except passed-over ones, which were
    // not saved and must stay in the last run's note.
    std::vector<const Change*> settled = saved;
    for (const Change* held : inStore())
      if (std::none_of(passedOver.begin(), passedOver.end(), [held](const Change* over) {
            return SameValue(over->keyPath, over->name, held->keyPath, held->name);
          }))
        settled.push_back(held);
    Settle(settled);
    if (!passedOver.empty()) {
      LogEvent(QStringLiteral("CRegSettings"), 1,
               QStringLiteral("Not saved, as another program changed them in the settings store since: ") +
                   Naming(passedOver, false) + QStringLiteral("; they keep that program's values."));
      // Said on the status line too, until the user saves them again.
      for (const Change* over : passedOver) Merge(passedOver_, *over);
    }
    Unsay(saved);
    return true;
  }
  // Marking every change kept makes its next write apply only over its base, so a value another
  // program writes meanwhile is passed over rather than overwritten.
  for (Change& change : unsaved_) change.kept = true;
  // A failed apply with no trouble reported is recorded as Failed, so the status text always has a
  // cause.
  trouble_ = registry_->trouble() == StoreTrouble::None ? StoreTrouble::Failed : registry_->trouble();
  troubleDetail_ = registry_->troubleDetail();
  Settle(inStore());
  Say();
  RetryLater();
  return false;
}

// Without an application object no timer can run, so kept changes wait for the next save or the
// exit. The timer is made once, and each timeout retries all kept changes with kRetryWaitMs.
void CRegSettings::RetryLater() {
  if (!QCoreApplication::instance()) return;
  if (!retry_) {
    retry_ = std::make_unique<QTimer>();
    QObject::connect(retry_.get(), &QTimer::timeout, retry_.get(), [this] { WriteKept({}, kRetryWaitMs); });
  }
  // A busy store is retried after kRetryBusyMs, any other trouble after kRetryOtherMs; start
  // restarts a running timer.
  retry_->start(trouble_ == StoreTrouble::Busy ? kRetryBusyMs : kRetryOtherMs);
}

// Pointers into unsaved_, valid only until the kept list next changes.
std::vector<const CRegSettings::Change*> CRegSettings::Unsaved() const {
  std::vector<const Change*> changes;
  for (const Change& change : unsaved_) changes.push_back(&change);
  return changes;
}

QString CRegSettings::Naming(const std::vector<const Change*>& changes, bool fit) {
  // By window, in the order they were saved: "caption", "caption" of the
  // window; those that no window shows by their captions alone.
  QStringList windows;
  std::vector<QStringList> captions;
  for (const Change* change : changes) {
    const setting::Shown shown =
        setting::ShownAs(change->section, change->name.isEmpty() ? QStringLiteral("*") : change->name);
    // Windows are grouped in order of first appearance; an empty window name groups captions that
    // appear alone.
    qsizetype at = windows.indexOf(shown.window);
    if (at < 0) {
      at = windows.size();
      windows << shown.window;
      captions.emplace_back();
    }
    captions[std::size_t(at)] << QLatin1Char('"') + shown.caption + QLatin1Char('"');
  }
  // Joins with commas and a final "and": ["a","b","c"] gives "a, b and c"; one part gives itself,
  // and none gives an empty string.
  auto joined = [](QStringList parts) {
    if (parts.size() < 2) return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
  };
  QStringList each;
  for (qsizetype i = 0; i < windows.size(); ++i)
    each << joined(captions[std::size_t(i)]) + (windows[i].isEmpty() ? QString() : QStringLiteral(" of ") + windows[i]);
  const QString all = each.join(QStringLiteral("; "));
  // The status line has room for a few; many are counted by window.
  constexpr int kRoom = 120;
  // Fitting switches to counts when there are more than three values or the text passes 120
  // characters; e.g. 2 of window W and 3 with no window give "2 settings of W and 3 others".
  if (!fit || (changes.size() <= 3 && all.size() <= kRoom)) return all;
  QStringList counted;
  for (qsizetype i = 0; i < windows.size(); ++i) {
    const qsizetype n = captions[std::size_t(i)].size();
    QString what = QString::number(n);
    // Only the first group says "setting(s)"; later windowed groups read like "1 of Y".
    if (i == 0)
      what += n == 1 ? QStringLiteral(" setting") : QStringLiteral(" settings");
    else if (windows[i].isEmpty())
      what += n == 1 ? QStringLiteral(" other") : QStringLiteral(" others");
    counted << what + (windows[i].isEmpty() ? QString() : QStringLiteral(" of ") + windows[i]);
  }
  return joined(counted);
}

// Empty when nothing is kept, so StatusWord leaves it out; the wording follows the count.
QString CRegSettings::UnsavedText() const {
  const std::vector<const Change*> changes = Unsaved();
  if (changes.empty()) return QString();
  const bool one = changes.size() == 1;
  return (one ? QStringLiteral("Setting not saved yet: ") : QStringLiteral("Settings not saved yet: ")) +
         Naming(changes, true) + QStringLiteral(" (") + TroubleText(trouble_) + QStringLiteral("). Galecrest saves ") +
         (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" as soon as the store takes ") +
         (one ? QStringLiteral("it.") : QStringLiteral("them."));
}

void CRegSettings::LogUnsaved() const {
  const std::vector<const Change*> changes = Unsaved();
  if (changes.empty()) return;
  LogEvent(QStringLiteral("CRegSettings"), 1,
           QStringLiteral("Not saved yet: ") + Naming(changes, false) + QStringLiteral(" (") + TroubleText(trouble_) +
               QStringLiteral("). Galecrest saves them as soon as the store takes them.") + StoreNote());
}

QString CRegSettings::StoreNote() const {
  return QStringLiteral(" The store: ") + registry_->path() +
         (troubleDetail_.isEmpty() ? QString() : QStringLiteral(" (") + troubleDetail_ + QLatin1Char(')'));
}

QString CRegSettings::PassedOverText() const {
  std::vector<const Change*> changes;
  for (const Change& change : passedOver_) changes.push_back(&change);
  if (changes.empty()) return QString();
  const bool one = changes.size() == 1;
  return (one ? QStringLiteral("Setting not saved: ") : QStringLiteral("Settings not saved: ")) +
         Naming(changes, true) +
         (one ? QStringLiteral(" (another program changed it in the settings store since; it keeps that program's "
                               "value).")
              : QStringLiteral(" (another program changed them in the settings store since; they keep that "
                               "program's values)."));
}

// Unsaved and passed-over texts joined with a space, with empty ones left out; an empty result
// means nothing to report.
QString CRegSettings::StatusWord() const {
  QStringList words;
  for (const QString& word : {UnsavedText(), PassedOverText()})
    if (!word.isEmpty()) words << word;
  return words.join(QLatin1Char(' '));
}

// The frame is told only when the text differs from the one last shown.
void CRegSettings::ShowWord() {
  const QString word = StatusWord();
  if (word == shownWord_) return;
  shownWord_ = word;
  Frame().SetFailure(StandingFailure::Settings, word);
}

// The status line is always refreshed, but the log entry is written only when the trouble changed
// or a kept value is named that the last entry did not name.
void CRegSettings::Say() {
  const QString text = UnsavedText();
  shownWord_ = StatusWord();
  Frame().SetFailure(StandingFailure::Settings, shownWord_);
  if (text.isEmpty()) return;
  QStringList names;
  for (const Change& change : unsaved_) names << change.keyPath + QLatin1Char('\\') + change.name;
  bool newNames = false;
  for (const QString& name : names)
    if (!saidNames_.contains(name, Qt::CaseInsensitive)) newNames = true;
  if (trouble_ == saidTrouble_ && !newNames) return;
  saidTrouble_ = trouble_;
  saidNames_ = names;
  LogUnsaved();
}

// Refreshes the status line. If an unsaved state had been logged, this resets it and logs the
// values now written; with none written, it resets without logging.
void CRegSettings::Unsay(const std::vector<const Change*>& written) {
  ShowWord();
  if (saidTrouble_ == StoreTrouble::None) return;
  saidTrouble_ = StoreTrouble::None;
  saidNames_.clear();
  if (!written.empty())
    LogEvent(QStringLiteral("CRegSettings"), 1,
             QStringLiteral("Saved now that the settings store takes them: ") + Naming(written, false));
}

namespace {
// NotSavedAtLastEnd finds the exit entry by these same phrases, so changing one changes what the
// next start can read.
const QString kNotSaved = QStringLiteral("Settings not saved: ");
const QString kKeepBefore = QStringLiteral("; they keep the values stored before.");
// The exit's entry names the values too, for the next start.
const QString kValuesLead = QStringLiteral(" Their names in the settings store: ");
const QString kValuesEnd = QStringLiteral(".");

// A value as the exit's entry names it: "section\name" ("*": the key's default value).
QString ValueEntryName(const QString& section, const QString& name) {
  return section + QLatin1Char('\\') + (name.isEmpty() ? QStringLiteral("*") : name);
}
}  // namespace

// Strikes each saved value's "section\name" from the last run's list, ignoring case. Once the list
// is empty, the note is cleared and removed from the frame. An entry parsed without names is never
// cleared this way.
void CRegSettings::Settle(const std::vector<const Change*>& saved) {
  if (saved.empty() || notSavedAtLastEnd_.values.isEmpty()) return;
  for (const Change* change : saved) {
    const QString name = ValueEntryName(change->section, change->name);
    notSavedAtLastEnd_.values.removeIf(
        [&name](const QString& value) { return value.compare(name, Qt::CaseInsensitive) == 0; });
  }
  if (!notSavedAtLastEnd_.values.isEmpty()) return;
  // Every one of them saved in this run: what the last run's end said of them is true no more.
  notSavedAtLastEnd_ = {};
  Frame().SetLostSettingsNote(QString());
}

// Makes one last write of kept changes. On failure they are logged by name and dropped, so no
// retry follows. Text is returned only when the log itself could not take the entry.
QString CRegSettings::SaveUnsavedAtExit() {
  if (unsaved_.empty() || WriteKept({}, kExitWaitMs)) return QString();
  const std::vector<const Change*> lost = Unsaved();
  QStringList values;
  for (const Change* change : lost) values << ValueEntryName(change->section, change->name);
  // Each by name: the log the next start reads is all that names them then.
  const QString words =
      kNotSaved + Naming(lost, false) + QStringLiteral(" (") + TroubleText(trouble_) + QLatin1Char(')') + kKeepBefore;
  const bool logged = LogEvent(QStringLiteral("CRegSettings"), 1,
                               words + kValuesLead + values.join(QStringLiteral(", ")) + kValuesEnd + StoreNote());
  // With the kept list empty, reads and GetAllSettings stop reporting these values and go back to
  // the store or the copy.
  unsaved_.clear();
  if (retry_) retry_->stop();
  saidTrouble_ = StoreTrouble::None;
  saidNames_.clear();
  ShowWord();
  if (logged) return QString();
  // Nor can the log take it (a full disk): nothing would tell the user.
  return words + QStringLiteral(" Galecrest cannot write its log either (") + LogFilePath() +
         QStringLiteral("), so it cannot say this when it starts again: please set them again then.");
}

// Parses the last exit entry in the log. The text between kNotSaved and kKeepBefore becomes the
// message, and the list after kValuesLead up to the next "." becomes the names; e.g. "...store:
// Radar\Range, Map\*." gives two names.
CRegSettings::NotSaved CRegSettings::NotSavedAtLastEnd(const QByteArray& log) {
  const QString text = QString::fromUtf8(log);
  const qsizetype from = text.lastIndexOf(kNotSaved);
  if (from < 0) return {};
  const qsizetype to = text.indexOf(kKeepBefore, from);
  if (to < 0) return {};
  NotSaved notSaved;
  const qsizetype valuesFrom = to + kKeepBefore.size();
  if (text.mid(valuesFrom, kValuesLead.size()) == kValuesLead) {
    const qsizetype valuesTo = text.indexOf(kValuesEnd, valuesFrom + kValuesLead.size());
    if (valuesTo > 0)
      notSaved.values = text.mid(valuesFrom + kValuesLead.size(), valuesTo - valuesFrom - kValuesLead.size())
                            .split(QStringLiteral(", "), Qt::SkipEmptyParts);
  }
  // The wording counts names, so an entry without names reads as plural.
  const bool one = notSaved.values.size() == 1;
  notSaved.words = (one ? QStringLiteral("Setting not saved when Galecrest last ended: ")
                        : QStringLiteral("Settings not saved when Galecrest last ended: ")) +
                   text.mid(from + kNotSaved.size(), to - from - kNotSaved.size()) +
                   (one ? QStringLiteral("; it keeps the value stored before. Please set it again.")
                        : QStringLiteral("; they keep the values stored before. Please set them again."));
  return notSaved;
}

// The parsed entry is kept so Settle can clear it; an empty one is stored but neither logged nor
// shown.
void CRegSettings::SayNotSavedAtLastEnd(const NotSaved& notSaved) {
  notSavedAtLastEnd_ = notSaved;
  if (notSaved.words.isEmpty()) return;
  LogEvent(QStringLiteral("CRegSettings"), 1, notSaved.words);
  Frame().SetLostSettingsNote(notSaved.words);
}

QString CRegSettings::GetSecretSetting(const QString& section, const QString& key, const QString& defaultValue) const {
  QString secret;
  // There are three results: found in the service, absent there (then the plain store is checked
  // and its value moved), or the service is unavailable (plain store).
  switch (secrets_->read(SecretKey(section, key), &secret)) {
    case SecretStore::Result::Ok:
      return secret;
    case SecretStore::Result::NotFound: {
      // A value kept in the store while the service was away moves into it now.
      auto plain = ReadPlain(section, key);
      if (!plain) return defaultValue;
      // Moving it is a write the read makes.
      if (secrets_->write(SecretKey(section, key), *plain) == SecretStore::Result::Ok)
        const_cast<CRegSettings*>(this)->DeletePlain(section, key);
      return *plain;
    }
    case SecretStore::Result::Unavailable:
      break;
  }
  NoteSecretFallback();
  return ReadPlain(section, key).value_or(defaultValue);
}

bool CRegSettings::SaveSecretSetting(const QString& section, const QString& key, const QString& value) {
  // Once the service holds the value, any plain copy is deleted; the delete's result is ignored,
  // since there may be none.
  if (secrets_->write(SecretKey(section, key), value) == SecretStore::Result::Ok) {
    DeletePlain(section, key);  // no copy stays behind in the store
    return true;
  }
  NoteSecretFallback();
  return SavePlain(section, key, value);
}

bool CRegSettings::DeleteSecretSetting(const QString& section, const QString& key) {
  // Both places are tried, each regardless of the other, and success in either counts.
  const bool inService = secrets_->remove(SecretKey(section, key)) == SecretStore::Result::Ok;
  const bool inStore = DeletePlain(section, key);
  return inService || inStore;
}

QString CRegSettings::GetSetting(const QString& section, const QString& key, const QString& defaultValue) const {
  // Password names go to the secret service, and everything else to the plain store.
  if (IsSecretName(section, key)) return GetSecretSetting(section, key, defaultValue);
  return ReadPlain(section, key).value_or(defaultValue);
}

bool CRegSettings::SaveSetting(const QString& section, const QString& key, const QString& value) {
  if (IsSecretName(section, key)) return SaveSecretSetting(section, key, value);
  return SavePlain(section, key, value);
}

bool CRegSettings::DeleteSetting(const QString& section, const QString& key) {
  // An empty key means the whole section, which is always a plain key deletion; values in the
  // secret service stay.
  if (!key.isEmpty() && IsSecretName(section, key)) return DeleteSecretSetting(section, key);
  return DeletePlain(section, key);
}

// Reads the section directly, falling back on the copy when the store fails, then overlays kept
// and batched changes, so the result is what the program would have saved. Only text values are
// returned, and nullopt when there are none.
std::optional<std::vector<std::pair<QString, QString>>> CRegSettings::GetAllSettings(const QString& section) const {
  const QString path = GetKeyPath(section);
  std::optional<std::vector<RegValue>> values;
  {
    const LockWait wait(*registry_, lockWaitMs_, lockWaitMs_);
    values = registry_->enumValues(path);
  }
  if (registry_->trouble() != StoreTrouble::None) {
    // What this program last read or wrote of the section.
    const QString prefix = path.toLower() + QChar(0);
    std::vector<RegValue> known;
    for (const auto& [name, value] : copy_)
      if (name.startsWith(prefix) && value) known.push_back(*value);
    values = known;
  }
  // What is kept, as saved.
  for (const std::vector<Change>* changes : {&unsaved_, &batch_})
    for (const Change& change : *changes) {
      if (change.keyPath.compare(path, Qt::CaseInsensitive) != 0) continue;
      // A section the store lacks still yields values that were set but not yet written.
      if (!values) values.emplace();
      auto at = std::find_if(values->begin(), values->end(),
                             [&](const RegValue& v) { return v.name.compare(change.name, Qt::CaseInsensitive) == 0; });
      if (!change.value) {
        if (at != values->end()) values->erase(at);
      } else if (at != values->end()) {
        *at = TextValue(at->name, *change.value);
      } else {
        values->push_back(TextValue(change.name, *change.value));
      }
    }
  if (!values) return std::nullopt;
  std::vector<std::pair<QString, QString>> pairs;
  for (const platform::RegValue& v : *values) {
    if (v.type != RegType::Sz) continue;
    // Empty data gives an empty text rather than dropping a byte it does not have.
    const QByteArray text = v.data.isEmpty() ? QByteArray() : v.data.left(v.data.size() - 1);
    pairs.emplace_back(v.name, QString::fromUtf8(text));
  }
  if (pairs.empty()) return std::nullopt;
  return pairs;
}
