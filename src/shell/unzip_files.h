#pragma once
// CGUnzipFiles: the program's zip extractor.  Callers set the archive, the
// target folder and a few options, call Unzip and treat 0 as success; any
// other result is an Info-ZIP style result code.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// Result codes, as the published Info-ZIP codes.
namespace unzip_result {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t Warning = 1;
inline constexpr int32_t Error = 2;
inline constexpr int32_t BadArchive = 3;
inline constexpr int32_t NotAZip = 9;
inline constexpr int32_t BadOptions = 10;
inline constexpr int32_t NothingMatched = 11;
inline constexpr int32_t DiskFull = 50;
inline constexpr int32_t UnexpectedEnd = 51;
inline constexpr int32_t BadPassword = 82;
}  // namespace unzip_result

class CGUnzipFiles {
 public:
  // Asked for the password of an encrypted member; returns nullopt (or an
  // empty text) to decline.  Without one, encrypted members are skipped.
  using PasswordPrompt = std::function<std::optional<QString>(const QString& prompt, const QString& member)>;

  CGUnzipFiles() = default;

  bool ExtractOnlyNewer() const { return extractOnlyNewer_ == 1; }
  void SetExtractOnlyNewer(bool v) { extractOnlyNewer_ = v ? 1 : 0; }
  bool SpaceToUnderScore() const { return spaceToUnderScore_ == 1; }
  void SetSpaceToUnderScore(bool v) { spaceToUnderScore_ = v ? 1 : 0; }
  bool PromptOverwrite() const { return promptOverwrite_ == 1; }
  void SetPromptOverwrite(bool v) { promptOverwrite_ = v ? 1 : 0; }
  int32_t MessageLevel() const { return messageLevel_; }
  void SetMessageLevel(int32_t v) { messageLevel_ = v; }
  bool WriteToStdOut() const { return writeToStdOut_ == 1; }
  void SetWriteToStdOut(bool v) { writeToStdOut_ = v ? 1 : 0; }
  bool TestZip() const { return testZip_ == 1; }
  void SetTestZip(bool v) { testZip_ = v ? 1 : 0; }
  int32_t ExtractList() const { return extractList_; }
  void SetExtractList(int32_t v) { extractList_ = v; }
  bool ExtractNewer() const { return extractNewer_ == 1; }
  void SetExtractNewer(bool v) { extractNewer_ = v ? 1 : 0; }
  bool DisplayComment() const { return displayComment_ == 1; }
  void SetDisplayComment(bool v) { displayComment_ = v ? 1 : 0; }
  bool HonorDirectories() const { return honorDirectories_ == 1; }
  void SetHonorDirectories(bool v) { honorDirectories_ = v ? 1 : 0; }
  bool OverWriteFiles() const { return overWriteFiles_ == 1; }
  void SetOverWriteFiles(bool v) { overWriteFiles_ = v ? 1 : 0; }
  bool ConvertCRtoCRLF() const { return convertCRtoCRLF_ == 1; }
  void SetConvertCRtoCRLF(bool v) { convertCRtoCRLF_ = v ? 1 : 0; }
  bool Verbose() const { return verbose_ == 1; }
  void SetVerbose(bool v) { verbose_ = v ? 1 : 0; }
  bool CaseSensitive() const { return caseSensitive_ == 1; }
  void SetCaseSensitive(bool v) { caseSensitive_ = v ? 1 : 0; }
  int32_t Privilege() const { return privilege_; }
  void SetPrivilege(int32_t v) { privilege_ = v; }
  QString ZipFileName() const { return zipFileName_; }
  void SetZipFileName(const QString& v) { zipFileName_ = v; }
  QString ExtractDir() const { return extractDir_; }
  void SetExtractDir(const QString& v) { extractDir_ = v; }

  // Interactive callers (a user waiting at the screen) install a prompt;
  // unattended extraction never asks.
  void SetPasswordPrompt(PasswordPrompt prompt) { passwordPrompt_ = std::move(prompt); }

  // Upper bound on the bytes one extraction may write (archives come from
  // the network).
  int64_t MaxTotalBytes() const { return maxTotalBytes_; }
  void SetMaxTotalBytes(int64_t v) { maxTotalBytes_ = v; }

  // Non-empty arguments replace ZipFileName and ExtractDir; returns the result code.
  int32_t Unzip(const QString& zipFile, const QString& extractDir);

  // What the most recent extraction in the program printed.
  static QString GetLastMessage();

 private:
  int32_t extractOnlyNewer_ = 0;
  int32_t spaceToUnderScore_ = 0;
  int32_t promptOverwrite_ = 0;
  int32_t messageLevel_ = 2;
  int32_t writeToStdOut_ = 0;
  int32_t testZip_ = 0;
  int32_t extractList_ = 0;
  int32_t extractNewer_ = 0;
  int32_t displayComment_ = 0;
  int32_t honorDirectories_ = 1;
  int32_t overWriteFiles_ = 1;
  int32_t convertCRtoCRLF_ = 0;
  int32_t verbose_ = 0;
  int32_t caseSensitive_ = 0;
  int32_t privilege_ = 0;
  QString zipFileName_;
  QString extractDir_;
  PasswordPrompt passwordPrompt_;
  int64_t maxTotalBytes_ = int64_t(1) << 30;  // 1 GiB
};
