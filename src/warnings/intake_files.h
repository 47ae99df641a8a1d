#pragma once
// What the intake and the matching of the store again share of writing a
// product's files and handing a part to the alerts.

#include <QFile>
#include <QString>
#include <QStringList>

#include "warnings/product_decoder.h"
#include "warnings/product_intake.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"

// The kept files of one row: written whole, on the disk with the run's
// other files when the run flushes them.  A file that cannot be written
// takes the row's files out of the store again, so that the next check
// takes the product in anew, and ends the check's walk.
struct KeptFiles {
  CheckRun& run;
  QStringList written;
  void Write(const QString& path, const QByteArray& bytes) {
    QString why;
    if (!WriteStoreFile(path, bytes, run.durable, &why)) {
      for (const QString& file : written) RemoveStoreFile(file);
      if (why.isEmpty()) why = QStringLiteral("cannot write ") + path;
      if (run.writeFailure.isEmpty()) run.writeFailure = why;
      throw CheckFault{75, QStringLiteral("Path/File access error: ") + why};
    }
    written << path;
  }
};

// What a part takes of its segment: its number, archive name (the stem
// and the number), kind and texts.
inline void TakeSegment(MatchedPart& part, const decoder::Segments& segments, const decoder::Segment& segment,
                        const QByteArray& fileText, int k, const QString& archiveStem) {
  part.part = k;
  part.archiveName = archiveStem + QString::number(k) + QStringLiteral(".TXT");
  part.displayName = segment.kind.displayName;
  part.text = QString::fromLatin1(fileText);
  part.partText = QString::fromLatin1(segments.PartText(segment));
}

// The row that lists a part: rowCodes are the codes it names, states and
// zones those of its UGC codes, fore and back its colours.
WarningRow PartRow(const MatchedPart& part, const QStringList& rowCodes, const QString& states, bool zones, int fore,
                   int back);
