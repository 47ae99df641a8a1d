#include "unzip_files.h"
// (to be written)
int32_t CGUnzipFiles::Unzip(const QString&, const QString&) { return unzip_result::Error; }
QString CGUnzipFiles::GetLastMessage() { return {}; }
CGUnzipFiles::PasswordPrompt InteractivePasswordPrompt() { return {}; }
