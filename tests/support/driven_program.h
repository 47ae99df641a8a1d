#pragma once
// One run of the real program in a program folder of its own, as shipped,
// past the first-run wizard, with the click driver (a user's hand inside
// it, tests/support/click_driver.cpp) preloaded: what it says, and the
// commands it carries out.  Its servers are the test's.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

#include "support/wait.h"

namespace testing_support {

class ProductServer;

// The test's product server as the driven program's tests serve it: the
// shipped catalogue, the products issued now, and a tornado warning of the
// Des Moines office (Marshall and Story Counties, Iowa).  False when it
// cannot serve.
bool ServeDesMoinesTornado(ProductServer& server);

// The configuration of a user who watches Marshall County, Iowa (office Des
// Moines), written into the program folder home; false when it cannot be.
bool WatchMarshallCounty(const QString& home);

class DrivenProgram {
 public:
  // settings: values of the section "Settings" besides those that pass the
  // first-run wizard and its messages; programFile: the program's file in
  // the folder of the test binaries.
  DrivenProgram(const QString& server, const std::vector<std::pair<QString, QString>>& settings,
                const QString& programFile = QStringLiteral("galecrest"));
  ~DrivenProgram();
  DrivenProgram(const DrivenProgram&) = delete;
  DrivenProgram& operator=(const DrivenProgram&) = delete;

  QString Home() const { return dir_.path() + QStringLiteral("/home"); }
  QString RegistryPath() const { return dir_.path() + QStringLiteral("/registry.sqlite"); }
  // Runs the test's event loop (the test's servers answer in it) until the
  // program has said text on its standard output.
  bool WaitToAnnounce(const QByteArray& text, int deadlineMs = kProgramDeadlineMs);
  // Whether the driver has said a line holding text.
  bool WaitToSay(const QByteArray& text, int deadlineMs = kProgramDeadlineMs);
  // Has the driver carry out a command; its answer, the first line it says
  // then that is not one of its watches' (a box or a crawler shown).
  std::optional<QByteArray> Drive(const QByteArray& command);
  // What the driver said so far.
  QByteArray Said();
  QByteArray Log() const;

  QProcess program;

 private:
  void Read();
  // Whether what the program said on one of its channels (out_, err_) comes to hold text.
  bool WaitFor(const QByteArray& said, const QByteArray& text, int deadlineMs);
  QTemporaryDir dir_;
  QByteArray err_, out_;
};

}  // namespace testing_support
