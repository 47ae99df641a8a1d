#pragma once
// The outside mail component the alerts send through: an SMTP client on
// libcurl.  A mailer holds the connection settings (server, port, login,
// implicit SSL or STARTTLS) and sends one message at a time; a message holds
// the subject, body, sender and recipients.  Sending reports 1 for a message
// the server took for every recipient and any other number for a failure,
// with LastError() saying what went wrong; it never shows anything.
//
// A login goes only over an encrypted connection unless the mailer is told
// to allow it, and the server's certificate is always checked.  A message
// goes only to plain addresses ("name@example.org"); one addressed to any
// other text is not sent at all.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoroTask>

namespace platform {

// Why a text is not one plain e-mail address ("name@example.org"), in a few
// words ("it holds a comma"); empty when it is one.  A plain address has
// one "@" with text before and after it, at most 254 characters, no blanks
// or control characters, and none of the characters that separate
// addresses or mark a display name, a comment or a quoted part:
// " ( ) , : ; < > [ \ ]
QString AddressProblem(const QString& address);

class MailMessage {
 public:
  QString Subject;
  QString Body;
  QString Sender;      // the sender's address
  QString SenderName;  // the name the "From:" header shows with it; none when empty
  // Adds a recipient shown under displayName (an empty one: the address
  // alone); 1 when taken, 0 for an empty address.
  int AddRecipient(const QString& displayName, const QString& address);
  const QList<QPair<QString, QString>>& Recipients() const { return recipients_; }

 private:
  QList<QPair<QString, QString>> recipients_;  // display name, address
};

class SmtpMailer {
 public:
  // Failure numbers that are not the server's own reply codes.
  static constexpr int kLoginNeedsEncryption = 2001;  // a login was asked for over a plain connection
  static constexpr int kNoRecipient = 2002;
  static constexpr int kNotPlainAddress = 2003;  // a recipient is no plain address: nothing was sent
  static constexpr int kTransportBase = 1000;    // 1000 + libcurl's code: no connection, time-out, certificate ...

  QString ServerHost;
  int Port = 25;
  QString UserName;  // empty: no login
  QString Password;
  int SSL = 0;  // 1: the connection is encrypted from the start (usually port 465)
  int TLS = 0;  // 1: the connection turns encrypted with STARTTLS (usually port 587)
  // Sending a login over an unencrypted connection is refused unless allowed.
  bool AllowLoginWithoutEncryption = false;
  // The certificate authorities to check the server against; the system's when empty.
  QString CaFile;
  int TimeoutSeconds = 60;

  // What the last failure was: for a message the server refused, the
  // server's own reply ("550 5.1.1 No such user here").
  QString LastError() const { return lastError_; }

  // Sends the message: 1 when the server took it for every recipient, else
  // the server's reply code (550 ...) or one of the numbers above.  Blanks
  // around an address are left out; a recipient that is then no plain
  // address fails the whole message before anything goes out.  The
  // exchange runs off the user-interface thread; the task resumes on it.
  QCoro::Task<int> Send(MailMessage message);

  // Each message goes over a connection of its own, which Send closes: 1.
  int CloseConnection() { return 1; }

  // The message as it goes to the server: headers and body with CR LF line
  // ends.  Line breaks in the subject or the addresses are taken out, so
  // that no text can add headers of its own.  No line is longer than the
  // 998 characters mail allows: a body with a longer line goes
  // quoted-printable (the receiver decodes it to the same text), a subject
  // or a display name that would not fit goes as encoded words on lines of
  // their own, and the recipients' list is folded after the commas between
  // its addresses, at 78 characters where it can be.
  static QByteArray Compose(const MailMessage& message, const QDateTime& now);

 private:
  QString lastError_;
};

}  // namespace platform
