#pragma once
// A stream of products made here for the store's crash test: KILL0001.TXT ..
// KILL0030.TXT of one to three parts, sent again and again; each sending (a
// run of the probe and a round of the stream) has its own date and text, so
// that a stored file tells which sending it is.

#include <QByteArray>
#include <QList>
#include <optional>

#include "make_packet.h"

namespace {

constexpr int kStreamProducts = 30;

inline QByteArray StreamName(int product) {
  return "KILL" + QByteArray::number(product).rightJustified(4, '0') + ".TXT";
}
inline int StreamParts(int product) { return 1 + product % 3; }
inline QByteArray StreamDate(int run, int round) {
  return "03/" + QByteArray::number(run).rightJustified(2, '0') + "/2026 " + QByteArray::number(round);
}

// The data of one part: full blocks, the last one short.
inline QByteArray StreamBlock(int product, int run, int round, int part) {
  const QByteArray line = StreamName(product) + " run " + QByteArray::number(run) + " round " +
                          QByteArray::number(round) + " part " + QByteArray::number(part) + "\r\n";
  if (part == StreamParts(product)) return line + "$$\r\n";
  QByteArray block;
  while (block.size() < 1024) block += line;
  return block.left(1024);
}

// The file of one sending, as stored.
inline QByteArray StreamFile(int product, int run, int round) {
  QByteArray file;
  for (int part = 1; part <= StreamParts(product); ++part) file += StreamBlock(product, run, round, part);
  return file;
}

// The packets of one round, every product once.
inline QList<QByteArray> StreamRound(int run, int round) {
  QList<QByteArray> packets;
  for (int product = 1; product <= kStreamProducts; ++product)
    for (int part = 1; part <= StreamParts(product); ++part)
      packets << MakePacket(StreamName(product), part, StreamParts(product), StreamDate(run, round),
                            StreamBlock(product, run, round, part));
  return packets;
}

// The sending a stored file holds whole (product, run, round), from its
// first line; nullopt when it is no whole file of the stream.
struct Sending {
  int product = 0, run = 0, round = 0;
};
inline std::optional<Sending> StoredSending(const QByteArray& file) {
  const QList<QByteArray> words = file.left(file.indexOf("\r\n")).split(' ');
  if (words.size() != 7 || !words[0].startsWith("KILL")) return std::nullopt;
  const Sending s{words[0].mid(4, 4).toInt(), words[2].toInt(), words[4].toInt()};
  if (s.product < 1 || s.product > kStreamProducts || file != StreamFile(s.product, s.run, s.round))
    return std::nullopt;
  return s;
}

}  // namespace
