#pragma once
// The real EMWIN capture of the fixtures in the serial packet form a
// receiver's port delivers.

#include <gtest/gtest.h>
#include <QByteArray>
#include <QList>

#include "make_packet.h"
#include "support/test_env.h"

namespace {

// The capture in the serial form: the complement undone, compressed blocks
// inflated and their "/DL" field blanked.
inline QList<QByteArray> SerialPackets() {
  QByteArray raw =
      testing_support::readFile(QStringLiteral(GALECREST_EMWIN_FIXTURES "/20260303T000000Z_live_stream0_001.bin"));
  for (char& c : raw) c = char(~c);
  QList<QByteArray> packets;
  qsizetype at = 0;
  while (at + 86 <= raw.size()) {
    QByteArray header = raw.mid(at + 6, 80);
    int length = 1024;
    const qsizetype dl = header.indexOf("/DL");
    QByteArray block;
    if (dl >= 0) {
      length = header.mid(dl + 3, 4).toInt();
      const QByteArray zipped = raw.mid(at + 86, length);
      block = qUncompress(QByteArray("\x00\x00\x04\x00", 4) + zipped);
      header.replace(dl, 7, QByteArray(7, ' '));
    } else {
      block = raw.mid(at + 86, 1024);
    }
    EXPECT_EQ(block.size(), 1024);
    packets << QByteArray(6, '\0') + header + block + QByteArray(6, '\0');
    at += 6 + 80 + length + 6;
  }
  return packets;
}

}  // namespace
