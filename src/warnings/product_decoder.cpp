#include "product_decoder.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

#include "platform/clock.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decoder {

namespace {

using Lines = std::vector<std::string_view>;

constexpr char kSoh = '\x01';
constexpr char kEtx = '\x03';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Blanks only, as the store trims its header lines.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A blank or a tab, which separates nothing in a UGC line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the text holds a blank or a tab.
bool HasBlank(std::string_view s) {
  const size_t n = s.size();
  const char* const p = s.data();
#if defined(__SSE2__)
  // Sixteen or eight characters at a time, the last ones overlapping.
  const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  const auto any = [&](__m128i b) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, space), _mm_cmpeq_epi8(b, tab))) != 0;
  };
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16)
      if (any(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return true;
    return any(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
  }
  if (n >= 8)
    return any(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))) ||
           any(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8)));
#endif
  for (size_t i = 0; i < n; ++i)
    if (IsBlank(p[i])) return true;
  return false;
}

// The line without the blanks and tabs at its ends.
std::string_view WithoutEndBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

long long ToNumber(std::string_view digits) {
  long long v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

namespace {

// The first most lines of the text, as SplitLines cuts them, after lines.
void SplitLinesInto(std::string_view text, Lines& lines, size_t most) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* start = begin;
  for (size_t count = 0; start < end && count < most; ++count) {
    // The line ends at the first CR or LF; a CR right before an LF ends it with the LF.
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)));
    const char* stop = nl ? nl : end;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', size_t(stop - start)));
    if (cr) {
      lines.emplace_back(start, size_t(cr - start));
      start = cr + 1;
      if (cr + 1 == nl) start = nl + 1;
      continue;
    }
    lines.emplace_back(start, size_t(stop - start));
    if (!nl) break;
    start = nl + 1;
  }
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  Lines lines;
  lines.reserve(text.size() / 40 + 4);
  SplitLinesInto(text, lines, size_t(-1));
  return lines;
}

// ---------------------------------------------------------------------------
// Normalisation.

namespace {

// Normalises the text; crlf (when given) receives the offset of every line
// break written, so that the lines need no second pass.
QByteArray Normalise(std::string_view raw, std::vector<uint32_t>* crlf) {
  if (raw.empty()) return QByteArray();
  // Every LF may become CR LF, and "$$" may be added: room for twice the text.
  QByteArray out(qsizetype(2 * raw.size() + 8), Qt::Uninitialized);
  char* const first = out.data();
  char* w = first;
  static const auto kSpecial = [] {
    std::array<bool, 256> t{};
    t[uint8_t('\r')] = t[uint8_t('\n')] = t[uint8_t(kSoh)] = t[uint8_t(kEtx)] = true;
    return t;
  }();
  int breaks = 0;  // line breaks written since the last character of text
  bool sohOnLine = false, afterSohLine = false;
  const char* p = raw.data();
  const char* const end = p + raw.size();
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i soh = _mm_set1_epi8(kSoh), etx = _mm_set1_epi8(kEtx);
#endif
  while (p < end) {
    if (afterSohLine) {
      // The sequence-number line that follows an SOH is framing.
      afterSohLine = false;
      const char* q = p;
      bool digit = false, framing = true;
      while (q < end && *q != '\n') {
        const char c = *q++;
        if (IsDigit(c))
          digit = true;
        else if (c != ' ' && c != '\r') {
          framing = false;
          break;
        }
      }
      if (framing && digit) {
        p = q < end ? q + 1 : end;
        continue;
      }
    }
    // A run of plain characters goes over whole.
    const char* q = p;
    char* const to = w;  // where p's character goes
#if defined(__SSE2__)
    // Sixteen characters at a time, each block written before its plain
    // characters are counted: a character of the raw text makes at most two
    // of the text, which has room for twice the raw text.
    while (q + 16 <= end) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (q - p)), b);
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)),
                                       _mm_or_si128(_mm_cmpeq_epi8(b, soh), _mm_cmpeq_epi8(b, etx)));
      const unsigned special = unsigned(_mm_movemask_epi8(hit));
      if (special) {
        q += __builtin_ctz(special);
        break;
      }
      q += 16;
    }
#endif
    for (; q < end && !kSpecial[uint8_t(*q)]; ++q) to[q - p] = *q;
    if (q > p) {
      w += q - p;
      breaks = 0;
      p = q;
      if (p == end) break;
    }
    // The special characters that follow (CR CR LF, say), one by one.
    while (p < end && kSpecial[uint8_t(*p)]) {
      const char c = *p++;
      if (c == '\n') {
        afterSohLine = sohOnLine;
        sohOnLine = false;
        if (++breaks <= 2) {  // at most one empty line in a row
          if (crlf) crlf->push_back(uint32_t(w - first));
          *w++ = '\r';
          *w++ = '\n';
        }
        if (afterSohLine) break;
      } else if (c == kSoh) {
        sohOnLine = true;
      }
      // Every CR goes (a lone one joins its two lines), and so does every ETX.
    }
  }
  const size_t size = size_t(w - first);
  out.truncate(qsizetype(size));
  if (std::string_view(first, size).find("$$") == std::string_view::npos) {
    out.append("\r\n\r\n$$\r\n", 8);
    if (crlf) crlf->insert(crlf->end(), {uint32_t(size), uint32_t(size + 2), uint32_t(size + 6)});
  }
  return out;
}

// The lines of a normalised text from the offsets of its line breaks.
void LinesOf(std::string_view text, const std::vector<uint32_t>& crlf, Lines& lines) {
  lines.clear();
  lines.reserve(crlf.size() + 1);
  size_t start = 0;
  for (uint32_t at : crlf) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
}

}  // namespace

QByteArray NormaliseText(std::string_view raw) { return Normalise(raw, nullptr); }

std::vector<QByteArray> SplitCapture(std::string_view raw) {
  std::vector<QByteArray> products;
  auto keep = [&products](std::string_view piece) {
    for (char c : piece)
      if (IsLetter(c)) {
        products.emplace_back(piece.data(), qsizetype(piece.size()));
        return;
      }
  };
  size_t soh = raw.find(kSoh);
  if (soh == std::string_view::npos) {
    keep(raw);
    return products;
  }
  keep(raw.substr(0, soh));  // a product cut short at the start of the capture
  while (soh != std::string_view::npos) {
    const size_t next = raw.find(kSoh, soh + 1);
    const size_t etx = raw.find(kEtx, soh + 1);
    const size_t end = std::min(next, etx);
    keep(raw.substr(soh, end == std::string_view::npos ? std::string_view::npos : end - soh));
    soh = next;
  }
  return products;
}

// ---------------------------------------------------------------------------
// UGC codes.

namespace {

// A code of up to eight characters as one number, letters in upper case.
quint64 KeyOf(std::string_view code) {
  quint64 key = code.size();
  for (size_t i = 0; i < code.size() && i < 8; ++i) {
    const char c = code[i];
    key = key << 8 | uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return key;
}

// The same of a code's Latin-1 bytes (a character past Latin-1 is "?", as
// QString::toLatin1 writes it).
quint64 KeyOf(const QString& code) {
  quint64 key = quint64(code.size());
  for (qsizetype i = 0; i < code.size() && i < 8; ++i) {
    const char16_t u = code[i].unicode();
    const char c = u > 0xff ? '?' : char(u);
    key = key << 8 | uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return key;
}

// A set of keys that is emptied at once: the codes a product or a part
// names so far, while they are added together.
class KeySet {
 public:
  void Clear() {
    if (++generation_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0u);
      generation_ = 1;
    }
    count_ = 0;
  }
  bool Contains(quint64 key) const {
    if (slots_.empty()) return false;
    for (size_t at = Slot(key);; at = (at + 1) & mask_) {
      if (stamps_[at] != generation_) return false;
      if (slots_[at] == key) return true;
    }
  }
  // False when the key was there.
  bool Insert(quint64 key) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    size_t at = Slot(key);
    for (; stamps_[at] == generation_; at = (at + 1) & mask_)
      if (slots_[at] == key) return false;
    stamps_[at] = generation_;
    slots_[at] = key;
    ++count_;
    return true;
  }

 private:
  size_t Slot(quint64 key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  void Grow() {
    std::vector<quint64> keys;
    keys.reserve(count_);
    for (size_t at = 0; at < slots_.size(); ++at)
      if (stamps_[at] == generation_) keys.push_back(slots_[at]);
    const size_t size = std::max<size_t>(256, 2 * slots_.size());
    slots_.assign(size, 0);
    stamps_.assign(size, 0u);
    generation_ = 1;
    mask_ = size - 1;
    shift_ = 64 - unsigned(__builtin_ctzll(size));
    count_ = 0;
    for (quint64 k : keys) Insert(k);
  }
  std::vector<quint64> slots_;
  std::vector<uint32_t> stamps_;
  uint32_t generation_ = 1;
  size_t count_ = 0, mask_ = 0;
  unsigned shift_ = 64;
};

// The string of a code the decoder made (six characters in upper case, so
// that its key is its bytes), one for every part and product that names
// it: a small cache of the thread's own.
const QString& Interned(quint64 key, std::string_view code) {
  struct Entry {
    quint64 key = 0;
    QString code;
  };
  constexpr unsigned kBits = 12;
  thread_local std::vector<Entry> table(size_t(1) << kBits);
  Entry& e = table[size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits))];
  if (e.key != key) {
    e.key = key;
    e.code = QString::fromLatin1(code.data(), qsizetype(code.size()));
  }
  return e.code;
}

}  // namespace

// Adds many codes to one UgcCodes as its Add does, the codes so far held in
// a set of the thread's own; the UgcCodes takes them in when a code is next
// added one by one.  One at a time in a thread.
class UgcAdder {
 public:
  explicit UgcAdder(UgcCodes& into) : into_(into), seen_(Scratch()) {
    seen_.Clear();
    for (quint64 k : std::as_const(into.few_)) seen_.Insert(k);
    for (quint64 k : std::as_const(into.many_)) seen_.Insert(k);
    for (qsizetype i = into.keyed_; i < into.codes.size(); ++i) seen_.Insert(KeyOf(into.codes[i]));
    fresh_ = into.few_.empty() && into.many_.isEmpty() && into.codes.isEmpty();
  }
  // A code the decoder made: six characters in upper case.
  void AddMade(std::string_view code) {
    const quint64 key = KeyOf(code);
    if (!into_.tooMany && New(key)) into_.codes << Interned(key, code);
  }
  void Add(const QString& code) {
    if (!into_.tooMany && New(KeyOf(code))) into_.codes << code;
  }
  // Every code of a list that names none twice (a part's), as Add one by
  // one: a UgcCodes without codes takes the list itself.
  void AddAll(const QStringList& codes) {
    if (fresh_ && into_.codes.isEmpty() && !into_.tooMany && codes.size() <= kMaxUgcCodes) {
      into_.codes = codes;
      taken_ = true;
      return;
    }
    for (const QString& code : codes) Add(code);
  }

 private:
  static KeySet& Scratch() {
    thread_local KeySet set;
    return set;
  }
  bool New(quint64 key) {
    if (taken_) {
      // The codes of a list taken whole are seen from now on.
      for (const QString& code : std::as_const(into_.codes)) seen_.Insert(KeyOf(code));
      taken_ = false;
    }
    if (into_.codes.size() >= kMaxUgcCodes) {
      if (!seen_.Contains(key)) into_.tooMany = true;
      return false;
    }
    return seen_.Insert(key);
  }
  UgcCodes& into_;
  KeySet& seen_;
  bool fresh_ = false;  // the UgcCodes had no codes
  bool taken_ = false;  // it took a list whole whose keys are not yet seen
};

bool UgcCodes::Seen(std::string_view code) {
  for (; keyed_ < codes.size(); ++keyed_) Keep(KeyOf(codes[keyed_]));
  const quint64 key = KeyOf(code);
  if (many_.isEmpty()) {
    if (std::find(few_.begin(), few_.end(), key) != few_.end()) return true;
  } else if (many_.contains(key)) {
    return true;
  }
  if (codes.size() >= kMaxUgcCodes) {
    tooMany = true;
    return true;
  }
  Keep(key);
  ++keyed_;  // the code is added next
  return false;
}

void UgcCodes::Keep(quint64 key) {
  constexpr size_t kFew = 64;
  if (many_.isEmpty() && few_.size() < kFew) {
    if (few_.empty()) few_.reserve(16);
    few_.push_back(key);
  } else {
    if (many_.isEmpty())
      for (quint64 k : few_) many_.insert(k);
    many_.insert(key);
  }
}

void UgcCodes::Add(std::string_view code) {
  if (tooMany || Seen(code)) return;
  codes << QString::fromLatin1(code.data(), qsizetype(code.size()));
}

void UgcCodes::Add(const QString& code) {
  const QByteArray bytes = code.toLatin1();
  if (tooMany || Seen(std::string_view(bytes.constData(), size_t(bytes.size())))) return;
  codes << code;
}

void UgcCodes::Add(const QString& code, std::string_view bytes) {
  if (tooMany || Seen(bytes)) return;
  codes << code;
}

bool HasUgcExpiry(std::string_view text) { return text.size() >= 6 && AllDigits(text.substr(text.size() - 6)); }

namespace {

// The test of a UGC block's first line on its first seven characters: the
// third "Z" or "C", the seventh "-" or ">", the sixth a digit or the fourth
// to sixth "ALL".
inline bool StartsBlock(const char* c) {
  if ((c[2] != 'Z' && c[2] != 'C') || (c[6] != '-' && c[6] != '>')) return false;
  return IsDigit(c[5]) || (c[3] == 'A' && c[4] == 'L' && c[5] == 'L');
}

// StartsUgcBlock the long way: the first seven characters that are no
// blank or tab.
bool BlockStartWithBlanks(std::string_view line) {
  char read[7];
  size_t n = 0;
  for (size_t i = 0; i < line.size() && n < 7; ++i) {
    if (IsBlank(line[i])) continue;
    read[n++] = line[i];
    if (n == 3 && read[2] != 'Z' && read[2] != 'C') return false;
  }
  return n == 7 && StartsBlock(read);
}

// The first of the n lines from the one at i on that starts a UGC block
// (StartsUgcBlock); n when none does.  Most lines are told at once: by
// their first three characters when none is a blank, a tab or another
// character before the first printable one, else by the third character
// that is no blank or tab.
size_t NextBlockStart(const std::string_view* lines, size_t i, size_t n) {
  for (; i < n; ++i) {
    const size_t size = lines[i].size();
    if (size < 7) continue;
    const char* const c = lines[i].data();
#if defined(__SSE2__)
    if (size >= 8) {
      // The first sixteen characters (eight of a shorter line) that are no
      // blank or tab, as bits; the third of them tells most lines.
      __m128i b;
      unsigned window = 0xFFu;
      if (size >= 16) {
        b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        window = 0xFFFFu;
      } else {
        b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
      }
      const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\t')));
      const unsigned nonBlank = ~unsigned(_mm_movemask_epi8(blank)) & window;
      unsigned third = nonBlank & (nonBlank - 1);
      third &= third - 1;
      if (third != 0) {
        const char t = c[__builtin_ctz(third)];
        if (t != 'Z' && t != 'C') continue;
        if ((nonBlank & 0x7Fu) == 0x7Fu) {
          if (StartsBlock(c)) return i;
          continue;
        }
        // The first seven that are no blank or tab, when they are there.
        char read[7];
        unsigned bits = nonBlank;
        size_t k = 0;
        for (; k < 7 && bits != 0; ++k, bits &= bits - 1) read[k] = c[__builtin_ctz(bits)];
        if (k == 7) {
          if (StartsBlock(read)) return i;
          continue;
        }
      }
      if (BlockStartWithBlanks(lines[i])) return i;
      continue;
    }
#endif
    const auto* u = reinterpret_cast<const uint8_t*>(c);
    if (u[0] > ' ' && u[1] > ' ' && u[2] > ' ') {
      if (c[2] != 'Z' && c[2] != 'C') continue;
      if (u[3] > ' ' && u[4] > ' ' && u[5] > ' ' && u[6] > ' ') {
        if (StartsBlock(c)) return i;
        continue;
      }
    }
    if (BlockStartWithBlanks(lines[i])) return i;
  }
  return n;
}

// StartsUgcBlock within the decoder: a line whose first three characters
// are no blank or tab is told at once by the third.
inline bool ReadsAsBlockStart(std::string_view line) {
  if (line.size() < 7) return false;
  const char* const c = line.data();
  if (!IsBlank(c[0]) && !IsBlank(c[1]) && !IsBlank(c[2]) && c[2] != 'Z' && c[2] != 'C') return false;
  return NextBlockStart(&line, 0, 1) == 0;
}

// The first characters of the line that are no blank or tab, at most most
// of them, into read; how many there were.
size_t FirstRead(std::string_view line, char* read, size_t most) {
  size_t n = 0;
  for (size_t i = 0; i < line.size() && n < most; ++i)
    if (!IsBlank(line[i])) read[n++] = line[i];
  return n;
}

// A line that goes on with a block's numbers: read without its blanks and
// tabs, its first character a digit and its fourth "-" or ">".
bool GoesOnWithNumbers(std::string_view line) {
  if (line.empty() || (!IsBlank(line[0]) && !IsDigit(line[0]))) return false;
  char read[4];
  return FirstRead(line, read, 4) == 4 && IsDigit(read[0]) && (read[3] == '-' || read[3] == '>');
}

// A line that can be a lone expiry ("121530-"): read without its blanks and
// tabs, it ends with "-" and is at most seven characters long.
bool EndsShortWithDash(std::string_view line) {
  const std::string_view l = WithoutEndBlanks(line);
  if (l.empty() || l.back() != '-') return false;
  char read[8];
  return l.size() <= 7 || FirstRead(l, read, 8) <= 7;
}

}  // namespace

bool StartsUgcBlock(std::string_view line) { return ReadsAsBlockStart(line); }

bool BeginsLikeUgcLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const std::string_view c = line.substr(i);
  return c.size() >= 4 && IsUpper(c[0]) && IsUpper(c[1]) && (c[2] == 'C' || c[2] == 'Z') &&
         (IsDigit(c[3]) || c[3] == '>' || c[3] == '-');
}

bool IsStoreUgcLine(std::string_view line) {
  const std::string_view l = WithoutEndBlanks(line);
  if (l.size() < 7 || (l.back() != '-' && l.back() != '>')) return false;
  // (l begins with no blank: the search stops at its first character.)
  size_t k = l.size() - 1;
  while (IsBlank(l[k - 1])) --k;
  return IsDigit(l[k - 1]);
}

std::string_view UgcLineText(std::string_view line, std::string& scratch) {
  const std::string_view l = WithoutEndBlanks(line);
  if (!HasBlank(l)) return l;
  scratch.clear();
  for (char c : l)
    if (!IsBlank(c)) scratch.push_back(c);
  return scratch;
}

namespace {

bool IsPrefix(std::string_view group) {
  return group.size() == 3 && IsUpper(group[0]) && IsUpper(group[1]) && (group[2] == 'C' || group[2] == 'Z');
}

}  // namespace

void ExpandUgc(std::string_view text, UgcCodes& into) {
  if (into.codes.isEmpty()) into.codes.reserve(32);
  UgcAdder adder(into);
  char code[6];  // the prefix and a number
  bool havePrefix = false;
  int last = -1;
  bool range = false;
  size_t i = 0;
  const size_t n = text.size();
  auto addNumber = [&](int number) {
    code[3] = char('0' + number / 100);
    code[4] = char('0' + number / 10 % 10);
    code[5] = char('0' + number % 10);
    adder.AddMade(std::string_view(code, 6));
  };
  while (i < n && !into.tooMany) {
    const char c = text[i];
    if (c == '-') {
      ++i;
      continue;
    }
    if (c == '>') {
      range = true;
      ++i;
      continue;
    }
    const size_t start = i;
    const std::string_view group = text.substr(i, 3);
    i += group.size();
    if (group.size() == 3 && AllDigits(group) && havePrefix) {
      const int number = int(ToNumber(group));
      if (range && last >= 0) {
        // Every number of the range, in ascending order; the range's start
        // stays the last single number.
        for (int k = last + 1; k < number && !into.tooMany; ++k) addNumber(k);
        addNumber(number);
      } else {
        addNumber(number);
        last = number;
      }
      range = false;
    } else if (group == "ALL" && havePrefix) {
      code[3] = 'A', code[4] = 'L', code[5] = 'L';
      adder.AddMade(std::string_view(code, 6));
    } else if (IsPrefix(group)) {
      std::memcpy(code, group.data(), 3);
      havePrefix = true;
      last = -1;
      range = false;
      const QLatin1String state(group.data(), 2);
      if (into.states.isEmpty()) {
        into.states = state;
      } else if (!into.states.contains(state)) {
        into.states += QLatin1String(", ");
        into.states += state;
      }
      into.isZone = group[2] == 'Z';
    } else {
      // A malformed group (a two-digit number, a stray word): skipped to its "-".
      const size_t dash = text.find('-', start);
      i = dash == std::string_view::npos ? n : dash + 1;
      range = false;
    }
  }
}

namespace {

// The lines of a text that start a UGC block (StartsUgcBlock), as their
// indices in ascending order.  One reading of a product's lines finds them
// all, and the readings of its parts take them from it, testing no line of
// the product again.
using BlockStarts = std::vector<uint32_t>;

// The UGC text of the n lines (the groups of their UGC lines joined) into
// text, and the expiry of their last UGC block into expiry.  Each line is
// read as a UGC line reads (UgcLineText): a blank after a line's last "-"
// would join the next line's first group to it (" 06" for "063", " PA" for
// the next state), a blank after a "-" inside it would file the next
// state's numbers under the state before.  Which lines start a block is
// taken from known when given, else told line by line and, when record is
// given, kept there.  read, when given, receives the indices of the lines
// read as UGC lines (those whose groups or expiry were taken), in ascending
// order.
void ReadUgcLines(const std::string_view* lines, size_t n, std::string& ugcText, QByteArray& expiry,
                  BlockStarts* record = nullptr, const BlockStarts* known = nullptr, BlockStarts* read = nullptr) {
  ugcText.clear();
  char last[6] = {};  // the last expiry read
  bool found = false;
  thread_local std::string scratch;
  const auto note = [read](size_t i) {
    if (read && (read->empty() || read->back() != uint32_t(i))) read->push_back(uint32_t(i));
  };
  // Takes one UGC line: the part before its last "-", less the expiry when it ends in one.
  auto take = [&](std::string_view line) {
    const size_t dash = line.rfind('-');
    const std::string_view cut = dash == std::string_view::npos ? line : line.substr(0, dash);
    if (HasUgcExpiry(cut)) {
      std::memcpy(last, cut.data() + cut.size() - 6, 6);
      found = true;
      ugcText.append(cut.substr(0, cut.size() - 6));
    } else {
      ugcText.append(line);
    }
  };
  size_t k = 0;  // the first of the known starts not passed yet
  // The first line from i on that starts a block.
  const auto next = [&](size_t i) {
    if (!known) {
      i = NextBlockStart(lines, i, n);
      if (record && i < n) record->push_back(uint32_t(i));
      return i;
    }
    while (k < known->size() && (*known)[k] < i) ++k;
    return k < known->size() ? size_t((*known)[k]) : n;
  };
  // Whether the line at i (from the last one asked on) starts a block.
  const auto startsAt = [&](size_t i) {
    if (!known) {
      const bool starts = ReadsAsBlockStart(lines[i]);
      if (starts && record) record->push_back(uint32_t(i));
      return starts;
    }
    while (k < known->size() && (*known)[k] < i) ++k;
    return k < known->size() && (*known)[k] == i;
  };
  for (size_t i = next(0); i < n; i = next(i + 1)) {
    note(i);
    take(UgcLineText(lines[i], scratch));
    // Continuation lines, until an empty line or one without "-".  (Each
    // test reads the line as UgcLineText gives it.)
    while (++i < n) {
      const std::string_view line = lines[i];
      if (Trimmed(line).empty() || line.find('-') == std::string_view::npos) {
        if (record) startsAt(i);  // (the line that ends the block, kept when it starts one)
        break;
      }
      if (startsAt(i)) {
        note(i);
        take(UgcLineText(line, scratch));
      }
      if (GoesOnWithNumbers(line)) {
        note(i);
        take(UgcLineText(line, scratch));
      }
      if (EndsShortWithDash(line)) {
        const std::string_view text = UgcLineText(line, scratch);
        const std::string_view time = text.substr(0, text.size() - 1);
        if (HasUgcExpiry(time)) {
          note(i);
          std::memcpy(last, time.data(), 6);
          found = true;
        }
      }
    }
    // The block's end is the line that stopped it; the search goes on after it.
  }
  if (found) expiry = QByteArray(last, 6);
}

void ReadUgcLines(const Lines& lines, std::string& ugcText, QByteArray& expiry, BlockStarts* record = nullptr,
                  BlockStarts* read = nullptr) {
  ReadUgcLines(lines.data(), lines.size(), ugcText, expiry, record, nullptr, read);
}

}  // namespace

std::vector<uint32_t> UgcLinesRead(const std::vector<std::string_view>& lines) {
  std::string ugcText;
  QByteArray expiry;
  BlockStarts read;
  ReadUgcLines(lines, ugcText, expiry, nullptr, &read);
  return read;
}

UgcCodes DecodeUgc(const Lines& lines) {
  UgcCodes result;
  thread_local std::string ugcText;  // scratch kept from product to product
  ReadUgcLines(lines, ugcText, result.expiry);
  if (!ugcText.empty()) ExpandUgc(ugcText, result);
  return result;
}

// ---------------------------------------------------------------------------
// Expiry.

namespace {

struct YearMonth {
  int year;
  int month;
};

YearMonth NextMonth(YearMonth ym) {
  return ym.month == 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1};
}
YearMonth PreviousMonth(YearMonth ym) {
  return ym.month == 1 ? YearMonth{ym.year - 1, 12} : YearMonth{ym.year, ym.month - 1};
}

// The month a heading day belongs to when the product names none: of the
// months before, of and after the clock's, the one that puts the heading
// nearest to now (a heading is minutes to hours old; a clock a little off at
// a month's end still finds the right month).
YearMonth HeadingMonthFromClock(int headingDay, const platform::Clock& clock) {
  const QDateTime now = clock.nowUtc();
  const YearMonth current{now.date().year(), now.date().month()};
  YearMonth best = current;
  qint64 bestDistance = -1;
  for (const YearMonth ym : {PreviousMonth(current), current, NextMonth(current)}) {
    if (headingDay < 1 || headingDay > DaysInMonth(ym.month, ym.year)) continue;
    const QDateTime at(QDate(ym.year, ym.month, headingDay), QTime(12, 0), Qt::UTC);
    const qint64 distance = std::abs(at.secsTo(now));
    if (bestDistance < 0 || distance < bestDistance) {
      best = ym;
      bestDistance = distance;
    }
  }
  return best;
}

// Lines after the first one the searches read are cut to 42 characters and trimmed.
std::string_view Cut42(std::string_view line) { return Trimmed(line.substr(0, 42)); }

// Characters compare with the 0x20 bit set: a letter in either case.
bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  if (word.empty()) return true;
  const char* const s = text.data();
  const size_t starts = text.size() - word.size() + 1;  // the places the word can begin
  const char first = char(word[0] | 0x20);
  auto at = [&](size_t i) {
    size_t k = 1;
    while (k < word.size() && (s[i + k] | 0x20) == (word[k] | 0x20)) ++k;
    return k == word.size();
  };
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen places at a time: those whose character is the word's first.
  const __m128i caseBit = _mm_set1_epi8(0x20), want = _mm_set1_epi8(first);
  for (; i + 16 <= starts; i += 16) {
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), caseBit);
    for (unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, want))); hits; hits &= hits - 1)
      if (at(i + size_t(__builtin_ctz(hits)))) return true;
  }
#endif
  for (; i < starts; ++i)
    if ((s[i] | 0x20) == first && at(i)) return true;
  return false;
}

// A year of this century as a word of its own after a blank: " 2011".
int YearOf(std::string_view line) {
  if (line.size() < 5) return 0;
  const char* const s = line.data();
  const size_t n = line.size(), last = n - 4;  // the last place a year can begin
  auto at = [&](size_t i) {
    return IsSpace(s[i - 1]) && s[i + 1] == '0' && IsDigit(s[i + 2]) && IsDigit(s[i + 3]) &&
           (i + 4 == n || !IsDigit(s[i + 4]));
  };
  size_t i = 1;
#if defined(__SSE2__)
  // Sixteen places at a time: those that hold a "2".
  const __m128i two = _mm_set1_epi8('2');
  for (; i + 16 <= last + 1; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    for (unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, two))); hits; hits &= hits - 1)
      if (const size_t j = i + size_t(__builtin_ctz(hits)); at(j)) return int(ToNumber(line.substr(j, 4)));
  }
#endif
  for (; i <= last; ++i)
    if (s[i] == '2' && at(i)) return int(ToNumber(line.substr(i, 4)));
  return 0;
}

// A DDHHMM that can be a day and time of a month: day 1 to 31, hour 0 to
// 23, minute 0 to 59.  Digits that are none (641530, 297015, as a
// receiver's bit errors leave them) count as no time at all.
bool IsDayTime(long long ddhhmm) {
  const long long day = ddhhmm / 10000, hour = ddhhmm / 100 % 100, minute = ddhhmm % 100;
  return day >= 1 && day <= 31 && hour <= 23 && minute <= 59;
}

}  // namespace

bool IsIssuanceLine(std::string_view line) {
  if (YearOf(line) == 0) return false;
  for (const char* w : {"AM", "PM", "NOON", "MIDNIGHT", "Z", "UTC"})
    if (ContainsNoCase(line, w)) return true;
  return false;
}

namespace {

// The first month of the calendar whose abbreviation stands in the line as
// a word of its own ("Mar" in "martes" is no month).
int MonthOf(std::string_view line) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  int best = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (!IsLetter(line[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < line.size() && IsLetter(line[j])) ++j;
    if (j - i == 3) {
      for (int m = 0; m < 12; ++m) {
        if ((line[i] & ~0x20) == kMonths[m][0] && (line[i + 1] & ~0x20) == kMonths[m][1] &&
            (line[i + 2] & ~0x20) == kMonths[m][2]) {
          if (best == 0 || m + 1 < best) best = m + 1;
          break;
        }
      }
    }
    i = j;
  }
  return best;
}

}  // namespace

namespace {

// What the lines up to its issuance line tell of a product's expiry: the
// heading's DDHHMM, and the issuance line (as the searches read it) with
// its month and year.
struct ExpiryHead {
  long long heading = 0;
  bool issued = false;  // an issuance line was found
  std::string_view issuance;
  int lineMonth = 0, lineYear = 0;
  bool monthEnd = false;  // the line names a day from the 27th on
};

// The heading's time: characters 13 to 18 of its line, a day and time.
bool ReadHeadingTime(std::string_view line, long long& heading) {
  const std::string_view text = Trimmed(line.substr(std::min<size_t>(12, line.size()), 6));
  if (!AllDigits(text) || !IsDayTime(ToNumber(text))) return false;
  heading = ToNumber(text);
  return true;
}

// The issuance line's month, year and whether it names a month's last days.
void ReadIssuance(ExpiryHead& head) {
  head.lineMonth = MonthOf(head.issuance);
  head.lineYear = YearOf(head.issuance);
  // " 27 " to " 31 " anywhere in the line.
  const std::string_view line = head.issuance;
  head.monthEnd = false;
  for (size_t p = 0; p + 4 <= line.size() && !head.monthEnd; ++p)
    head.monthEnd = line[p] == ' ' && line[p + 3] == ' ' &&
                    ((line[p + 1] == '2' && line[p + 2] >= '7' && line[p + 2] <= '9') ||
                     (line[p + 1] == '3' && (line[p + 2] == '0' || line[p + 2] == '1')));
}

// Line j as the searches read it: the line after the heading (i) whole,
// the lines after it cut to 42 characters and trimmed.
std::string_view SearchLine(const Lines& lines, size_t j, size_t i) { return j == i ? lines[j] : Cut42(lines[j]); }

// A line that gives the expiry when no UGC expiry does: a "VALID" line,
// not an "UNTIL ... Z -" line.
bool IsValidLine(std::string_view candidate) {
  if (!ContainsNoCase(candidate, "VALID")) return false;
  return !(ContainsNoCase(candidate, "UNTIL") && Contains(candidate, "Z -"));
}

// The UGC expiry as a day and time; 0 without one.
long long UgcTime(const QByteArray& expiry) {
  const std::string_view text = Trimmed(std::string_view(expiry.constData(), size_t(expiry.size())));
  return AllDigits(text) && IsDayTime(ToNumber(text)) ? ToNumber(text) : 0;
}

// The expiry from the head, the UGC expiry (0 without one), and the line
// that names the expiry (the "VALID" line found, else the issuance line).
// The clock is read only where no line names the month.
Expiry ExpiryFrom(const ExpiryHead& head, long long ugc, std::string_view current, const platform::Clock& clock) {
  Expiry result;
  const long long heading = head.heading;
  const int headingDay = int(heading / 10000);

  // Heading time plus 12 hours in the given month; the issue stamp stays in
  // that month even when the 12 hours carry into the next.
  auto headingPlus12 = [&](YearMonth ym) {
    int day = int(heading / 10000), hour = int(heading / 100 % 100) + 12, minute = int(heading % 100);
    YearMonth expiry = ym;
    if (hour >= 24) {
      hour -= 24;
      day += 1;
    }
    if (day > DaysInMonth(expiry.month, expiry.year)) {
      day = 1;
      expiry = NextMonth(expiry);
    }
    result.issue = heading + MakeStamp(ym.year, ym.month, 0, 0, 0);
    result.expiry = MakeStamp(expiry.year, expiry.month, day, hour, minute);
    return result;
  };
  auto withDay = [&](YearMonth issued, YearMonth expiry, long long ddhhmm) {
    result.issue = heading + MakeStamp(issued.year, issued.month, 0, 0, 0);
    result.expiry = MakeStamp(expiry.year, expiry.month, 0, 0, 0) + ddhhmm;
    return result;
  };
  // The month of a UGC expiry day against the heading's day in the month the
  // product was issued.  Only a month's end is crossed: an expiry day before
  // the heading's is in the next month when that date is at most a week after
  // the heading (the 26th to the 2nd of a 31-day month, the 31st to the 7th),
  // one after the heading's in the month before when that date is at most a
  // week before it (a heading on the 1st, an expiry on the evening of the
  // 31st).  Any other day before the heading's is a past expiry of the same
  // month.  nullopt when the calendar has no such day.
  auto expiryMonth = [&](YearMonth issued, long long ddhhmm) -> std::optional<YearMonth> {
    constexpr int kMonthEndDays = 7;
    const int day = int(ddhhmm / 10000);
    YearMonth month = issued;
    if (day < headingDay && DaysInMonth(issued.month, issued.year) - headingDay + day <= kMonthEndDays) {
      month = NextMonth(issued);
    } else if (day > headingDay) {
      const YearMonth before = PreviousMonth(issued);
      if (DaysInMonth(before.month, before.year) - day + headingDay <= kMonthEndDays) month = before;
    }
    if (day > DaysInMonth(month.month, month.year)) return std::nullopt;
    return month;
  };

  if (!head.issued) return headingPlus12(HeadingMonthFromClock(headingDay, clock));

  // A "VALID" line's end lies after the product's heading: a day before the
  // heading's is in the next month (a day 4-8 outlook of the 28th runs to the
  // 6th), any other in the heading's.  A day the calendar does not have there
  // counts as no VALID time.
  if (ContainsNoCase(current, "VALID") && current.size() >= 7) {
    const std::string_view validText = current.substr(current.size() - 7, 6);
    if (AllDigits(validText) && IsDayTime(ToNumber(validText))) {
      const long long valid = ToNumber(validText);
      const int validDay = int(valid / 10000);
      const YearMonth issued = HeadingMonthFromClock(headingDay, clock);
      const YearMonth month = validDay < headingDay ? NextMonth(issued) : issued;
      if (validDay <= DaysInMonth(month.month, month.year)) return withDay(issued, month, valid);
    }
  }

  // The issuance line's month and year.  A line without a month word (a
  // Spanish product, say) takes the month from the clock.
  if (head.lineMonth == 0 || head.lineYear == 0) {
    const YearMonth issued = HeadingMonthFromClock(headingDay, clock);
    const std::optional<YearMonth> month = ugc < 10000 ? std::nullopt : expiryMonth(issued, ugc);
    if (!month) return headingPlus12(issued);
    return withDay(issued, *month, ugc);
  }
  const YearMonth ym{head.lineYear, head.lineMonth};
  // A heading dated the 1st (UTC) while the local date still names the end of
  // the old month: the product was issued in the next month.  The line and
  // the heading tell it; the computer's clock plays no part.
  const bool monthEnd = head.monthEnd && headingDay == 1;

  const YearMonth issued = monthEnd ? NextMonth(ym) : ym;
  const std::optional<YearMonth> month = ugc < 10000 ? std::nullopt : expiryMonth(issued, ugc);
  if (!month) return headingPlus12(issued);
  return withDay(issued, *month, ugc);
}

constexpr Expiry kUnusable{0, 0, true};

}  // namespace

Expiry DecodeExpiry(const Lines& lines, const UgcCodes& ugcCodes, const platform::Clock& clock) {
  const size_t n = lines.size();
  ExpiryHead head;
  // The heading: the first line of 11 or more characters; its characters 13
  // to 18 are the issue time DDHHMM.  The file must go on after it.
  size_t i = 0;
  while (i < n && lines[i].size() < 11) ++i;
  if (i + 1 >= n || !ReadHeadingTime(lines[i], head.heading)) return kUnusable;
  ++i;  // the line after the heading
  const long long ugc = UgcTime(ugcCodes.expiry);

  // The issuance line, from the line after the heading on.
  size_t issue = i;
  while (issue < n && !IsIssuanceLine(SearchLine(lines, issue, i))) ++issue;
  if (issue == n) return ExpiryFrom(head, ugc, {}, clock);
  head.issued = true;
  head.issuance = SearchLine(lines, issue, i);
  ReadIssuance(head);

  // Without a UGC expiry, a "VALID" line gives it (not an "UNTIL ... Z -" line).
  std::string_view current = head.issuance;
  if (ugc == 0) {
    current = {};
    for (size_t j = issue; j < n; ++j)
      if (const std::string_view candidate = SearchLine(lines, j, i); IsValidLine(candidate)) {
        current = candidate;
        break;
      }
  }
  return ExpiryFrom(head, ugc, current, clock);
}

namespace {

// What the part files of a product share of their expiry: each begins with
// the product's header, and when the header holds the heading, DecodeExpiry's
// reading of the header's lines (the heading, and the issuance line and the
// first "VALID" line after it where the header holds them) is done once for
// every part file.
struct SharedExpiry {
  bool shared = false;     // the header holds the heading; else each part file is read whole
  bool bad = false;        // the heading names no time: no part file can be used
  size_t after = 0;        // the line after the heading
  ExpiryHead head;         // issued: the header holds the issuance line
  bool haveValid = false;  // the header's first "VALID" line from the issuance line on
  std::string_view valid;
};

SharedExpiry ReadSharedExpiry(const Lines& header) {
  SharedExpiry shared;
  const size_t h = header.size();
  size_t i = 0;
  while (i < h && header[i].size() < 11) ++i;
  if (i == h) return shared;
  // A part file goes on after its header: the heading is not its last line.
  shared.shared = true;
  if (!ReadHeadingTime(header[i], shared.head.heading)) {
    shared.bad = true;
    return shared;
  }
  shared.after = ++i;
  size_t issue = i;
  while (issue < h && !IsIssuanceLine(SearchLine(header, issue, i))) ++issue;
  if (issue == h) return shared;
  shared.head.issued = true;
  shared.head.issuance = SearchLine(header, issue, i);
  ReadIssuance(shared.head);
  for (size_t j = issue; j < h && !shared.haveValid; ++j)
    if (const std::string_view candidate = SearchLine(header, j, i); IsValidLine(candidate)) {
      shared.haveValid = true;
      shared.valid = candidate;
    }
  return shared;
}

// DecodeExpiry of a part file whose first h lines are the header that gave
// the shared reading: the searches go on from the header's end.
Expiry PartExpiry(const SharedExpiry& shared, const Lines& file, size_t h, const UgcCodes& ugcCodes,
                  const platform::Clock& clock) {
  if (shared.bad) return kUnusable;
  const size_t n = file.size(), i = shared.after;
  const long long ugc = UgcTime(ugcCodes.expiry);
  ExpiryHead head = shared.head;
  size_t issue = h;
  if (!head.issued) {
    while (issue < n && !IsIssuanceLine(SearchLine(file, issue, i))) ++issue;
    if (issue == n) return ExpiryFrom(head, ugc, {}, clock);
    head.issued = true;
    head.issuance = SearchLine(file, issue, i);
    ReadIssuance(head);
  }
  std::string_view current = head.issuance;
  if (ugc == 0) {
    current = shared.valid;
    for (size_t j = issue; j < n && !shared.haveValid; ++j)
      if (const std::string_view candidate = SearchLine(file, j, i); IsValidLine(candidate)) {
        current = candidate;
        break;
      }
  }
  return ExpiryFrom(head, ugc, current, clock);
}

}  // namespace

// ---------------------------------------------------------------------------
// Kind.

namespace {

constexpr int Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
constexpr int W = Rgb(255, 255, 255), K = Rgb(0, 0, 0);

enum class Special { None, Statement, FloodLabel, Lakeshore, UrbanAdvisory };

struct Row {
  const char* category;  // or nullptr
  std::initializer_list<const char*> texts;
  const char* name;
  const char* label;
  const char* label2;  // the second label of the flood rows, the follow-up label of rows 16, 17, 69
  int back, fore;
  uint8_t newKind;
  Special special = Special::None;
};

// The rows without colours of their own in the classification table keep
// the unknown product's colours (white, black).
constexpr int kPlainBack = W, kPlainFore = K;

const Row kRows[] = {
    {"HWO",
     {"HAZARDOUS WEATHER OUTLOOK"},
     "Hazardous Weather Outlook",
     "HWO",
     nullptr,
     Rgb(128, 128, 128),
     W,
     kNewStatement},
    {nullptr,
     {"SIGNIFICANT WEATHER ADVISORY", "SIGNIFICANT WEATHER ALERT"},
     "Significant Weather Advisory",
     "SPS",
     nullptr,
     Rgb(128, 128, 128),
     W,
     kNewStatement},
    {"SPS",
     {"SPECIAL WEATHER STATEMENT"},
     "Special Weather Statement",
     "SPS",
     nullptr,
     Rgb(128, 128, 128),
     W,
     kNewStatement},
    {nullptr, {"AMBER ALERT", "CHILD ABDUCTION"}, "Amber Alert Message", "CEM", nullptr, K, W, kNewStatement},
    {nullptr, {"CIVIL EMERGENCY MESSAGE"}, "Civil Emergency Message", "CEM", nullptr, K, W, kNewStatement},
    {nullptr, {".NOW...", "SHORT TERM FORECAST"}, "Short Term Forecast", "NOW", nullptr, Rgb(255, 128, 0), K, 0},
    {nullptr,
     {"HI.A.", "INLAND HURRICANE WATCH"},
     "Inland Hurricane Watch",
     "NPW",
     nullptr,
     Rgb(224, 192, 224),
     K,
     kNewWatch},
    {nullptr,
     {"HI.W.", "INLAND HURRICANE WARNING"},
     "Inland Hurricane Warning",
     "NPW",
     nullptr,
     Rgb(255, 176, 255),
     K,
     kNewWarning},
    {nullptr,
     {"EXTREME WIND WARNING", "EW.W."},
     "Extreme Wind Warning",
     "NPW",
     nullptr,
     Rgb(255, 0, 0),
     K,
     kNewWarning},
    {nullptr, {"HU.W.", "HURRICANE WARNING"}, "Hurricane Warning", "HLS", nullptr, Rgb(255, 176, 255), K, kNewWarning},
    {nullptr, {"HU.A.", "HURRICANE WATCH"}, "Hurricane Watch", "HLS", nullptr, Rgb(224, 192, 224), K, kNewWatch},
    {nullptr,
     {"TI.A.", "INLAND TROPICAL STORM WATCH"},
     "Inland Tropical Storm Watch",
     "NPW",
     nullptr,
     Rgb(224, 192, 224),
     K,
     kNewWatch},
    {nullptr,
     {"TI.W.", "INLAND TROPICAL STORM WARNING"},
     "Inland Tropical Storm Warning",
     "NPW",
     nullptr,
     Rgb(255, 176, 255),
     K,
     kNewWarning},
    {nullptr,
     {"TR.W.", "TROPICAL STORM WARNING"},
     "Tropical Storm Warning",
     "HLS",
     nullptr,
     Rgb(224, 192, 224),
     K,
     kNewWarning},
    {nullptr,
     {"TR.A.", "TROPICAL STORM WATCH"},
     "Tropical Storm Watch",
     "HLS",
     nullptr,
     Rgb(224, 192, 224),
     K,
     kNewWatch},
    {nullptr, {"TO.W."}, "Tornado Warning", "TOR", "SVS", Rgb(255, 0, 0), W, kNewWarning, Special::Statement},
    {nullptr,
     {"SV.W."},
     "Severe Thunderstorm Warning",
     "SVW",
     "SVS",
     Rgb(255, 255, 0),
     K,
     kNewWarning,
     Special::Statement},
    {nullptr, {"TO.A."}, "Tornado Watch", "TOA", nullptr, Rgb(208, 0, 0), W, kNewWatch},
    {nullptr, {"SV.A."}, "Severe Thunderstorm Watch", "SVA", nullptr, Rgb(224, 224, 32), K, kNewWatch},
    {nullptr, {"FF.A.", "FLASH FLOOD WATCH"}, "Flash Flood Watch", "FFA", nullptr, Rgb(0, 128, 0), W, kNewWatch},
    {nullptr, {"FF.W."}, "Flash Flood Warning", "FFW", "FFS", Rgb(0, 255, 0), K, kNewWarning, Special::FloodLabel},
    {nullptr, {"FL.W."}, "River Flood Warning", "FLW", "FLS", Rgb(0, 255, 0), K, kNewWarning, Special::FloodLabel},
    {nullptr, {"FA.W."}, "Areal Flood Warning", "FLW", "FLS", Rgb(0, 255, 0), K, kNewWarning, Special::FloodLabel},
    {nullptr,
     {"LAKESHORE FLOOD WARNING", "COASTAL FLOOD WARNING", "CF.W.", "LS.W."},
     "Flood Warning",
     "CFW",
     nullptr,
     Rgb(32, 160, 160),
     K,
     kNewWarning,
     Special::Lakeshore},
    {nullptr,
     {"LAKESHORE FLOOD WATCH", "COASTAL FLOOD WATCH", "CF.A.", "LS.A."},
     "Flood Watch",
     "CFW",
     nullptr,
     Rgb(32, 160, 160),
     K,
     kNewWatch,
     Special::Lakeshore},
    {nullptr,
     {"LAKESHORE FLOOD ADVISORY", "COASTAL FLOOD ADVISORY", "CF.Y.", "LS.Y."},
     "Flood Advisory",
     "CFW",
     nullptr,
     Rgb(32, 160, 160),
     K,
     kNewAdvisory,
     Special::Lakeshore},
    {nullptr, {"FA.A.", "FLOOD WATCH", "FL.A."}, "Flood Watch", "FFA", nullptr, Rgb(0, 128, 0), W, kNewWatch},
    {nullptr,
     {"URBAN AND SMALL STREAM FLOOD ADVISORY", "URBAN/SMALL STREAM FLOOD ADVISORY", "URBAN FLOOD ADVISORY",
      "SMALL STREAM FLOOD ADVISORY", "FLOOD ADVISORY", "FL.Y.", "FA.Y"},
     "Flood Advisory",
     "FLS",
     nullptr,
     Rgb(0, 192, 0),
     K,
     kNewAdvisory,
     Special::UrbanAdvisory},
    {nullptr, {"FLOOD WARNING"}, "River Flood Warning", "FLW", nullptr, Rgb(0, 255, 0), K, kNewWarning},
    {nullptr, {"BZ.W.", "BLIZZARD WARNING"}, "Blizzard Warning", "WSW", nullptr, Rgb(255, 0, 0), W, kNewWarning},
    {nullptr, {"BZ.A.", "BLIZZARD WATCH"}, "Blizzard Watch", "WSW", nullptr, Rgb(16, 128, 224), W, kNewWatch},
    {nullptr,
     {"WS.W.", "WINTER STORM WARNING"},
     "Winter Storm Warning",
     "WSW",
     nullptr,
     Rgb(0, 0, 255),
     W,
     kNewWarning},
    {nullptr, {"HS.W.", "HEAVY SNOW WARNING"}, "Heavy Snow Warning", "WSW", nullptr, Rgb(0, 0, 255), W, kNewWarning},
    {nullptr, {"IS.W.", "ICE STORM WARNING"}, "Ice Storm Warning", "WSW", nullptr, Rgb(255, 0, 128), W, kNewWarning},
    {nullptr,
     {"LAKE SNOW WARNING", "LAKE EFFECT SNOW WARNING", "LE.W."},
     "Lake Effect Snow Warning",
     "WSW",
     nullptr,
     Rgb(0, 0, 255),
     W,
     kNewWarning},
    {nullptr,
     {"LAKE SNOW ADVISORY", "LAKE EFFECT SNOW ADVISORY", "LAKE EFFECT SNOW AND BLOWING SNOW ADVISORY", "LE.Y.",
      "LB.Y."},
     "Lake Effect Snow Advisory",
     "WSW",
     nullptr,
     Rgb(32, 192, 255),
     K,
     kNewAdvisory},
    {nullptr,
     {"LE.A.", "LAKE EFFECT SNOW WATCH"},
     "Lake Effect Snow Watch",
     "WSW",
     nullptr,
     Rgb(80, 128, 192),
     W,
     kNewWatch},
    {nullptr, {"WS.A.", "WINTER STORM WATCH"}, "Winter Storm Watch", "WSW", nullptr, Rgb(16, 128, 224), W, kNewWatch},
    {nullptr,
     {"WW.Y.", "WINTER WEATHER ADVISORY"},
     "Winter Weather Advisory",
     "WSW",
     nullptr,
     Rgb(32, 192, 255),
     K,
     kNewAdvisory},
    {nullptr,
     {"ZR.Y.", "FREEZING RAIN ADVISORY"},
     "Freezing Rain Advisory",
     "WSW",
     nullptr,
     Rgb(255, 0, 128),
     W,
     kNewAdvisory},
    {nullptr, {"IP.W.", "SLEET WARNING"}, "Sleet Warning", "WSW", nullptr, Rgb(255, 0, 128), W, kNewAdvisory},
    {nullptr, {"IP.Y.", "SLEET ADVISORY"}, "Sleet Advisory", "WSW", nullptr, Rgb(255, 0, 128), W, kNewAdvisory},
    {nullptr,
     {"SB.Y.", "SNOW AND BLOWING SNOW ADVISORY"},
     "Snow and Blowing Snow Advisory",
     "WSW",
     nullptr,
     Rgb(32, 192, 255),
     K,
     kNewAdvisory},
    {nullptr,
     {"BS.Y.", "BLOWING SNOW ADVISORY"},
     "Blowing Snow Advisory",
     "WSW",
     nullptr,
     Rgb(32, 192, 255),
     K,
     kNewAdvisory},
    {nullptr, {"SN.Y.", "SNOW ADVISORY"}, "Snow Advisory", "WSW", nullptr, Rgb(32, 192, 255), K, kNewAdvisory},
    {nullptr, {"FG.Y.", "DENSE FOG ADVISORY"}, "Dense Fog Advisory", "NPW", nullptr, Rgb(255, 255, 176), K, 0},
    {nullptr,
     {"ZF.Y.", "FREEZING FOG ADVISORY"},
     "Freezing Fog Advisory",
     "NPW",
     nullptr,
     Rgb(255, 255, 176),
     K,
     kNewAdvisory},
    {nullptr,
     {"AS.Y.", "AIR STAGNATION ADVISORY"},
     "Air Stagnation Advisory",
     "NPW",
     nullptr,
     kPlainBack,
     kPlainFore,
     0},
    {nullptr, {"HW.W.", "HIGH WIND WARNING"}, "High Wind Warning", "NPW", nullptr, Rgb(255, 176, 255), K, kNewWarning},
    {nullptr,
     {"WI.Y.", "WIND ADVISORY", "LW.Y.", "BW.Y."},
     "Wind Advisory",
     "NPW",
     nullptr,
     Rgb(224, 192, 224),
     K,
     kNewAdvisory},
    {nullptr,
     {"DU.Y.", "BLOWING DUST ADVISORY"},
     "Blowing Dust Advisory",
     "NPW",
     nullptr,
     Rgb(224, 192, 224),
     K,
     kNewAdvisory},
    {nullptr,
     {"DS.W.", "DUST STORM WARNING"},
     "Dust Storm Warning",
     "NPW",
     nullptr,
     Rgb(224, 192, 224),
     K,
     kNewAdvisory},
    {nullptr, {"SM.Y.", "DENSE SMOKE ADVISORY"}, "Dense Smoke Advisory", "NPW", nullptr, kPlainBack, kPlainFore, 0},
    {nullptr, {"FW.W.", "RED FLAG WARNING"}, "Fire Weather Warning", "NPW", nullptr, kPlainBack, kPlainFore, 0},
    {nullptr, {"HW.A.", "HIGH WIND WATCH"}, "High Wind Watch", "NPW", nullptr, Rgb(224, 192, 224), K, kNewWatch},
    {nullptr, {"FW.A."}, "Fire Weather Watch", "NPW", nullptr, Rgb(255, 160, 60), K, kNewWatch},
    {nullptr,
     {"WC.Y.", "WIND CHILL ADVISORY"},
     "Wind Chill Advisory",
     "WSW",
     nullptr,
     Rgb(224, 0, 224),
     W,
     kNewAdvisory},
    {nullptr, {"WC.W.", "WIND CHILL WARNING"}, "Wind Chill Warning", "WSW", nullptr, Rgb(160, 80, 208), W, kNewWarning},
    {nullptr, {"WC.A.", "WIND CHILL WATCH"}, "Wind Chill Watch", "WSW", nullptr, Rgb(208, 60, 208), W, kNewAdvisory},
    {nullptr,
     {"FZ.W.", "FREEZE WARNING", "HZ.W."},
     "Freeze Warning",
     "NPW",
     nullptr,
     Rgb(160, 80, 208),
     W,
     kNewWarning},
    {nullptr, {"HZ.A.", "HARD FREEZE WATCH"}, "Hard Freeze Watch", "NPW", nullptr, kPlainBack, kPlainFore, 0},
    {nullptr, {"FZ.A.", "FREEZE WATCH"}, "Freeze Watch", "NPW", nullptr, kPlainBack, kPlainFore, 0},
    {nullptr, {"FR.Y.", "FROST ADVISORY"}, "Frost Advisory", "NPW", nullptr, Rgb(224, 0, 224), W, kNewAdvisory},
    {nullptr, {"EH.W.", "HEAT WARNING"}, "Excessive Heat Warning", "NPW", nullptr, Rgb(255, 96, 0), K, kNewWarning},
    {nullptr, {"HT.Y.", "HEAT ADVISORY"}, "Heat Advisory", "NPW", nullptr, Rgb(255, 96, 0), K, kNewAdvisory},
    {nullptr, {"EH.A.", "HEAT WATCH"}, "Excessive Heat Watch", "NPW", nullptr, Rgb(255, 96, 0), K, 0},
    {nullptr, {"EC.W.", "COLD WARNING"}, "Extreme Cold Warning", "NPW", nullptr, kPlainBack, kPlainFore, 0},
    {nullptr, {"EC.A.", "COLD WATCH"}, "Exteme Cold Watch", "NPW", nullptr, kPlainBack, kPlainFore, 0},
    {nullptr,
     {"MA.W.", "SPECIAL MARINE WARNING", "LS.W."},
     "Special Marine Warning",
     "SMW",
     "MWS",
     Rgb(64, 192, 192),
     W,
     kNewWarning,
     Special::Statement},
    {nullptr, {"GL.W.", "GALE WARNING"}, "Gale Warning", "CFW", nullptr, Rgb(32, 160, 160), K, kNewWarning},
    {nullptr, {"SR.W.", "STORM WARNING"}, "Storm Warning", "CFW", nullptr, Rgb(32, 160, 160), K, kNewWarning},
    {nullptr,
     {"SC.Y.", "SMALL CRAFT ADVISORY", "SW.Y.", "SI.Y.", "RB.Y."},
     "Small Craft Advisory",
     "CFW",
     nullptr,
     Rgb(32, 160, 160),
     K,
     kNewAdvisory},
    {nullptr, {"SU.W.", "HEAVY SURF"}, "Heavy Surf Warning", "CFW", nullptr, Rgb(32, 160, 160), K, kNewWarning},
    {nullptr, {"SU.Y.", "HEAVY SURF"}, "Heavy Surf Advisory", "CFW", nullptr, Rgb(32, 160, 160), K, kNewAdvisory},
    {nullptr, {"CF.S."}, "Coastal Flood Statement", "CFW", nullptr, Rgb(32, 160, 160), K, kNewStatement},
    {"MWS", {}, "Marine Weather Statement", "MWS", nullptr, Rgb(32, 160, 160), K, kNewStatement},
    {nullptr, {"AIRPORT WEATHER WARNING"}, "Airport Weather Warning", "SPS", nullptr, Rgb(255, 255, 0), K, kNewWarning},
    {"LSR", {"LOCAL STORM REPORT"}, "Local Storm Report", "LSR", nullptr, Rgb(160, 160, 160), K, kNewStormReport},
};
constexpr size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

// The texts the classification tests besides the rows' own.
enum Extra {
  kCan,
  kExp,
  kCor,
  kExa,
  kExb,
  kExt,
  kCon,
  kNew,
  kTestMark,
  kTestBefore,
  kTestAfter,
  kLakeshore,
  kUrbanAndSmall,
  kUrbanSlash,
  kUrban,
  kSmallStream,
  kExtraCount
};
const char* const kExtraTexts[kExtraCount] = {".CAN.",
                                              ".EXP.",
                                              ".COR.",
                                              ".EXA.",
                                              ".EXB.",
                                              ".EXT.",
                                              ".CON.",
                                              ".NEW.",
                                              "/T.",
                                              "...TEST",
                                              "TEST...",
                                              "LAKESHORE",
                                              "URBAN AND SMALL STREAM FLOOD ADVISORY",
                                              "URBAN/SMALL STREAM FLOOD ADVISORY",
                                              "URBAN FLOOD ADVISORY",
                                              "SMALL STREAM FLOOD ADVISORY"};

// A VTEC phenomenon and significance, as a row writes it ("TO.W." or "FA.Y").
std::optional<uint32_t> VtecKey(std::string_view text) {
  if (text.size() < 4 || text.size() > 5 || !IsUpper(text[0]) || !IsUpper(text[1]) || text[2] != '.' ||
      !IsUpper(text[3]) || (text.size() == 5 && text[4] != '.'))
    return std::nullopt;
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[3])) << 16;
}

// Where a mark stands in a text, [begin, end): a text of the table that
// begins with "." or "/", or a VTEC string.
struct Mark {
  uint32_t begin, end;
  uint32_t vtec;  // the VTEC code; 0 for a text of the table
  uint16_t text;  // the text of the table
};

// A set of the texts of the table (Keywords), by their index.
class TextSet {
 public:
  static constexpr size_t kMax = 256;
  bool test(size_t k) const { return (words_[k >> 6] >> (k & 63) & 1) != 0; }
  void set(size_t k) { words_[k >> 6] |= uint64_t(1) << (k & 63); }
  // f(k) for every text of the set, in the order of the indexes.
  template <typename F>
  void Each(F f) const {
    for (size_t w = 0; w < words_.size(); ++w)
      for (uint64_t bits = words_[w]; bits; bits &= bits - 1) f(w * 64 + size_t(__builtin_ctzll(bits)));
  }

 private:
  std::array<uint64_t, kMax / 64> words_{};
};

// Every text the classification looks for, found in one pass over the text.
class Keywords {
 public:
  static constexpr size_t kMax = TextSet::kMax;
  static const Keywords& Instance() {
    static const Keywords keywords;
    return keywords;
  }

  int Index(std::string_view text) const {
    for (size_t k = 0; k < texts_.size(); ++k)
      if (texts_[k] == text) return int(k);
    return -1;
  }

  // Which texts beginning with a letter occur in the text, in one pass (the
  // texts beginning with "." or "/" are ScanMarks' business).  The text is
  // read as the classification prepares it: a CR LF is a blank, and a run of
  // blanks reads as half as many (each pair becomes one).  The table's words
  // are looked for where a word begins: an upper-case letter after a
  // character that is neither letter nor digit.
  void Scan(std::string_view text, TextSet& found) const {
    EachWord(
        text, [&](size_t k) { return !found.test(k); }, [&](size_t k, size_t, size_t) { found.set(k); });
  }

  // Every place a text of Scan's stands, for the stretches of the text to
  // take theirs from without reading the text again.
  void RecordWords(std::string_view text, std::vector<Mark>& words) const {
    words.clear();
    EachWord(
        text, [](size_t) { return true; },
        [&](size_t k, size_t begin, size_t end) {
          words.push_back({uint32_t(begin), uint32_t(end), 0, uint16_t(k)});
        });
  }

  // The texts that name a VTEC code ("TO.W."): found when the text's VTEC
  // strings hold the code.
  void MarkVtecTexts(const std::vector<uint32_t>& vtec, TextSet& found) const {
    for (uint32_t key : vtec)
      for (auto it = std::lower_bound(vtecTexts_.begin(), vtecTexts_.end(), std::make_pair(key, uint16_t(0)));
           it != vtecTexts_.end() && it->first == key; ++it)
        found.set(it->second);
  }

  // The texts that begin with "." or "/", and the VTEC codes: only the
  // positions of those two characters are looked at.
  void ScanMarks(std::string_view text, TextSet& found, std::vector<uint32_t>& vtec) const {
    EachMark(
        text, [&](size_t k) { return !found.test(k); }, [&](size_t k, size_t, size_t) { found.set(k); },
        [&](uint32_t key, size_t) {
          if (std::find(vtec.begin(), vtec.end(), key) == vtec.end()) vtec.push_back(key);
        });
  }

  // Every place a mark stands (what ScanMarks looks for), for the stretches
  // of the text to take theirs from without reading the text again.
  void RecordMarks(std::string_view text, std::vector<Mark>& marks) const {
    marks.clear();
    EachMark(
        text, [](size_t) { return true; },
        [&](size_t k, size_t begin, size_t end) {
          marks.push_back({uint32_t(begin), uint32_t(end), 0, uint16_t(k)});
        },
        [&](uint32_t key, size_t begin) {
          marks.push_back({uint32_t(begin), uint32_t(begin + 17), key, 0});
        });
  }

  // What ScanMarks finds in the stretch [begin, end) of a text whose marks
  // were recorded: the marks that stand wholly inside it.
  static void MarksIn(const std::vector<Mark>& marks, size_t begin, size_t end, TextSet& found,
                      std::vector<uint32_t>& vtec) {
    for (const Mark& m : marks) {
      if (m.begin < begin || m.end > end) continue;
      if (m.vtec == 0)
        found.set(m.text);
      else if (std::find(vtec.begin(), vtec.end(), m.vtec) == vtec.end())
        vtec.push_back(m.vtec);
    }
  }

  // Whether a text occurs, read as the classification prepares it.
  static bool Occurs(std::string_view text, std::string_view t) {
    const std::string_view firstWord = t.substr(0, t.find(' '));
    for (size_t p = text.find(firstWord); p != std::string_view::npos; p = text.find(firstWord, p + 1))
      if (MatchAt(text.data(), text.size(), p, t)) return true;
    return false;
  }

  // The first row (in the table's order) that names one of the texts, or
  // whose category is the product's (CategoryRow); kRowCount when none does.
  size_t FirstRow(const TextSet& words, size_t categoryRow) const {
    size_t row = categoryRow;
    words.Each([&](size_t k) { row = std::min(row, size_t(firstRow_[k])); });
    return row;
  }
  // The first row whose category is the given one; kRowCount when none is.
  size_t CategoryRow(std::string_view category) const {
    for (const auto& [name, row] : categoryRows_)
      if (category == name) return row;
    return kRowCount;
  }
  // The first row (in the table's order) that names a VTEC code; kRowCount when none does.
  size_t FirstRowOf(uint32_t key) const {
    const auto it = std::lower_bound(vtecRows_.begin(), vtecRows_.end(), std::make_pair(key, size_t(0)));
    return it != vtecRows_.end() && it->first == key ? it->second : kRowCount;
  }
  const QString& Name(size_t row) const { return names_[row]; }
  const QString& Label(size_t row) const { return labels_[row]; }
  const QString& Label2(size_t row) const { return labels2_[row]; }
  const std::vector<uint32_t>& RowVtec(size_t row) const { return rowVtec_[row]; }
  int Extra(int e) const { return extra_[size_t(e)]; }

 private:
  Keywords() {
    auto add = [this](std::string_view t) {
      const int existing = Index(t);
      if (existing >= 0) return existing;
      texts_.push_back(t);
      return int(texts_.size() - 1);
    };
    for (size_t r = 0; r < kRowCount; ++r) {
      names_.push_back(QString::fromLatin1(kRows[r].name));
      labels_.push_back(QString::fromLatin1(kRows[r].label));
      labels2_.push_back(kRows[r].label2 ? QString::fromLatin1(kRows[r].label2) : QString());
      rowTexts_.emplace_back();
      rowVtec_.emplace_back();
      for (const char* t : kRows[r].texts) {
        rowTexts_.back().push_back(add(t));
        if (auto key = VtecKey(t)) rowVtec_.back().push_back(*key);
      }
    }
    for (int e = 0; e < kExtraCount; ++e) extra_[size_t(e)] = add(kExtraTexts[e]);
    // Each VTEC code with the first row that names it, sorted by code.
    for (size_t r = kRowCount; r-- > 0;)
      for (uint32_t key : rowVtec_[r]) {
        auto it = std::find_if(vtecRows_.begin(), vtecRows_.end(), [key](const auto& e) { return e.first == key; });
        if (it != vtecRows_.end())
          it->second = r;
        else
          vtecRows_.emplace_back(key, r);
      }
    std::sort(vtecRows_.begin(), vtecRows_.end());
    // Each text with the first row that names it; the texts that name a VTEC code by their code.
    firstRow_.assign(texts_.size(), uint16_t(kRowCount));
    for (size_t r = kRowCount; r-- > 0;)
      for (int k : rowTexts_[r]) firstRow_[size_t(k)] = uint16_t(r);
    for (size_t k = 0; k < texts_.size(); ++k)
      if (const auto key = VtecKey(texts_[k])) vtecTexts_.emplace_back(*key, uint16_t(k));
    std::sort(vtecTexts_.begin(), vtecTexts_.end());
    for (size_t r = 0; r < kRowCount; ++r)
      if (kRows[r].category) categoryRows_.emplace_back(kRows[r].category, r);
    // The texts by their first two characters, as one flat table; a bit per
    // pair tells at once whether any text begins with it.
    pairStart_.assign(65537, 0);
    auto pairOf = [](std::string_view t) { return size_t(uint8_t(t[0])) | size_t(uint8_t(t[1])) << 8; };
    for (std::string_view t : texts_) ++pairStart_[pairOf(t) + 1];
    for (size_t i = 1; i < pairStart_.size(); ++i) pairStart_[i] += pairStart_[i - 1];
    pairTexts_.resize(texts_.size());
    std::vector<uint32_t> next(pairStart_.begin(), pairStart_.end() - 1);
    for (size_t k = 0; k < texts_.size(); ++k) pairTexts_[next[pairOf(texts_[k])]++] = uint16_t(k);
    // The texts that begin with "." or "/", by their second character.
    for (size_t k = 0; k < texts_.size(); ++k) {
      if (texts_[k][0] == '.') dotNext_[uint8_t(texts_[k][1])].push_back(uint16_t(k));
      if (texts_[k][0] == '/') slashNext_[uint8_t(texts_[k][1])].push_back(uint16_t(k));
    }
    // The two characters after the "." of the texts that begin with one;
    // a text of two characters stands before any character.
    for (std::string_view t : texts_) {
      if (t[0] != '.') continue;
      for (int c = 0; c < 256; ++c)
        if (t.size() > 2 ? c == uint8_t(t[2]) : true) {
          const size_t pair = size_t(uint8_t(t[1])) | size_t(c) << 8;
          dotPairs_[pair >> 6] |= uint64_t(1) << (pair & 63);
        }
    }
#ifndef QT_NO_DEBUG
    // A mark ends its length after its start (EachMark): no blank in it.
    for (std::string_view t : texts_) Q_ASSERT((t[0] != '.' && t[0] != '/') || t.find(' ') == std::string_view::npos);
#endif
    // The first three characters a text can begin with; a blank may stand
    // in the text as a CR (of a CR LF).
    auto mark = [this](char a, char b, char c) {
      const size_t h = Hash3(a, b, c);
      threeBits_[h >> 6] |= uint64_t(1) << (h & 63);
      first_[uint8_t(a)] = true;
      const size_t pair = size_t(uint8_t(a)) | size_t(uint8_t(b)) << 8;
      pairBits_[pair >> 6] |= uint64_t(1) << (pair & 63);
    };
    for (std::string_view t : texts_) {
      const char third = t.size() > 2 ? t[2] : '\0';
      mark(t[0], t[1], third);
      if (third == ' ') mark(t[0], t[1], '\r');
    }
    // Every start of a VTEC string ("/O.", "/T.", "/E.", "/X.").
    for (char k : {'O', 'T', 'E', 'X'}) mark('/', k, '.');
  }

  static size_t Hash3(char a, char b, char c) {
    return (size_t(uint8_t(a)) * 2654435761u ^ size_t(uint8_t(b)) * 40503u ^ size_t(uint8_t(c)) * 97u) & 0xFFFF;
  }

  // Whether t stands at p of the prepared reading of s.
  static bool MatchAt(const char* s, size_t n, size_t p, std::string_view t) { return MatchEnd(s, n, p, t) != 0; }

  // Where t ends when it stands at p of the prepared reading of s; 0 when
  // it does not.
  static size_t MatchEnd(const char* s, size_t n, size_t p, std::string_view t) {
    size_t q = p;
    for (size_t k = 0; k < t.size(); ++k) {
      if (t[k] != ' ') {
        if (q >= n || s[q] != t[k]) return 0;
        ++q;
        continue;
      }
      size_t want = 1;
      while (k + 1 < t.size() && t[k + 1] == ' ') ++want, ++k;
      size_t run = 0;
      while (q < n) {
        if (s[q] == ' ') {
          ++run;
          ++q;
        } else if (s[q] == '\r' && q + 1 < n && s[q + 1] == '\n') {
          ++run;
          q += 2;
        } else {
          break;
        }
      }
      if ((run + 1) / 2 != want) return 0;
    }
    return q;
  }

  // "/O.NEW.KLWX.MA.W.0091." and the like: the phenomenon and significance.
  static std::optional<uint32_t> ReadVtec(std::string_view s) {
    if (s[2] != '.' || s[6] != '.' || s[11] != '.' || s[14] != '.' || s[16] != '.') return std::nullopt;
    if (!IsUpper(s[1]) || !IsUpper(s[12]) || !IsUpper(s[13]) || !IsUpper(s[15])) return std::nullopt;
    return uint32_t(uint8_t(s[12])) | uint32_t(uint8_t(s[13])) << 8 | uint32_t(uint8_t(s[15])) << 16;
  }

  // Every text of Scan's in the text: found(k, begin, end) where one stands
  // (want(k) is asked first).
  template <typename Want, typename Found>
  void EachWord(std::string_view text, Want want, Found found) const {
    const size_t n = text.size();
    const char* s = text.data();
    auto candidate = [&](size_t p) {
      if (p + 2 >= n) return;
      const size_t pair = size_t(uint8_t(s[p])) | size_t(uint8_t(s[p + 1])) << 8;
      if (!(pairBits_[pair >> 6] & (uint64_t(1) << (pair & 63)))) return;
      const size_t three = Hash3(s[p], s[p + 1], s[p + 2]);
      if (!(threeBits_[three >> 6] & (uint64_t(1) << (three & 63)))) return;
      for (uint32_t j = pairStart_[pair]; j < pairStart_[pair + 1]; ++j) {
        const uint16_t k = pairTexts_[j];
        if (!want(k)) continue;
        if (const size_t end = MatchEnd(s, n, p, texts_[k])) found(k, p, end);
      }
    };
    auto wordChar = [](char c) { return IsLetter(c) || IsDigit(c); };
    size_t p = 0;
#if defined(__SSE2__)
    // Sixteen characters at a time: the word starts of the block as bits.
    bool previousWord = false;
    const __m128i atBefore = _mm_set1_epi8('A' - 1), zAfter = _mm_set1_epi8('Z' + 1);
    const __m128i lowerAtBefore = _mm_set1_epi8('a' - 1), lowerZAfter = _mm_set1_epi8('z' + 1);
    const __m128i zeroBefore = _mm_set1_epi8('0' - 1), nineAfter = _mm_set1_epi8('9' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; p + 16 <= n; p += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
      const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(b, atBefore), _mm_cmplt_epi8(b, zAfter));
      const __m128i folded = _mm_or_si128(b, caseBit);
      const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, lowerAtBefore), _mm_cmplt_epi8(folded, lowerZAfter));
      const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(b, zeroBefore), _mm_cmplt_epi8(b, nineAfter));
      const unsigned word = unsigned(_mm_movemask_epi8(_mm_or_si128(letter, digit)));
      unsigned starts = unsigned(_mm_movemask_epi8(upper)) & ~((word << 1) | (previousWord ? 1u : 0u)) & 0xFFFFu;
      previousWord = (word & 0x8000u) != 0;
      while (starts) {
        candidate(p + size_t(__builtin_ctz(starts)));
        starts &= starts - 1;
      }
    }
#endif
    for (; p < n; ++p)
      if (IsUpper(s[p]) && (p == 0 || !wordChar(s[p - 1]))) candidate(p);
  }

  // Every mark of the text: found(k, begin, end) where a text that begins
  // with "." or "/" stands (want(k) is asked first), vtec(code, begin) where
  // a VTEC string does.  The marks hold no blank, so a mark ends its length
  // after its start.
  template <typename Want, typename Found, typename Vtec>
  void EachMark(std::string_view text, Want want, Found found, Vtec vtec) const {
    const char* s = text.data();
    const size_t n = text.size();
    const size_t testAfter = size_t(extra_[kTestAfter]);
    auto at = [&](size_t p) {
      const bool slash = s[p] == '/';
      if (slash && p + 17 <= n)
        if (const auto key = ReadVtec(text.substr(p, 17))) vtec(*key, p);
      // "TEST..." ends at the dots it begins with.
      if (!slash && p >= 4 && s[p - 1] == 'T' && want(testAfter) && MatchAt(s, n, p - 4, "TEST..."))
        found(testAfter, p - 4, p + 3);
      if (p + 1 >= n) return;
      const std::vector<uint16_t>& next = (slash ? slashNext_ : dotNext_)[uint8_t(s[p + 1])];
      for (uint16_t k : next)
        if (want(k) && MatchAt(s, n, p, texts_[k])) found(k, p, p + texts_[k].size());
    };
    // A "." is looked at where a text can begin with it (the two characters
    // after it, dotPairs_) or "TEST..." end at it.
    auto dotMayMark = [&](size_t p) {
      if (p + 2 >= n || (p >= 4 && s[p - 1] == 'T')) return true;
      const size_t pair = size_t(uint8_t(s[p + 1])) | size_t(uint8_t(s[p + 2])) << 8;
      return (dotPairs_[pair >> 6] >> (pair & 63) & 1) != 0;
    };
    size_t p = 0;
#if defined(__SSE2__)
    const __m128i dot = _mm_set1_epi8('.'), slash = _mm_set1_epi8('/');
    for (; p + 16 <= n; p += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
      // The places looked at, in order: every "/", and the "."s that may mark.
      unsigned looked = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, slash)));
      for (unsigned dots = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, dot))); dots; dots &= dots - 1)
        if (const size_t q = p + size_t(__builtin_ctz(dots)); dotMayMark(q)) looked |= 1u << (q - p);
      for (; looked; looked &= looked - 1) at(p + size_t(__builtin_ctz(looked)));
    }
#endif
    for (; p < n; ++p)
      if (s[p] == '/' || (s[p] == '.' && dotMayMark(p))) at(p);
  }

  std::vector<std::string_view> texts_;
  std::array<std::vector<uint16_t>, 256> dotNext_, slashNext_;
  std::array<bool, 256> first_{};
  std::array<uint64_t, 65536 / 64> pairBits_{};
  std::array<uint64_t, 65536 / 64> threeBits_{};
  std::array<uint64_t, 65536 / 64> dotPairs_{};
  std::vector<uint32_t> pairStart_;
  std::vector<uint16_t> pairTexts_;
  std::vector<std::vector<int>> rowTexts_;
  std::vector<QString> names_, labels_, labels2_;
  std::vector<std::vector<uint32_t>> rowVtec_;
  std::vector<std::pair<uint32_t, size_t>> vtecRows_;
  std::vector<uint16_t> firstRow_;
  std::vector<std::pair<uint32_t, uint16_t>> vtecTexts_;
  std::vector<std::pair<std::string_view, size_t>> categoryRows_;  // the rows with a category, in order
  std::array<int, kExtraCount> extra_{};
};

// The VTEC phenomena by their two letters, as the NWS names them, for the
// products whose codes no row of the table names.
struct Phenomenon {
  const char code[3];
  const char* name;
};
const Phenomenon kPhenomena[] = {
    {"AF", "Ashfall"},
    {"AS", "Air Stagnation"},
    {"BH", "Beach Hazards"},
    {"BS", "Blowing Snow"},
    {"BW", "Brisk Wind"},
    {"BZ", "Blizzard"},
    {"CF", "Coastal Flood"},
    {"CW", "Cold Weather"},
    {"DF", "Debris Flow"},
    {"DS", "Dust Storm"},
    {"DU", "Blowing Dust"},
    {"EC", "Extreme Cold"},
    {"EH", "Excessive Heat"},
    {"EW", "Extreme Wind"},
    {"FA", "Areal Flood"},
    {"FF", "Flash Flood"},
    {"FG", "Dense Fog"},
    {"FL", "Flood"},
    {"FR", "Frost"},
    {"FW", "Fire Weather"},
    {"FZ", "Freeze"},
    {"GL", "Gale"},
    {"HF", "Hurricane Force Wind"},
    {"HI", "Inland Hurricane"},
    {"HS", "Heavy Snow"},
    {"HT", "Heat"},
    {"HU", "Hurricane"},
    {"HW", "High Wind"},
    {"HY", "Hydrologic"},
    {"HZ", "Hard Freeze"},
    {"IP", "Sleet"},
    {"IS", "Ice Storm"},
    {"LB", "Lake Effect Snow and Blowing Snow"},
    {"LE", "Lake Effect Snow"},
    {"LO", "Low Water"},
    {"LS", "Lakeshore Flood"},
    {"LW", "Lake Wind"},
    {"MA", "Marine"},
    {"MF", "Dense Fog"},
    {"MH", "Ashfall"},
    {"MS", "Dense Smoke"},
    {"RB", "Small Craft for Rough Bar"},
    {"RP", "Rip Current"},
    {"SB", "Snow and Blowing Snow"},
    {"SC", "Small Craft"},
    {"SE", "Hazardous Seas"},
    {"SI", "Small Craft for Winds"},
    {"SM", "Dense Smoke"},
    {"SN", "Snow"},
    {"SQ", "Snow Squall"},
    {"SR", "Storm"},
    {"SS", "Storm Surge"},
    {"SU", "High Surf"},
    {"SV", "Severe Thunderstorm"},
    {"SW", "Small Craft for Hazardous Seas"},
    {"TI", "Inland Tropical Storm"},
    {"TO", "Tornado"},
    {"TR", "Tropical Storm"},
    {"TS", "Tsunami"},
    {"TY", "Typhoon"},
    {"UP", "Heavy Freezing Spray"},
    {"WC", "Wind Chill"},
    {"WI", "Wind"},
    {"WS", "Winter Storm"},
    {"WW", "Winter Weather"},
    {"XH", "Extreme Heat"},
    {"ZF", "Freezing Fog"},
    {"ZR", "Freezing Rain"},
};

// The significances a grid row is made for: their word, colours and kind of new product.
struct Significance {
  char code;
  const char* word;
  int back, fore;
  uint8_t newKind;
};
const Significance kSignificances[] = {
    {'W', "Warning", Rgb(255, 176, 255), K, kNewWarning},
    {'A', "Watch", Rgb(224, 192, 224), K, kNewWatch},
    {'Y', "Advisory", Rgb(255, 255, 176), K, kNewAdvisory},
    {'S', "Statement", Rgb(128, 128, 128), W, kNewStatement},
};

// The kind a VTEC code names by itself ("SQ.W": "Snow Squall Warning"), for
// a phenomenon the NWS names and a significance of a warning, watch,
// advisory or statement; false for any other code.
bool KindOfVtec(uint32_t key, Kind& kind) {
  const char phenomenon[3] = {char(key & 0xFF), char(key >> 8 & 0xFF), '\0'};
  const char significance = char(key >> 16 & 0xFF);
  const Phenomenon* p = std::find_if(std::begin(kPhenomena), std::end(kPhenomena), [&](const Phenomenon& e) {
    return e.code[0] == phenomenon[0] && e.code[1] == phenomenon[1];
  });
  const Significance* s = std::find_if(std::begin(kSignificances), std::end(kSignificances),
                                       [&](const Significance& e) { return e.code == significance; });
  if (p == std::end(kPhenomena) || s == std::end(kSignificances)) return false;
  kind.displayName = QLatin1String(p->name) + QLatin1Char(' ') + QLatin1String(s->word);
  kind.back = s->back;
  kind.fore = s->fore;
  kind.newKinds |= s->newKind;
  return true;
}

// The product's title lines in upper case: the lines before the issuing
// office's "National Weather Service" line (at most the first eight lines).
// The text is the thread's own, kept until the next call.
std::string_view TitleLines(std::string_view text) {
  thread_local std::string title;
  thread_local Lines lines;
  title.clear();
  lines.clear();
  SplitLinesInto(text, lines, 8);
  for (std::string_view line : lines) {
    if (ContainsNoCase(line, "NATIONAL WEATHER SERVICE")) break;
    const size_t at = title.size();
    title.resize(at + line.size() + 2);
    char* to = title.data() + at;
    for (char c : line) *to++ = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    to[0] = '\r';
    to[1] = '\n';
  }
  return title;
}

}  // namespace

namespace {

// The words (Scan's finds) of a product's text, recorded by the first
// reading in full of the text or of one of its stretches.
struct RecordedWords {
  std::string_view text;
  std::vector<Mark> hits;
  bool read = false;
};

// The marks recorded of a product's text, and the stretch of that text
// that is being classified.
struct RecordedMarks {
  const std::vector<Mark>& marks;
  size_t begin, end;
  RecordedWords& words;
};

// Classify; the marks are taken from those recorded when given.
Kind ClassifyText(std::string_view text, std::string_view category, const RecordedMarks* recorded) {
  const Keywords& kw = Keywords::Instance();
  TextSet found;
  thread_local std::vector<uint32_t> vtec;  // scratch kept from product to product
  vtec.clear();
  // First the marks that begin with "." or "/" (VTEC strings, actions, test
  // marks): a quick pass over those characters alone.
  if (recorded)
    Keywords::MarksIn(recorded->marks, recorded->begin, recorded->end, found, vtec);
  else
    kw.ScanMarks(text, found, vtec);
  bool fullScan = false;
  auto has = [&](int e) {
    const size_t k = size_t(kw.Extra(e));
    if (found.test(k) || fullScan || kExtraTexts[e][0] == '.' || kExtraTexts[e][0] == '/') return found.test(k);
    return kw.Occurs(text, kExtraTexts[e]);
  };
  // The rows in the table's order: the first whose category is the
  // product's or that names a text found.
  const size_t categoryRow = kw.CategoryRow(category);

  // A product with VTEC: its own codes decide, in the table's order; the
  // headline words are for products without (or with codes no row names).
  const Row* match = nullptr;
  if (!vtec.empty()) {
    size_t best = categoryRow;
    for (uint32_t key : vtec) best = std::min(best, kw.FirstRowOf(key));
    if (best < kRowCount) match = &kRows[best];
  }
  auto walk = [&](const TextSet& words) {
    const size_t row = kw.FirstRow(words, categoryRow);
    if (row < kRowCount) match = &kRows[row];
  };
  if (!match) {
    // Every text of the table, in one pass.
    kw.MarkVtecTexts(vtec, found);
    if (recorded) {
      RecordedWords& words = recorded->words;
      if (!words.read) kw.RecordWords(words.text, words.hits);
      words.read = true;
      Keywords::MarksIn(words.hits, recorded->begin, recorded->end, found, vtec);
    } else {
      kw.Scan(text, found);
    }
    fullScan = true;
    walk(found);
  }
  if (!match) {
    // Today's products write their title in mixed case ("Civil Emergency
    // Message"): the title lines, above the issuing office's line, are
    // matched without regard to case; the prose below them never is.
    TextSet title;
    kw.Scan(TitleLines(text), title);
    walk(title);
  }

  Kind kind;
  if (!match) {
    kind.displayName = QStringLiteral("Unknown");
    kind.label = QStringLiteral("CHK");
    kind.back = kPlainBack;
    kind.fore = kPlainFore;
    // A kind the table lacks that the product's own VTEC code names: its
    // name, and the colours of its significance.
    for (uint32_t key : vtec)
      if (KindOfVtec(key, kind)) break;
  } else {
    const size_t row = size_t(match - kRows);
    QString name = kw.Name(row);
    QString label = kw.Label(row);
    kind.back = match->back;
    kind.fore = match->fore;
    kind.newKinds |= match->newKind;
    switch (match->special) {
      case Special::None:
        break;
      case Special::Statement:
        // A follow-up statement of a warning.
        if (has(kCan) || has(kCon) || has(kExp)) {
          label = kw.Label2(row);
          if (label == QLatin1String("SVS")) {
            kind.back = Rgb(160, 80, 0);
            kind.fore = Rgb(255, 255, 255);
          } else {
            kind.back = Rgb(32, 224, 224);
            kind.fore = Rgb(0, 0, 0);
          }
          kind.newKinds |= kNewStatement;
        }
        break;
      case Special::FloodLabel:
        if (!(has(kExt) || has(kNew) || has(kExa) || has(kExb))) label = kw.Label2(row);
        break;
      case Special::Lakeshore:
        name = (has(kLakeshore) ? QStringLiteral("Lakeshore ") : QStringLiteral("Coastal ")) + name;
        break;
      case Special::UrbanAdvisory:
        if (has(kUrbanAndSmall) || has(kUrbanSlash))
          name = QStringLiteral("Urban/Small Stream Flood Advisory");
        else if (has(kUrban))
          name = QStringLiteral("Urban Flood Advisory");
        else if (has(kSmallStream))
          name = QStringLiteral("Small Stream Flood Advisory");
        break;
    }
    kind.displayName = name;
    kind.label = label;
  }

  // The VTEC action; each test that holds replaces the one before.
  QString suffix;
  if (has(kCan)) {
    suffix = QStringLiteral(" - Cancellation");
    kind.newKinds |= kNewStatement;
  }
  if (has(kExp)) {
    suffix = QStringLiteral(" - Expiration");
    kind.newKinds |= kNewStatement;
  }
  if (has(kCor)) suffix = QStringLiteral(" - Correction");
  if (has(kExa) || has(kExb)) suffix = QStringLiteral(" - Expansion");
  if (has(kExt)) suffix = QStringLiteral(" - Extension");
  if (has(kCon)) suffix = QStringLiteral(" - Update");
  if (has(kNew)) suffix.clear();
  kind.displayName += suffix;
  if (has(kTestMark) || (has(kTestBefore) && has(kTestAfter))) kind.displayName += QStringLiteral(" - TEST");
  return kind;
}

}  // namespace

Kind Classify(std::string_view text, std::string_view category) { return ClassifyText(text, category, nullptr); }

// ---------------------------------------------------------------------------
// Segments and the whole product.

namespace {

// Whether the line can be a UGC line to the store (IsStoreUgcLine): a quick test first.
bool MayBeStoreUgcLine(std::string_view l) {
  return l.size() >= 7 && (l.back() == '-' || l.back() == '>' || IsBlank(l.back()));
}

uint32_t OffsetIn(std::string_view text, std::string_view part) { return uint32_t(part.data() - text.data()); }

// The trailer: everything after the text's last "$$".
void SetTrailer(std::string_view text, Segments& segments) {
  const size_t lastEnd = text.rfind("$$");
  if (lastEnd == std::string_view::npos) return;
  const std::string_view trailer = text.substr(lastEnd + 2);
  segments.trailer = QByteArray(trailer.data(), qsizetype(trailer.size()));
}

// The index of the line of the text that holds the offset (the last line
// that begins at or before it).
size_t LineAt(const Lines& lines, std::string_view text, uint32_t offset) {
  const char* at = text.data() + offset;
  const auto after =
      std::upper_bound(lines.begin(), lines.end(), at, [](const char* p, std::string_view l) { return p < l.data(); });
  return size_t(after - lines.begin()) - 1;
}

// Cuts segments.text into its header and parts; lines are its lines, views
// into it, and ugcLines the indices of those the decoder reads as UGC lines
// (ascending).  header receives the header's lines.
void CutSegments(const Lines& lines, const BlockStarts& ugcLines, Segments& result, Lines& header) {
  header.clear();
  if (lines.empty()) return;
  const std::string_view text(result.text.constData(), size_t(result.text.size()));
  // A UGC line to the store: a line of the store's form that the decoder
  // reads as a UGC line, or that begins as one (a garbled line the decoder
  // reads no codes from); prose that ends in a number and "-" is none.
  const auto storeUgcLine = [&](size_t k) {
    return MayBeStoreUgcLine(lines[k]) && IsStoreUgcLine(lines[k]) &&
           (std::binary_search(ugcLines.begin(), ugcLines.end(), uint32_t(k)) || BeginsLikeUgcLine(lines[k]));
  };
  // The header: the first line, then every line up to the first UGC line,
  // each without the blanks at its ends (its tabs stay: the part files are
  // made as they always were).
  header.push_back(lines[0]);
  size_t i = 1;
  std::string_view line;
  bool productHasUgc = false;
  while (i < lines.size()) {
    line = TrimBlanks(lines[i]);
    if (storeUgcLine(i++)) {
      productHasUgc = true;
      break;
    }
    header.push_back(line);
  }
  qsizetype size = -2;
  for (std::string_view l : header) size += qsizetype(l.size()) + 2;
  result.header = QByteArray(size, Qt::Uninitialized);
  char* to = result.header.data();
  for (size_t h = 0; h < header.size(); ++h) {
    if (h > 0) {
      std::memcpy(to, "\r\n", 2);
      to += 2;
    }
    std::memcpy(to, header[h].data(), header[h].size());
    to += header[h].size();
  }
  // The part being read begins with the line start, the first part with
  // the UGC line trimmed; it ends with the next line that holds a "$$".
  size_t start = i - 1;
  std::string_view startLine = line;
  bool currentHasUgc = productHasUgc;
  while (i < lines.size()) {
    const size_t at = text.find("$$", OffsetIn(text, lines[i]));
    if (at == std::string_view::npos) break;
    const size_t last = LineAt(lines, text, uint32_t(at));
    for (size_t k = i; k <= last && !currentHasUgc; ++k)
      if (storeUgcLine(k)) currentHasUgc = true;
    const uint32_t end = OffsetIn(text, lines[last]) + uint32_t(lines[last].size());
    // A segment without a UGC line would concern every user: it stays with
    // the part before it, as do segments past the last part there is room for.
    const bool ownPart =
        result.parts.empty() || ((currentHasUgc || !productHasUgc) && result.parts.size() < size_t(kMaxSegments));
    if (ownPart) {
      Segment s;
      s.first = OffsetIn(text, startLine);
      s.firstSize = uint32_t(startLine.size());
      s.rest = OffsetIn(text, lines[start]) + uint32_t(lines[start].size());
      s.restSize = end - s.rest;
      result.parts.push_back(std::move(s));
    } else {
      result.parts.back().restSize = end - result.parts.back().rest;
    }
    i = last + 1;
    if (i < lines.size()) {
      start = i;
      startLine = lines[i];
    }
    currentHasUgc = false;
  }
  // Lines after the last "$$" line that begin a UGC line are a segment cut
  // short (a copy cut inside it), not a trailer for every part: the parts
  // then end with the "$$" line's own end.
  const size_t lastEnd = text.rfind("$$");
  const size_t after = lastEnd == std::string_view::npos ? lines.size() : LineAt(lines, text, uint32_t(lastEnd)) + 1;
  for (size_t k = after; k < lines.size() && !result.trailer.isEmpty(); ++k) {
    if (!storeUgcLine(k) && !BeginsLikeUgcLine(lines[k])) continue;
    // (The trailer's first line ends at its first CR or LF, a CR right before an LF with the LF.)
    const qsizetype cr = result.trailer.indexOf('\r'), lf = result.trailer.indexOf('\n');
    const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
    if (end >= 0) result.trailer.truncate(end + (end == cr && end + 1 == lf ? 2 : 1));
    break;
  }
}

// The parts' UGC texts one after another.  When they make the product's
// UGC text and each begins afresh (with a state, after a text that ends in
// "-"), the product's expansion is its parts' expansions one after another,
// and its codes need not be expanded again (MergeCodes).
struct UgcTiling {
  std::string joined;
  size_t codes = 0;
  bool fresh = true;

  void Clear() {
    joined.clear();
    codes = 0;
    fresh = true;
  }
  void Add(std::string_view text, const UgcCodes& ugc) {
    if (ugc.tooMany) fresh = false;
    codes += size_t(ugc.codes.size());
    if (text.empty()) return;
    if (!joined.empty() && (joined.back() != '-' || !IsPrefix(text.substr(0, 3)))) fresh = false;
    joined.append(text);
  }
  bool Makes(std::string_view productText) const {
    return fresh && codes <= size_t(kMaxUgcCodes) && joined == productText;
  }
};

// The product's codes, states and zone flag from its parts' (UgcTiling),
// count codes in all.  The parts' codes are the decoder's, in Latin-1.
void MergeCodes(const std::vector<Segment>& parts, size_t count, UgcCodes& into) {
  UgcAdder adder(into);
  bool reserved = false;
  for (const Segment& s : parts) {
    if (!s.ugc.codes.isEmpty() && !into.codes.isEmpty() && !reserved) {
      into.codes.reserve(qsizetype(count));
      reserved = true;
    }
    adder.AddAll(s.ugc.codes);
    if (s.ugc.states.isEmpty()) continue;
    if (into.states.isEmpty()) {
      into.states = s.ugc.states;
    } else {
      for (qsizetype i = 0; i + 2 <= s.ugc.states.size(); i += 4) {
        const QStringView state = QStringView(s.ugc.states).mid(i, 2);
        if (!into.states.contains(state)) {
          into.states += QLatin1String(", ");
          into.states += state;
        }
      }
    }
    into.isZone = s.ugc.isZone;
  }
}

// Decodes each part as its part file reads, without writing that file: the
// lines of the header, of the part and of the trailer, views into the
// texts.  lines are the lines of segments.text, headerLines those of its
// header; marks and words, when given, those recorded of it; tiling, when
// given, receives the parts' UGC texts.
void DecodeParts(Segments& segments, const Lines& lines, const Lines& headerLines, std::string_view category,
                 const platform::Clock& clock, const std::vector<Mark>* marks, RecordedWords* words, UgcTiling* tiling,
                 const BlockStarts* starts) {
  if (segments.parts.empty()) return;
  const std::string_view text(segments.text.constData(), size_t(segments.text.size()));
  // The trailer's lines, its text ended as in the file.
  thread_local std::string trailerText, joined;
  trailerText.assign(segments.trailer.constData(), size_t(segments.trailer.size()));
  trailerText.append("\r\n");
  const Lines trailerLines = SplitLines(trailerText);
  // The trailer's first line continues the part's "$$" line.
  const std::string_view trailerFirst = trailerLines.empty() ? std::string_view() : trailerLines[0];
  // The header's share of the files' readings: its expiry head, and whether
  // a UGC block begins in it (else the UGC lines are read from the part on).
  const SharedExpiry sharedExpiry = ReadSharedExpiry(headerLines);
  const size_t h = headerLines.size();
  const bool headerUgc =
      std::any_of(headerLines.begin(), headerLines.end(), [](std::string_view l) { return ReadsAsBlockStart(l); });
  const size_t ugcFrom = headerUgc ? 0 : h;
  // Which lines of a part file start a UGC block: those of the product's
  // lines that it holds (starts), those of the header and of the trailer,
  // and the line the trailer's first joins.
  thread_local BlockStarts fileStarts, trailerStarts;
  if (starts) {
    trailerStarts.clear();
    for (size_t t = 1; t < trailerLines.size(); ++t)
      if (ReadsAsBlockStart(trailerLines[t])) trailerStarts.push_back(uint32_t(t));
  }
  thread_local Lines file;
  for (Segment& s : segments.parts) {
    const std::string_view firstLine = text.substr(s.first, s.firstSize);
    const size_t first = LineAt(lines, text, s.rest);
    const size_t last = s.restSize == 0 ? first : LineAt(lines, text, s.rest + s.restSize);
    file.assign(headerLines.begin(), headerLines.end());
    file.push_back(firstLine);
    if (last > first)
      file.insert(file.end(), lines.begin() + std::ptrdiff_t(first + 1), lines.begin() + std::ptrdiff_t(last + 1));
    if (!trailerFirst.empty()) {
      joined.assign(file.back());
      joined.append(trailerFirst);
      file.back() = joined;
    }
    if (trailerLines.size() > 1) file.insert(file.end(), trailerLines.begin() + 1, trailerLines.end());
    const BlockStarts* known = nullptr;
    if (starts) {
      // (The part's first line, its blanks trimmed or not, reads as the product's line.)
      fileStarts.clear();
      if (headerUgc)
        for (size_t k = 0; k < h; ++k)
          if (ReadsAsBlockStart(file[k])) fileStarts.push_back(uint32_t(k));
      const size_t joinedAt = h + last - first;  // the "$$" line, which the trailer's first line may join
      const bool joinedLine = !trailerFirst.empty();
      for (auto at = std::lower_bound(starts->begin(), starts->end(), uint32_t(first));
           at != starts->end() && *at <= last; ++at)
        if (!joinedLine || *at != last) fileStarts.push_back(uint32_t(h + *at - first));
      if (joinedLine && ReadsAsBlockStart(file[joinedAt])) fileStarts.push_back(uint32_t(joinedAt));
      for (const uint32_t t : trailerStarts) fileStarts.push_back(uint32_t(joinedAt + t));
      for (uint32_t& at : fileStarts) at -= uint32_t(ugcFrom);
      known = &fileStarts;
    }
    thread_local std::string ugcText;
    UgcCodes ugc;
    ReadUgcLines(file.data() + ugcFrom, file.size() - ugcFrom, ugcText, ugc.expiry, nullptr, known);
    if (!ugcText.empty()) ExpandUgc(ugcText, ugc);
    s.ugc = std::move(ugc);
    s.expiry = sharedExpiry.shared ? PartExpiry(sharedExpiry, file, h, s.ugc, clock) : DecodeExpiry(file, s.ugc, clock);
    if (tiling) {
      tiling->Add(ugcText, s.ugc);
      if (s.expiry.bad) tiling->fresh = false;
    }
    if (s.expiry.bad) s.ugc = UgcCodes();
    // The part's text is a stretch of the text unless the first part's
    // line lost blanks at its end.
    const bool stretch =
        s.first >= 2 && text[s.first - 2] == '\r' && text[s.first - 1] == '\n' && s.first + s.firstSize == s.rest;
    if (stretch && marks && words) {
      const size_t begin = s.first - 2, end = size_t(s.rest) + s.restSize;
      const RecordedMarks recorded{*marks, begin, end, *words};
      s.kind = ClassifyText(text.substr(begin, end - begin), category, &recorded);
    } else if (stretch) {
      s.kind = Classify(text.substr(s.first - 2, 2 + size_t(s.firstSize) + s.restSize), category);
    } else {
      const QByteArray partText = segments.PartText(s);
      s.kind = Classify(std::string_view(partText.constData(), size_t(partText.size())), category);
    }
  }
}

}  // namespace

QByteArray Segments::PartText(const Segment& part) const {
  QByteArray out;
  out.reserve(qsizetype(2 + part.firstSize + part.restSize));
  out.append("\r\n", 2);
  out.append(text.constData() + part.first, qsizetype(part.firstSize));
  out.append(text.constData() + part.rest, qsizetype(part.restSize));
  return out;
}

QByteArray Segments::FileText(const Segment& part) const {
  QByteArray out;
  out.reserve(header.size() + qsizetype(2 + part.firstSize + part.restSize) + trailer.size() + 2);
  out.append(header);
  out.append("\r\n", 2);
  out.append(text.constData() + part.first, qsizetype(part.firstSize));
  out.append(text.constData() + part.rest, qsizetype(part.restSize));
  out.append(trailer);
  out.append("\r\n", 2);
  return out;
}

Segments SplitSegments(std::string_view text) {
  Segments result;
  SetTrailer(text, result);
  // The parts stand in the text as its lines with CR LF line ends.
  const Lines original = SplitLines(text);
  qsizetype size = 0;
  for (std::string_view l : original) size += qsizetype(l.size()) + 2;
  result.text.reserve(size);
  for (std::string_view l : original) {
    result.text.append(l.data(), qsizetype(l.size()));
    result.text.append("\r\n", 2);
  }
  Lines header;
  const Lines lines = SplitLines(std::string_view(result.text.constData(), size_t(result.text.size())));
  CutSegments(lines, UgcLinesRead(lines), result, header);
  return result;
}

void DecodeSegments(Segments& segments, std::string_view category, const platform::Clock& clock) {
  const Lines lines = SplitLines(std::string_view(segments.text.constData(), size_t(segments.text.size())));
  // The header's lines, its text ended as in the file.
  const std::string header = segments.header.toStdString() + "\r\n";
  DecodeParts(segments, lines, SplitLines(header), category, clock, nullptr, nullptr, nullptr, nullptr);
}

namespace {

// The product's codes and kind, and its segments, each decoded.  The text's
// marks are read once, for the product and its parts; the parts stand in
// the product's text; the product's codes are its parts' when they make
// them.
void DecodeWithSegments(DecodedProduct& product, const Lines& lines, std::string_view category,
                        const platform::Clock& clock) {
  const std::string_view text(product.text.constData(), size_t(product.text.size()));
  thread_local std::string ugcText;
  thread_local BlockStarts starts;  // read once for the product and its parts
  thread_local BlockStarts ugcLines;
  starts.clear();
  ugcLines.clear();
  ReadUgcLines(lines, ugcText, product.ugc.expiry, &starts, &ugcLines);
  product.segments.text = product.text;
  SetTrailer(text, product.segments);
  thread_local Lines header;
  CutSegments(lines, ugcLines, product.segments, header);
  if (product.segments.parts.empty()) {
    // Handled whole: decoded as without segments.
    if (!ugcText.empty()) ExpandUgc(ugcText, product.ugc);
    product.kind = Classify(text, category);
    return;
  }
  thread_local std::vector<Mark> marks;
  thread_local RecordedWords words;
  Keywords::Instance().RecordMarks(text, marks);
  words.text = text;
  words.read = false;
  const RecordedMarks whole{marks, 0, text.size(), words};
  product.kind = ClassifyText(text, category, &whole);
  thread_local UgcTiling tiling;
  tiling.Clear();
  DecodeParts(product.segments, lines, header, category, clock, &marks, &words, &tiling, &starts);
  if (tiling.Makes(ugcText))
    MergeCodes(product.segments.parts, tiling.codes, product.ugc);
  else if (!ugcText.empty())
    ExpandUgc(ugcText, product.ugc);
}

}  // namespace

DecodedProduct DecodeProduct(std::string_view raw, std::string_view productId, const platform::Clock& clock,
                             bool withSegments) {
  DecodedProduct product;
  // Scratch space kept from product to product.
  thread_local std::vector<uint32_t> crlf;
  crlf.clear();
  product.text = Normalise(raw, &crlf);
  if (product.text.isEmpty()) {
    product.bad = true;
    product.expiry.bad = true;
    return product;
  }
  const std::string_view text(product.text.constData(), size_t(product.text.size()));
  thread_local Lines lines;
  LinesOf(text, crlf, lines);
  // The category: the identifier's first three characters after trimming.
  std::string_view id = Trimmed(productId);
  std::string category(id.substr(0, 3));
  for (char& c : category) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (withSegments) {
    DecodeWithSegments(product, lines, category, clock);
  } else {
    product.ugc = DecodeUgc(lines);
    product.kind = Classify(text, category);
  }
  product.expiry = DecodeExpiry(lines, product.ugc, clock);
  if (product.expiry.bad) {
    product.bad = true;
    product.ugc = UgcCodes();
  }
  return product;
}

}  // namespace decoder
