#pragma once
// Product text files read line by line: a line ends at CR LF, a lone CR
// or a lone LF.

#include <QString>
#include <QStringList>
#include <optional>

std::optional<QStringList> ReadProductLines(const QString& path);
