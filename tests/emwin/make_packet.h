#pragma once
// EMWIN packets made by the tests, in the serial form a receiver's port delivers.

#include <QByteArray>
#include <optional>

namespace {

// A packet made here: the header at the positions the capture shows, the checksum computed.
inline QByteArray MakePacket(const QByteArray& name, int part, int total, const QByteArray& date, QByteArray block,
                             std::optional<long long> checksum = std::nullopt) {
  block = block.leftJustified(1024, '\0', true);
  long long sum = 0;
  for (char c : block) sum += static_cast<unsigned char>(c);
  QByteArray header = ("/PF" + name).leftJustified(15, ' ') + ("/PN" + QByteArray::number(part)).leftJustified(9, ' ') +
                      ("/PT" + QByteArray::number(total)).leftJustified(9, ' ') +
                      ("/CS" + QByteArray::number(checksum.value_or(sum))).leftJustified(10, ' ') +
                      ("/FD" + date).leftJustified(35, ' ') + "\r\n";
  return QByteArray(6, '\0') + header + block + QByteArray(6, '\0');
}

}  // namespace
